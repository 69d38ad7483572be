// A progress timer: shows part of a sprite's picture, from 0 to 100 percent.
//
// The timer takes its sprite's picture, content size, colour and flips; the
// sprite itself is retained but is not a child (its position does not
// matter). The timer anchors at its centre. A progress-to action drives its
// percentage (it is a PercentageTarget).
//
// Bar: the shown part is a rectangle of the sprite's content rectangle. Along
// an axis with change rate 1 it grows with the percentage from the midpoint's
// place on that axis (midpoint 0: from the lower or left edge; 1: from the
// upper or right edge; 0.5: from the middle outwards); along an axis with
// change rate 0 it is always whole (rates in between mix the two). So
// midpoint (0, 0) with change rate (0, 1) fills from the bottom up: at 50 %
// the bottom half shows. Reverse direction grows a bar from the other side
// (the midpoint mirrored).
//
// Radial: a sector about the midpoint starting at twelve o'clock, sweeping
// clockwise (counter-clockwise when reversed) by percentage x 3.6 degrees.
//
// Headless the timer keeps the state only; a renderer draws visibleRect() of
// the picture for a bar, or the sector for a radial timer, with the timer's
// world transform, colour and displayed opacity.
#pragma once

#include "engine/action/Actions.h"
#include "engine/scene/Sprite.h"

namespace eng {

class ProgressTimer : public Node, public PercentageTarget {
  public:
    enum class Type { Radial, Bar };

    static ProgressTimer* createWithSprite(Sprite* sprite);
    bool init() override { return initWithSprite(nullptr); }
    bool initWithSprite(Sprite* sprite);

    const char* kind() const override { return "ProgressTimer"; }
    // The sprite's picture (the game class name for a game class).
    std::string dumpName() const override;
    std::string dumpPicture() const override;
    // ` percent=P type=bar|radial midpoint=X,Y rate=X,Y reverse=0|1`.
    std::string dumpExtra() const override;
    // The colour it draws its picture with (and hands to its sprite).
    std::optional<Color3B> dumpTint() const override { return getColor(); }

    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }
    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    // Each coordinate clamped to 0..1.
    void setMidpoint(Vec2 midpoint);
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 rate);
    Vec2 getBarChangeRate() const { return changeRate_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    // PercentageTarget: clamped to 0..100; not a number counts as 0.
    float getPercentage() const override { return percent_; }
    void setPercentage(float percent) override;

    // Colour and opacity are also handed to the sprite.
    void setColor(Color3B color) override;
    void setOpacity(int opacity) override;

    // Bar: the shown part of the content rectangle (timer space); empty at
    // 0 % along a changing axis. Radial: the whole rectangle while any of the
    // sector shows, else empty.
    Rect visibleRect() const;
    // Radial: the sector's sweep in degrees (0..360), negative when reversed.
    float radialSweepDegrees() const;

  private:
    RefPtr<Sprite> sprite_;
    Type type_ = Type::Radial;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 changeRate_{1, 1};
    bool reverse_ = false;
    float percent_ = 0;
};

} // namespace eng
