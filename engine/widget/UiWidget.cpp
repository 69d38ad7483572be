/*
 * Gives a widget's box in frame pixels, either from a live node's world bounding box or from a
 * bare position and size. Both routes end in the view's worldRectToFrame(). The overloads without
 * a view take the director's, which must already be set.
 */
#include "engine/widget/UiWidget.h"

#include "engine/base/Trace.h"
#include "engine/director/Director.h"

namespace eng {

UiWidget* UiWidget::create() {
    return createAutoreleased<UiWidget>();
}

bool UiWidget::init() {
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

std::string UiWidget::dumpExtra() const {
    Rect r = boxInFrame();
    return " frame=" + formatNumber(r.origin.x) + "," + formatNumber(r.origin.y) + "," +
           formatNumber(r.size.width) + "," + formatNumber(r.size.height);
}

Rect UiWidget::boxInFrame() const {
    return boxInFrame(*Director::getInstance()->getOpenGLView());
}

Rect UiWidget::boxInFrame(const View& view) const {
    return view.worldRectToFrame(getWorldBoundingBox());
}

Rect widgetBoxInFrame(Vec2 position, Size size) {
    return widgetBoxInFrame(*Director::getInstance()->getOpenGLView(), position, size);
}

Rect widgetBoxInFrame(const View& view, Vec2 position, Size size) {
    // The box of a centre-anchored, unscaled widget at `position`.
    Rect box(position.x - size.width * 0.5f, position.y - size.height * 0.5f, size.width, size.height);
    // A 100 by 40 widget at (320, 568) passes a box with origin (270, 548), matching the centre
    // anchor set in init().
    return view.worldRectToFrame(box);
}

} // namespace eng
