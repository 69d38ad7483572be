// The text form of a node tree, as the headless program's `dump` prints it.
//
// One node a line, indented two spaces per depth (the root at depth 0),
// children in draw order among siblings (Node::sortedChildren), hidden nodes
// included:
//
//   KIND name=N pos=X,Y size=W,H scale=SX,SY rot=R opacity=O visible=0|1
//        tag=T z=Z gz=G actions=N box=X,Y,W,H EXTRA
//
// KIND is Node::kind(), name is Node::dumpName(), box is the node's bounding
// box in world space, EXTRA is Node::dumpExtra() as it stands. Numbers have
// at most two decimals (formatNumber). A value holding a space, a tab, a
// quote, a backslash or a control character, or an empty value, is written in
// double quotes with `"` and `\` escaped by a backslash and control
// characters as \xNN, so a dump line is always one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"

namespace eng {

class Node;

std::vector<std::string> dumpTree(const Node* root);
// One node's line, without indentation.
std::string dumpLine(const Node& node);
// A value as dump writes it (quoted when needed, see above): eng::dumpValue
// of engine/base/Trace.h.

} // namespace eng
