/*
 * Holds a stencil outside the child list and keeps its running state in step with the clipping
 * node's. Entering, leaving and cleanup are passed on by hand, and only to a stencil without a
 * parent, since a parented one follows its own tree. For drawing, stencilDrawOrder lists the
 * stencil's nodes with transforms that lead through this node.
 */
#include "engine/clipping/ClippingNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Trace.h"

namespace eng {

ClippingNode* ClippingNode::create() {
    return createAutoreleased<ClippingNode>();
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = create();
    if (node) node->setStencil(stencil);
    return node;
}

ClippingNode::~ClippingNode() {
    if (stencil_ && stencil_->isRunning() && !stencil_->getParent()) stencil_->onExit();
}

std::string ClippingNode::dumpExtra() const {
    return std::string(" inverted=") + (inverted_ ? "1" : "0") + " alpha=" + formatNumber(alphaThreshold_) +
           " stencil=" + (stencil_ ? dumpValue(stencil_->dumpName()) : std::string("-"));
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_.get() || stencil == this) return;
    // Keeps the old stencil alive for its onExit below, as the assignment may drop the last
    // reference.
    RefPtr<Node> old = stencil_;
    stencil_ = stencil;
    // A stencil that sits in a tree of its own follows that tree's running state.
    if (old && !old->getParent() && old->isRunning()) old->onExit();
    if (stencil_ && !stencil_->getParent() && isRunning() && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::setAlphaThreshold(float threshold) {
    // std::clamp would pass a NaN through, hence the separate test.
    alphaThreshold_ = std::isnan(threshold) ? 1.0f : std::clamp(threshold, 0.0f, 1.0f);
}

std::vector<DrawItem> ClippingNode::stencilDrawOrder() const {
    if (!stencil_) return {};
    std::vector<DrawItem> items = drawOrder(stencil_.get());
    AffineTransform toWorld = nodeToWorldTransform();
    if (Node* parent = stencil_->getParent()) {
        // drawOrder used the stencil's own parent; redo it through this node.
        AffineTransform parentWorld = parent->nodeToWorldTransform();
        if (!parentWorld.invertible()) return {};
        // Swaps the parent's transform for this node's: with the parent at x 100 and this node at
        // x 30, an item at world x 105 moves to 35.
        toWorld = toWorld.concat(parentWorld.inverse());
    }
    for (DrawItem& item : items)
        item.world = toWorld.concat(item.world);
    return items;
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_ && !stencil_->getParent() && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onExit() {
    // The reverse of onEnter: the stencil leaves before this node does.
    if (stencil_ && !stencil_->getParent() && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    Node::cleanup();
    if (stencil_ && !stencil_->getParent()) stencil_->cleanup();
}

} // namespace eng
