/*
 * Holds a percentage with the settings that shape it, and turns them into geometry: visibleRect()
 * for a bar, radialSweepDegrees() for a sector. The setters clamp the percentage, midpoint and
 * change rate, so the geometry code does no range checks of its own. Colour and opacity set on the
 * timer are passed on to its sprite.
 */
#include "engine/progress/ProgressTimer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Trace.h"

namespace eng {

namespace {
float unit(float v) {
    // NaN is tested first because its comparisons are false, so std::clamp would hand it back
    // unchanged.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
} // namespace

ProgressTimer* ProgressTimer::createWithSprite(Sprite* sprite) {
    auto* timer = new ProgressTimer();
    if (!timer->initWithSprite(sprite)) {
        timer->release();
        return nullptr;
    }
    timer->autorelease();
    return timer;
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    setAnchorPoint({0.5f, 0.5f});
    setSprite(sprite);
    return true;
}

std::string ProgressTimer::dumpName() const {
    std::string cls = gameClassName();
    if (!cls.empty()) return cls;
    if (sprite_ && !sprite_->pictureName().empty()) return sprite_->pictureName();
    return Node::dumpName();
}

std::string ProgressTimer::dumpPicture() const {
    return sprite_ ? sprite_->pictureName() : std::string();
}

std::string ProgressTimer::dumpExtra() const {
    return " percent=" + formatNumber(percent_) + " type=" + (type_ == Type::Bar ? "bar" : "radial") +
           " midpoint=" + formatNumber(midpoint_.x) + "," + formatNumber(midpoint_.y) +
           " rate=" + formatNumber(changeRate_.x) + "," + formatNumber(changeRate_.y) +
           " reverse=" + (reverse_ ? "1" : "0");
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size{});
    if (sprite) {
        // A newly set sprite takes on the timer's present colour and opacity in place of its own.
        sprite->setColor(getColor());
        sprite->setOpacity(getOpacity());
    }
}

void ProgressTimer::setMidpoint(Vec2 midpoint) {
    midpoint_ = {unit(midpoint.x), unit(midpoint.y)};
}

void ProgressTimer::setBarChangeRate(Vec2 rate) {
    changeRate_ = {unit(rate.x), unit(rate.y)};
}

void ProgressTimer::setPercentage(float percent) {
    percent_ = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
}

void ProgressTimer::setColor(Color3B color) {
    Node::setColor(color);
    if (sprite_) sprite_->setColor(color);
}

void ProgressTimer::setOpacity(int opacity) {
    Node::setOpacity(opacity);
    if (sprite_) sprite_->setOpacity(getOpacity());
}

Rect ProgressTimer::visibleRect() const {
    Size size = getContentSize();
    float alpha = percent_ / 100.0f;
    if (type_ == Type::Radial) return alpha > 0 ? Rect(0, 0, size.width, size.height) : Rect();
    // Per axis: the shown fraction, laid out about the midpoint's place.
    auto span = [&](float mid, float rate, float extent, float& lo, float& len) {
        if (reverse_) mid = 1 - mid;
        // With rate 0.5 at 50 percent, shown is 0.5 x 0.5 + 0.5 = 0.75; at 100 percent it is 1 for
        // any rate.
        float shown = rate * alpha + (1 - rate);
        // The midpoint keeps its relative place within the shown part: for extent 200, mid 0.25
        // and shown 0.5, lo is 25 and len 100, so the midpoint at 50 lies a quarter of the way in.
        lo = (mid - mid * shown) * extent;
        len = shown * extent;
    };
    Rect r;
    span(midpoint_.x, changeRate_.x, size.width, r.origin.x, r.size.width);
    span(midpoint_.y, changeRate_.y, size.height, r.origin.y, r.size.height);
    return r;
}

float ProgressTimer::radialSweepDegrees() const {
    // 25 percent gives 90 degrees, or -90 when reversed; type_ is not consulted.
    return (reverse_ ? -3.6f : 3.6f) * percent_;
}

} // namespace eng
