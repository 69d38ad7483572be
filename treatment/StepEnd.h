// The action chains that end a hold: the step end's return (return motion,
// reset callback, delay, advance callback), the release's return (return
// motion, reset callback), the step sparkle, placing an item on its target
// and taking a placed item off again (tap-off).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/base/Geometry.h"
#include "treatment/TreatmentParams.h"

namespace eng {
class FiniteTimeAction;
class Node;
class ParticleSystem;
class Sprite;
} // namespace eng

namespace treatment {

enum class ReturnMotion {
    // At once "Panel Exit.mp3" and a 0.3 s move to the home.
    PanelExit,
    // A 0.5 s move to the home with exponential-in easing.
    ExponentialIn,
    // The same, with "Tool Entry & Exit 1.mp3" at its start.
    ExponentialInWithSound,
};

// The return motion towards `home` as one action.
eng::FiniteTimeAction* returnMotion(ReturnMotion motion, eng::Vec2 home);

// Step end: on `tool`, the return motion, `reset`, a delay of `advanceDelay`
// and `advance`.
void returnAtStepEnd(eng::Sprite* tool, ReturnMotion motion, eng::Vec2 home, std::function<void()> reset,
                     std::function<void()> advance, double advanceDelay = 0.3);
// Release: on `tool`, the return motion, then `reset`.
void returnAtRelease(eng::Sprite* tool, ReturnMotion motion, eng::Vec2 home, std::function<void()> reset);

// Moves the particle to `point`, restarts it and plays `sound`.
void sparkleAt(eng::ParticleSystem* particle, eng::Vec2 point, const std::string& sound = "Sparkle68.mp3");

// Placing: a move to `rest`, `arrived` (when given), a swell and back, then
// `settled`.
struct PlaceParams {
    double moveTime = 0.2;
    float swellScale = 1.1f;
    double swellTime = 0.1;
    float restScale = 1.0f;
    double restTime = 0.1;
};
void placeItem(eng::Sprite* item, eng::Vec2 rest, std::function<void()> settled,
               const PlaceParams& params = {}, std::function<void()> arrived = {});

struct TapOffParams {
    double lock = 1.5;
    std::string sound = "StampSound.mp3";
    // What the item is left at (none: its opacity stays).
    std::optional<int> opacity = kIdleOpacity;
    // No lift when both are 0.
    float lift = 20;
    double liftTime = 0.1;
    float drop = 600;
    double dropTime = 0.7;
    double secondDelay = 0.3;
};

// The slide-away of a taken item: on `item`, a move by `by` in `time`, then
// `gone`. The item keeps its opacity and any other action it runs.
void slideAway(eng::Sprite* item, eng::Vec2 by, double time, std::function<void()> gone);

// Tap-off: tag 0, the opacity, input lock on `lockMarker`, the sound; then on
// the item: up by `lift`, to `drop` below its resting point, hide, `first`,
// and when `second` is given a delay and `second`.
void tapOff(eng::Sprite* item, eng::Node* lockMarker, std::function<void()> first,
            std::function<void()> second, const TapOffParams& params = {});

// Placing by a pop where the item already stands: show, a swell in
// swellTime, then together the settle back and the sound, then `settled`.
struct PopPlaceParams {
    float swell = 1.1f;
    double swellTime = 0.3;
    float rest = 1;
    double settleTime = 0.3;
    std::string sound = "puzzlePut.mp3";
};
void popPlace(eng::Sprite* item, const PopPlaceParams& params, std::function<void()> settled);

// Taking an item off by dropping it: together the sound (none when empty)
// and a fall by `drop` in `dropTime`, hide, then, when given, a delay and
// `gone`.
struct DropOffParams {
    std::string sound = "ZipCloseSound.mp3";
    float drop = 300;
    double dropTime = 0.3;
};
void dropOff(eng::Sprite* item, const DropOffParams& params, std::function<void()> gone = {},
             double goneDelay = 0);

} // namespace treatment
