// A clipping node: its children are drawn only where its stencil is.
//
// The stencil is a node of its own (retained, not a child): it is drawn, in
// the clipping node's space as if it were a child, into the stencil buffer
// only. Where a stencil pixel has an alpha above the alpha threshold (default
// 1: only fully opaque pixels count; 0: every pixel that is not fully
// transparent) the children show; an inverted node shows its children
// everywhere else instead. Without a stencil nothing is clipped away for an
// inverted node and everything is for a plain one.
//
// The stencil enters and leaves with the clipping node (its actions and
// timers run while the clipping node is running) and is cleaned up with it.
// It should not be in a tree of its own.
//
// Headless the node keeps the state only; a renderer reads the stencil's
// nodes with their world transforms from stencilDrawOrder().
#pragma once

#include <vector>

#include "engine/scene/DrawOrder.h"
#include "engine/scene/Node.h"

namespace eng {

class ClippingNode : public Node {
  public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    const char* kind() const override { return "ClippingNode"; }
    // ` inverted=0|1 alpha=T stencil=NAME`: NAME is the stencil's dump name,
    // quoted like a dump name when needed, "-" without a stencil.
    std::string dumpExtra() const override;

    // Replaces the stencil (null: none).
    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_.get(); }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }
    // Clamped to 0..1; not a number counts as 1.
    void setAlphaThreshold(float threshold);
    float getAlphaThreshold() const { return alphaThreshold_; }

    // The stencil and its visible subtree in draw order, with transforms from
    // each node to world space through this node.
    std::vector<DrawItem> stencilDrawOrder() const;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

  private:
    RefPtr<Node> stencil_;
    bool inverted_ = false;
    float alphaThreshold_ = 1;
};

} // namespace eng
