/*
 * Flattens a node tree into a list for drawing. A recursive walk carries the world transform and
 * opacity down from parent to child and appends a node between its negative-z children and the
 * rest. A stable sort by global z then reorders the whole list, keeping the walk's order among
 * equals.
 */
#include "engine/scene/DrawOrder.h"

#include <algorithm>

namespace eng {

namespace {
void collect(Node* node, const AffineTransform& parent, int parentOpacity, bool cascade, bool includeHidden,
             std::vector<DrawItem>& out) {
    if (!includeHidden && !node->isVisible()) return;
    AffineTransform world = parent.concat(node->nodeToParentTransform());
    // Whole-number division rounds down: 128 under a cascading 128 gives 16384 / 255 = 64.
    int opacity = cascade ? node->getOpacity() * parentOpacity / 255 : node->getOpacity();
    int childParentOpacity = node->isCascadeOpacityEnabled() ? opacity : 255;
    bool childCascade = node->isCascadeOpacityEnabled();
    std::vector<Node*> children = node->sortedChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collect(children[i], world, childParentOpacity, childCascade, includeHidden, out);
    out.push_back({node, world, opacity});
    for (; i < children.size(); ++i)
        collect(children[i], world, childParentOpacity, childCascade, includeHidden, out);
}
} // namespace

std::vector<DrawItem> drawOrder(Node* root, bool includeHidden) {
    std::vector<DrawItem> out;
    if (!root) return out;
    AffineTransform parent =
        root->getParent() ? root->getParent()->nodeToWorldTransform() : AffineTransform{};
    // Ancestors above the root count for the transform but not for opacity, since the walk starts
    // with cascade off.
    collect(root, parent, 255, false, includeHidden, out);
    std::stable_sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.node->getGlobalZOrder() < b.node->getGlobalZOrder();
    });
    return out;
}

} // namespace eng
