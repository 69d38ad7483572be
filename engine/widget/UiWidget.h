// A UI widget box: a web-view-like node (transparent, touch enabled, swallowing
// touches) whose box the platform places over the game in frame pixels.
//
// The widget anchors at its centre; its position and size are in design
// units. It is never added to a scene, so its design position is taken as a
// world position (if it does sit in a tree, its world box is used). Its box
// in the frame is left, top measured down from the frame's top, width and
// height, in frame pixels, through the director's view (see
// View::worldRectToFrame). The widget keeps state only; nothing is drawn.
#pragma once

#include "engine/director/View.h"
#include "engine/scene/Node.h"

namespace eng {

class UiWidget : public Node {
  public:
    static UiWidget* create();
    bool init() override;

    const char* kind() const override { return "UiWidget"; }
    // ` frame=L,T,W,H` (the box in the director's frame).
    std::string dumpExtra() const override;

    void setTransparent(bool on) { transparent_ = on; }
    bool isTransparent() const { return transparent_; }
    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    bool isTouchEnabled() const { return touchEnabled_; }
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }

    // The widget's world box in frame pixels, through the director's view or
    // through `view`.
    Rect boxInFrame() const;
    Rect boxInFrame(const View& view) const;

  private:
    bool transparent_ = true, touchEnabled_ = true, swallow_ = true;
};

// The frame box of a widget centred at `position` (design units, taken as
// world) with `size`: left, top (down from the frame's top), width, height in
// frame pixels. The first form uses the director's view.
Rect widgetBoxInFrame(Vec2 position, Size size);
Rect widgetBoxInFrame(const View& view, Vec2 position, Size size);

} // namespace eng
