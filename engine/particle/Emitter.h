// The simulation behind a particle system: births, motion, colour, size and
// spin of each particle and their deaths. It draws nothing; a renderer reads
// particles() and drawPosition() every frame.
//
// Each emitter owns its random engine, seeded in the constructor, so the same
// seed and the same sequence of calls always give the same particles.
//
// Positions. Particles move in the emitter's own space, in which the source
// is the origin (plus `sourcePositionVariance` at birth). What happens when
// the emitter moves is its PositionType:
// - Grouped: particles move with the emitter; draw them at `pos`.
// - Free / Relative: particles stay where they were born while the emitter
//   moves on. The owner reports the emitter's position with
//   setSourcePosition() each frame (in world space for Free, in its parent's
//   space for Relative); each particle keeps the source position of its birth
//   in `startPos`, and drawPosition() shifts it by how far the emitter has
//   moved since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/particle/ParticleConfig.h"

namespace eng {

struct Particle {
    Vec2 pos;      // in the emitter's space, relative to the source at birth
    Vec2 startPos; // the emitter's source position when the particle was born
    Color4F color;
    Color4F deltaColor; // change per second
    float size = 0;
    float deltaSize = 0; // per second
    float rotation = 0;  // degrees
    float deltaRotation = 0;
    float timeToLive = 0; // seconds left

    // Gravity mode.
    Vec2 direction; // velocity, units per second
    float radialAccel = 0;
    float tangentialAccel = 0;

    // Radius mode.
    Vec2 center;     // the point it turns about: the source plus its birth offset
    float angle = 0; // degrees about the center
    float degreesPerSecond = 0;
    float radius = 0;
    float deltaRadius = 0; // per second

    bool operator==(const Particle&) const = default;
};

class Emitter {
  public:
    enum class PositionType { Free, Relative, Grouped };

    // The emitter is active from the start: the first update() emits.
    explicit Emitter(ParticleConfig config, uint32_t seed);

    // Starts emitting again (the duration counts afresh); live particles are kept.
    void start();
    // Stops emitting; live particles run to the end of their lives.
    void stop();
    // Removes every particle and starts emitting afresh.
    void reset();

    // Advances by `dt` seconds: live particles age and move (those whose time
    // runs out are removed), then new ones are born at the emission rate. A
    // dt that is not a positive finite number does nothing.
    void update(float dt);

    // True while emitting: after construction, start() or reset(), until
    // stop() or the end of the duration.
    bool isActive() const { return active_; }
    // Not emitting and no particle left: nothing more will ever show.
    bool isFinished() const { return !active_ && particles_.empty(); }
    std::size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Seconds of emission since the last start() or reset().
    float elapsed() const { return elapsed_; }

    const ParticleConfig& config() const { return config_; }

    void setSourcePosition(Vec2 position) { sourcePosition_ = position; }
    Vec2 sourcePosition() const { return sourcePosition_; }
    void setPositionType(PositionType type) { positionType_ = type; }
    PositionType positionType() const { return positionType_; }

    // Where to draw a particle, in the emitter's space.
    Vec2 drawPosition(const Particle& p) const;

  private:
    // Uniform in [-1, 1), the same on every platform.
    float randomMinus1To1();
    void emitOne();
    void advance(Particle& p, float dt) const;

    ParticleConfig config_;
    std::mt19937 rng_;
    std::vector<Particle> particles_;
    Vec2 sourcePosition_;
    PositionType positionType_ = PositionType::Free;
    bool active_ = true;
    float elapsed_ = 0;
    double emitCounter_ = 0; // births owed, carried between updates
};

} // namespace eng
