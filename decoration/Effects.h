// Small motions the decoration scenes give their pictures: the bar wipe that
// reveals a new picture over the old one, squashes and pops made of scale
// steps, the hop on the spot, the tint pulse, and particle bursts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {
class FiniteTimeAction;
class Node;
class ParticleSystem;
class ProgressTimer;
} // namespace eng

namespace decoration {

// One step of a squash: scale to (sx, sy) in `time` seconds.
struct ScaleStep {
    double time;
    float sx, sy;
};

// The steps one after another, then `then` (if any).
eng::FiniteTimeAction* scaleSteps(const std::vector<ScaleStep>& steps, std::function<void()> then = {});

// Runs the steps on `node`, then `then`; `tag` (if not -1) names the action.
void squash(eng::Node* node, const std::vector<ScaleStep>& steps, std::function<void()> then = {},
            int tag = -1);

// Sets the node's scale to `from` at once, then the steps and `then`.
void pop(eng::Node* node, float from, const std::vector<ScaleStep>& steps, std::function<void()> then = {});

// Jumps on the spot (to its own position) and then `then`.
void hop(eng::Node* node, double time, float height, int jumps, std::function<void()> then = {});

// Tints to `color` in `half` s and back to white in `half` s, endlessly;
// the action carries `tag`.
void tintPulse(eng::Node* node, eng::Color3B color, int tag, double half = 0.5);

// Whitens the node at once (a tint to white in 0 s).
void whiten(eng::Node* node);

struct WipeParams {
    std::string picture;
    eng::Vec2 position;
    // Where the bar grows from and along which axis: (0, 1) and (0, 1) grow
    // from the top edge down, (0, 0) and (1, 0) from the left edge right.
    eng::Vec2 midpoint;
    eng::Vec2 rate;
    int z = 0;
    double time = 0.5;
    // The picture's tint (white: none).
    eng::Color3B color{255, 255, 255};
    // Runs as the bar starts to grow (a sound that lasts the wipe, say).
    std::function<void()> atStart;
};

// A bar progress timer over a new sprite of the picture, added to `parent`;
// it grows to 100 % in the wipe's time (with atStart at its beginning),
// removes itself, then runs `then`.
eng::ProgressTimer* barWipe(eng::Node* parent, const WipeParams& wipe, std::function<void()> then = {});

// Starts a stopped particle system again from its beginning (null: nothing).
void burst(eng::ParticleSystem* particle);

} // namespace decoration
