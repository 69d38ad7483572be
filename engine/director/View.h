// The view: the frame (the device's drawable area in pixels) and how the
// design resolution maps onto it.
//
// Policies: fixed width scales the frame so that the design width fills it
// and the visible height follows the frame's aspect; fixed height does the
// same for the height. Either way the whole frame is visible, the visible
// origin is (0, 0), and the scale factor is the same on both axes.
#pragma once

#include "engine/base/Geometry.h"

namespace eng {

enum class ResolutionPolicy { FixedWidth, FixedHeight, ExactFit, ShowAll };

struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisampling = 0;
};

class View {
  public:
    virtual ~View() = default;
    explicit View(Size frame) : frame_(frame), design_(frame), visible_(frame) {}

    Size getFrameSize() const { return frame_; }
    void setFrameSize(Size frame);
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    Size getVisibleSize() const { return visible_; }
    Vec2 getVisibleOrigin() const { return origin_; }
    // Frame pixels (origin top-left) to world (design, origin bottom-left) and back.
    Vec2 frameToWorld(Vec2 pixel) const;
    Vec2 worldToFrame(Vec2 world) const;
    // A world-space box as frame pixels: left, top measured down from the
    // frame's top, width and height.
    Rect worldRectToFrame(const Rect& world) const;

    static void setGLContextAttrs(GLContextAttrs attrs);
    static GLContextAttrs glContextAttrs();

    // Backends: a window presents the drawn frame and reports when it closes.
    virtual void present() {}
    virtual bool shouldClose() const { return false; }
    virtual const char* backendName() const { return "null"; }

  private:
    void recompute();
    Size frame_, design_, visible_;
    Vec2 origin_;
    float scaleX_ = 1, scaleY_ = 1;
    ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
    Vec2 viewportOrigin_;
};

} // namespace eng
