// The props of a treatment scene: bobbing arrows, the hint hand with its tap
// hint and its drag hint, props that slide onto the screen and off again and
// pulse while they are due, and particle systems added stopped.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "treatment/TreatmentParams.h"

namespace eng {
class Action;
class FiniteTimeAction;
class Layer;
class Node;
class ParticleSystem;
class Sprite;
} // namespace eng

namespace treatment {

// An arrow, hidden, bobbing forever from now on: a move up by the bob in
// upTime, then back down in downTime with back-in easing.
eng::Sprite* makeArrow(eng::Layer* content, const ArrowParams& params);

class HintHand {
  public:
    void build(eng::Layer* content, const HintHandParams& params);
    eng::Sprite* sprite() const { return sprite_; }
    // Moves the hand to `point`, upright, and runs: a delay (the hint's own,
    // or the frame's), show, `atShow` (the point's own work), then the tap
    // frames repeated without end. Every tap hint starts at rotation 0, so a
    // drag hint stopped half-turned leaves no tilt behind.
    void tapHint(eng::Vec2 point, std::function<void()> atShow);
    void tapHint(eng::Vec2 point, double wait, std::function<void()> atShow);
    // Shows the hand at `params.from` with the first tap frame and runs
    // without end: (together: a move to `to` and a turn to `turn`), then
    // (together, at once: back to `from` and to rotation 0). A pick stops it
    // wherever it is.
    void dragHint(const DragHintParams& params);

    // One leg of a path hint: a move to `to` in `time` (0: a jump).
    struct Leg {
        eng::Vec2 to;
        double time = 0;
    };
    // Shows the hand at `start` and runs `legs` one after the other, again
    // and again without end.
    void pathHint(eng::Vec2 start, const std::vector<Leg>& legs);
    // Stops its actions and hides it (every pick does).
    void stop();

  private:
    HintHandParams params_;
    eng::Sprite* sprite_ = nullptr;
};

// A prop that slides in from off screen, waits or is due, and slides out
// again when its pair has been used.
struct PropSlideParams {
    double inTime = 0.5;  // back-out easing
    double outTime = 0.3; // back-out easing
    std::string inSound = "Panel Entry.mp3";
    std::string outSound = "Panel Exit.mp3";
    // The opacity a prop keeps once it has slid out.
    int outOpacity = 150;
};

// The pulse of a due prop: a scale to `low`, then back to `high`.
struct PropPulseParams {
    float low = 0.9f;
    float high = 1.0f;
    double time = 0.5;
};

// Runs on `prop`: the delay (when above 0); at the same time a move to
// `home` and the in sound; a fade to `endOpacity` at once; then, when given,
// `arrived` and, when `pulseRounds` is given, the pulse repeated that often.
void slideIn(eng::Sprite* prop, eng::Vec2 home, int endOpacity, double delay, std::function<void()> arrived,
             std::optional<unsigned> pulseRounds, const PropSlideParams& slide = {},
             const PropPulseParams& pulse = {});
// Runs on `prop`: at the same time a move to `out` and the out sound; then
// a fade to the out opacity at once.
void slideOut(eng::Sprite* prop, eng::Vec2 out, const PropSlideParams& slide = {});
// The pulse, one round.
eng::FiniteTimeAction* propPulseOnce(const PropPulseParams& pulse = {});
// Starts the pulse on `prop`: forever, or `rounds` times.
void startPropPulse(eng::Sprite* prop, std::optional<unsigned> rounds = std::nullopt,
                    const PropPulseParams& pulse = {});

// The blink of a character's eyes, forever: the lids show for `shut`
// seconds, then stay away for `open`.
eng::Action* blinkLoop(double shut = 0.2, double open = 3.0);

// A particle system from `file` at `position` in `parent` at local z `z`,
// stopped at once; with `globalZ` it also gets that global z order.
eng::ParticleSystem* addStoppedParticle(const std::string& file, eng::Vec2 position, eng::Node* parent, int z,
                                        std::optional<float> globalZ = std::nullopt);

// The puffs of a held spray, a puff every 1.41 s without end: a delay of
// 0.5, `particle` restarts with the spray sound, 0.41 later it stops, then a
// delay of 0.5.
eng::Action* sprayPuffLoop(eng::ParticleSystem* particle);

} // namespace treatment
