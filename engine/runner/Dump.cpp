#include "engine/runner/Dump.h"

#include <cstdio>

#include "engine/base/Trace.h"
#include "engine/scene/Node.h"

namespace eng {

namespace {

std::string pair(float a, float b) {
    return formatNumber(a) + "," + formatNumber(b);
}

void walk(const Node* node, int depth, std::vector<std::string>& out) {
    out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + dumpLine(*node));
    for (const Node* child : node->sortedChildren())
        walk(child, depth + 1, out);
}

} // namespace

std::string dumpLine(const Node& node) {
    Rect box = node.getWorldBoundingBox();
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
    line += node.dumpExtra();
    return line;
}

std::vector<std::string> dumpTree(const Node* root) {
    std::vector<std::string> out;
    if (root) walk(root, 0, out);
    return out;
}

} // namespace eng
