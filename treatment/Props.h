// The props of a treatment scene: bobbing arrows, the hint hand and its tap
// hint, and particle systems added stopped.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/base/Geometry.h"
#include "treatment/TreatmentParams.h"

namespace eng {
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
    // Stops its actions and hides it (every pick does).
    void stop();

  private:
    HintHandParams params_;
    eng::Sprite* sprite_ = nullptr;
};

// A particle system from `file` at `position` in `parent` at local z `z`,
// stopped at once; with `globalZ` it also gets that global z order.
eng::ParticleSystem* addStoppedParticle(const std::string& file, eng::Vec2 position, eng::Node* parent, int z,
                                        std::optional<float> globalZ = std::nullopt);

} // namespace treatment
