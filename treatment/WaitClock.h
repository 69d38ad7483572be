// The wait clock: a dimmed popup clock whose hand turns one degree per tick
// until it reaches the end angle; the next tick closes it.
//
// Timeline (default values): open at 0; the clock pops in for 0.5 s with
// elastic in-out easing; then the looping tick sound starts and the scene's
// tick operation is scheduled on the scene layer every 0.05 s. Tick k turns
// the hand to k degrees; the tick that finds the hand at exactly 180 (the
// 181st, 9.55 s after the open) closes: the sound stops, the timer goes, the
// hand stays at 180, the input-lock marker gets a 0.7 s delay, the close
// sound plays, the clock layer shrinks to 0 (it stays, at scale 0, until the
// next open removes it) and the dimmer removes itself after 0.3 s.
//
// The scene's own tick operation calls tick() and, when it returns true,
// hands back by its clock kind.
#pragma once

#include <functional>

#include "treatment/TreatmentParams.h"

namespace eng {
class Layer;
class LayerColor;
class Node;
class Sprite;
} // namespace eng

namespace treatment {

class WaitClock {
  public:
    // The timer key of the tick on the scene layer.
    static constexpr const char* kTickKey = "UpdateClockTime";

    // `owner` is the scene layer (the clock's two layers are its children and
    // the tick is its timer); `lockMarker` is the input-lock marker; the
    // clock layer stands at `layerOffset` (where the content layer stands).
    void setUp(eng::Layer* owner, eng::Node* lockMarker, const ClockParams& params, eng::Vec2 layerOffset);

    // Opens the clock; `tick` is the scene's tick operation.
    void open(std::function<void()> tick);
    // One tick; true when this tick closed the clock.
    bool tick();

    bool isOpen() const { return open_; }
    int ticks() const { return ticks_; }
    unsigned soundId() const { return soundId_; }
    eng::Layer* layer() const { return layer_; }
    // The dimmer of the open (or closing) clock; null once it has removed itself.
    eng::LayerColor* dimmer() const { return dimmer_; }
    eng::Sprite* face() const { return face_; }
    eng::Sprite* hand() const { return hand_; }

  private:
    void close();

    ClockParams params_;
    eng::Layer* owner_ = nullptr;
    eng::Node* lockMarker_ = nullptr;
    eng::Vec2 layerOffset_;
    eng::Layer* layer_ = nullptr;
    eng::LayerColor* dimmer_ = nullptr;
    eng::Sprite* face_ = nullptr;
    eng::Sprite* hand_ = nullptr;
    int ticks_ = 0;
    unsigned soundId_ = 0;
    bool open_ = false;
};

} // namespace treatment
