/*
 * Maps design coordinates onto a pixel frame. Both instance setters end in recompute, which
 * derives scale factors, viewport origin and visible size from frame, design size and policy, then
 * passes the visible area to ViewMetrics. The conversions just read those results and flip y,
 * since frame pixels count down from the top. The GL attributes are one value shared by all views.
 */
#include "engine/director/View.h"

#include <algorithm>

#include "engine/scene/Layer.h"

namespace eng {

namespace {
GLContextAttrs g_attrs;
}

void View::setGLContextAttrs(GLContextAttrs attrs) {
    g_attrs = attrs;
}
GLContextAttrs View::glContextAttrs() {
    return g_attrs;
}

void View::setFrameSize(Size frame) {
    frame_ = frame;
    recompute();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // The negated tests turn away NaN as well as zero and negatives, which keeps bad divisors out
    // of recompute.
    if (!(width > 0) || !(height > 0)) return;
    design_ = {width, height};
    policy_ = policy;
    recompute();
}

void View::recompute() {
    float sx = frame_.width / design_.width, sy = frame_.height / design_.height;
    viewportOrigin_ = {0, 0};
    switch (policy_) {
    case ResolutionPolicy::FixedWidth:
        sy = sx;
        // With a 1080x2160 frame and design width 720 the scale is 1.5 and the height becomes
        // 1440.
        design_.height = frame_.height / sx;
        break;
    case ResolutionPolicy::FixedHeight:
        sx = sy;
        design_.width = frame_.width / sy;
        break;
    case ResolutionPolicy::ShowAll: {
        float s = std::min(sx, sy);
        sx = sy = s;
        // Centres the scaled design: a 1000x500 frame and a 400x400 design give s = 1.25 and an
        // origin of (250, 0).
        viewportOrigin_ = {(frame_.width - design_.width * s) / 2, (frame_.height - design_.height * s) / 2};
        break;
    }
    case ResolutionPolicy::ExactFit:
        break;
    }
    scaleX_ = sx;
    scaleY_ = sy;
    visible_ = design_;
    origin_ = {0, 0};
    ViewMetrics::set(visible_, origin_);
}

Vec2 View::frameToWorld(Vec2 pixel) const {
    return {(pixel.x - viewportOrigin_.x) / scaleX_, (frame_.height - pixel.y - viewportOrigin_.y) / scaleY_};
}

Vec2 View::worldToFrame(Vec2 world) const {
    return {world.x * scaleX_ + viewportOrigin_.x, frame_.height - (world.y * scaleY_ + viewportOrigin_.y)};
}

Rect View::worldRectToFrame(const Rect& world) const {
    Vec2 topLeft = worldToFrame({world.minX(), world.maxY()});
    return {topLeft.x, topLeft.y, world.size.width * scaleX_, world.size.height * scaleY_};
}

} // namespace eng
