// The text form of a node tree, as the headless program's `dump` prints it.
//
// One node a line, indented two spaces per depth (the root at depth 0),
// children in draw order among siblings (Node::sortedChildren), hidden nodes
// included:
//
//   KIND name=N pos=X,Y size=W,H scale=SX,SY rot=R opacity=O visible=0|1
//        tag=T z=Z gz=G actions=N box=X,Y,W,H EXTRA id=I anchor=AX,AY
//        world=WX,WY [color=R,G,B]
//
// KIND is Node::kind(), name is Node::dumpName(), box is the node's bounding
// box in world space, EXTRA is Node::dumpExtra() as it stands. id is
// Node::dumpId(), the same for a node in every dump while it lives. anchor is
// the anchor point (0,0 bottom left to 1,1 top right of the content) and
// world where that point lies in world space: where a touch aimed at the node
// goes. color is Node::dumpTint(), the tint a sprite or a progress timer
// draws its picture with, on the nodes that have one. Numbers have at most
// two decimals (formatNumber). A value holding a space, a tab, a quote, a
// backslash or a control character, or an empty value, is written in double
// quotes with `"` and `\` escaped by a backslash and control characters as
// \xNN, so a dump line is always one line.
//
// A dump asked for by names (`dump NAME...`) has only the lines of the nodes
// whose dump name, own name (Node::getName) or picture (Node::dumpPicture) is
// one of them, each indented as in the whole dump.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"

namespace eng {

class Node;

std::vector<std::string> dumpTree(const Node* root);
// Only the nodes named (see above); no names: the whole tree.
std::vector<std::string> dumpTree(const Node* root, const std::vector<std::string>& names);
// One node's line, without indentation.
std::string dumpLine(const Node& node);
// Whether a `dump NAME...` with these names shows the node.
bool dumpMatches(const Node& node, const std::vector<std::string>& names);
// A value as dump writes it (quoted when needed, see above): eng::dumpValue
// of engine/base/Trace.h.

} // namespace eng
