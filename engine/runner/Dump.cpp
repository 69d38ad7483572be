/*
 * Turns a node tree into text, one string a node, and leaves the printing to the caller. dumpTree
 * starts a recursive walk at depth 0; walk asks dumpMatches whether a node is wanted, has dumpLine
 * build its line, and goes down to the children either way. The nodes are only read and nothing is
 * kept between calls.
 */
#include "engine/runner/Dump.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/Trace.h"
#include "engine/scene/Node.h"

namespace eng {

namespace {

// No space after the comma, so a pair stays one field when a line is split at spaces.
std::string pair(float a, float b) {
    return formatNumber(a) + "," + formatNumber(b);
}

// The names filter lines, not the descent: a wanted node is found below an unwanted parent and
// keeps its true depth. With names {b} and b a child of root a, the one line is b's, indented two
// spaces.
void walk(const Node* node, int depth, const std::vector<std::string>& names, std::vector<std::string>& out) {
    if (names.empty() || dumpMatches(*node, names))
        out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + dumpLine(*node));
    for (const Node* child : node->sortedChildren())
        walk(child, depth + 1, names, out);
}

} // namespace

std::string dumpLine(const Node& node) {
    Rect box = node.getWorldBoundingBox();
    Vec2 anchor = node.getAnchorPoint();
    Vec2 world = node.convertToWorldSpace(node.getAnchorPointInPoints());
    std::string line = node.kind();
    line += " name=" + dumpValue(node.dumpName());
    line += " pos=" + pair(node.getPositionX(), node.getPositionY());
    line += " size=" + pair(node.getContentSize().width, node.getContentSize().height);
    line += " scale=" + pair(node.getScaleX(), node.getScaleY());
    line += " rot=" + formatNumber(node.getRotation());
    line += " opacity=" + std::to_string(node.getOpacity());
    line += node.isVisible() ? " visible=1" : " visible=0";
    line += " tag=" + std::to_string(node.getTag());
    line += " z=" + std::to_string(node.getLocalZOrder());
    line += " gz=" + formatNumber(node.getGlobalZOrder());
    line += " actions=" + std::to_string(node.getNumberOfRunningActions());
    line += " box=" + pair(box.origin.x, box.origin.y) + "," + pair(box.size.width, box.size.height);
    // Added without a separator, so a text that is not empty has to bring its own leading space.
    line += node.dumpExtra();
    line += " id=" + std::to_string(node.dumpId());
    line += " anchor=" + pair(anchor.x, anchor.y);
    line += " world=" + pair(world.x, world.y);
    // The tint of a picture (a sprite's, a progress timer's), so that a
    // painted picture can be told from outside.
    if (const std::optional<Color3B> tint = node.dumpTint())
        line += " color=" + std::to_string(tint->r) + "," + std::to_string(tint->g) + "," +
                std::to_string(tint->b);
    return line;
}

// An empty list matches nothing here, though it means the whole tree to walk, which tests for that
// case before it calls.
bool dumpMatches(const Node& node, const std::vector<std::string>& names) {
    if (names.empty()) return false;
    const std::string shown = node.dumpName();
    const std::string picture = node.dumpPicture();
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        // Without the test for an empty picture, an empty name would match every node that has
        // none.
        return n == shown || n == node.getName() || (!picture.empty() && n == picture);
    });
}

std::vector<std::string> dumpTree(const Node* root) {
    return dumpTree(root, {});
}

std::vector<std::string> dumpTree(const Node* root, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    if (root) walk(root, 0, names, out);
    return out;
}

} // namespace eng
