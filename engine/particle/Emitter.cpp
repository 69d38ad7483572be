/*
 * Simulates a pool of particles on the CPU. Each update first ages and moves the living ones,
 * then, while active, turns elapsed time into births up to the pool's capacity. A birth draws its
 * random values once and stores rates of change per second, so later steps only add rate times dt.
 * Positions are kept relative to the source, and drawPosition decides whether a particle follows
 * the source when it moves.
 */
#include "engine/particle/Emitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

Vec2 polar(float degrees, float length) {
    float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    return {std::cos(radians) * length, std::sin(radians) * length};
}

} // namespace

Emitter::Emitter(ParticleConfig config, uint32_t seed) : config_(std::move(config)), rng_(seed) {
    config_.clampToLimits();
    // The clamp on the remaining time in update needs a finite duration, so infinity and NaN are
    // replaced here.
    if (!std::isfinite(config_.duration)) config_.duration = ParticleConfig::kDurationForever;
    particles_.reserve(static_cast<std::size_t>(config_.maxParticles));
}

void Emitter::start() {
    active_ = true;
    elapsed_ = 0;
}

void Emitter::stop() {
    // Living particles are left to finish; only births cease, and the fraction of a birth still
    // owed is dropped.
    active_ = false;
    emitCounter_ = 0;
}

void Emitter::reset() {
    particles_.clear();
    emitCounter_ = 0;
    start();
}

float Emitter::randomMinus1To1() {
    // 24 random bits give every float step in [0, 1) the same weight.
    float unit = static_cast<float>(rng_() >> 8) * (1.0f / 16777216.0f);
    return unit * 2.0f - 1.0f;
}

void Emitter::emitOne() {
    const ParticleConfig& c = config_;
    // Each draw advances rng_, so adding, removing or reordering draws changes all later particles
    // for a given seed.
    float life = c.particleLifespan + c.particleLifespanVariance * randomMinus1To1();
    if (!(life > 0)) return; // born dead: nothing to show

    Particle p;
    p.timeToLive = life;
    p.pos = {c.sourcePositionVariance.x * randomMinus1To1(), c.sourcePositionVariance.y * randomMinus1To1()};
    // Remembers where the source was at birth, which drawPosition needs once the source has moved.
    p.startPos = sourcePosition_;

    auto pick = [this](const Color4F& base, const Color4F& var) {
        return Color4F{
            clamp01(base.r + var.r * randomMinus1To1()), clamp01(base.g + var.g * randomMinus1To1()),
            clamp01(base.b + var.b * randomMinus1To1()), clamp01(base.a + var.a * randomMinus1To1())};
    };
    Color4F startColor = pick(c.startColor, c.startColorVariance);
    Color4F endColor = pick(c.finishColor, c.finishColorVariance);
    p.color = startColor;
    // A channel going from 0.2 to 1.0 over a life of 2 seconds changes by 0.4 per second.
    p.deltaColor = {(endColor.r - startColor.r) / life, (endColor.g - startColor.g) / life,
                    (endColor.b - startColor.b) / life, (endColor.a - startColor.a) / life};

    constexpr float kMaxSize = ParticleConfig::kMaxParticleSize;
    p.size =
        std::clamp(c.startParticleSize + c.startParticleSizeVariance * randomMinus1To1(), 0.0f, kMaxSize);
    if (c.finishParticleSize != ParticleConfig::kSizeSameAsStart) {
        float endSize = std::clamp(c.finishParticleSize + c.finishParticleSizeVariance * randomMinus1To1(),
                                   0.0f, kMaxSize);
        p.deltaSize = (endSize - p.size) / life;
    }

    p.rotation = c.rotationStart + c.rotationStartVariance * randomMinus1To1();
    float endRotation = c.rotationEnd + c.rotationEndVariance * randomMinus1To1();
    p.deltaRotation = (endRotation - p.rotation) / life;

    float angle = c.angle + c.angleVariance * randomMinus1To1();
    if (c.emitterType == ParticleConfig::EmitterType::Gravity) {
        float speed = c.speed + c.speedVariance * randomMinus1To1();
        p.direction = polar(angle, speed);
        p.radialAccel = c.radialAcceleration + c.radialAccelVariance * randomMinus1To1();
        p.tangentialAccel = c.tangentialAcceleration + c.tangentialAccelVariance * randomMinus1To1();
    } else {
        // Radius mode starts at the maximum radius and ends at the minimum, so with max above min
        // particles spiral inwards.
        float startRadius = c.maxRadius + c.maxRadiusVariance * randomMinus1To1();
        float endRadius = c.minRadius + c.minRadiusVariance * randomMinus1To1();
        p.center = p.pos;
        p.angle = angle;
        p.degreesPerSecond = c.rotatePerSecond + c.rotatePerSecondVariance * randomMinus1To1();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / life;
        p.pos = p.center + polar(p.angle, p.radius);
    }
    particles_.push_back(p);
}

void Emitter::advance(Particle& p, float dt) const {
    if (config_.emitterType == ParticleConfig::EmitterType::Gravity) {
        Vec2 radial;
        float distance = p.pos.length();
        // A particle exactly on the source has no outward direction, and the test avoids dividing
        // by zero.
        if (distance > 0) radial = p.pos * (1.0f / distance);
        Vec2 tangential{-radial.y, radial.x};
        Vec2 accel = config_.gravity + radial * p.radialAccel + tangential * p.tangentialAccel;
        // Velocity changes before position, so this step already moves with the new speed: from
        // rest, an acceleration of -100 over 0.1 s gives -10 and a move of -1.
        p.direction += accel * dt;
        p.pos += p.direction * dt;
    } else {
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.deltaRadius * dt;
        p.pos = p.center + polar(p.angle, p.radius);
    }
    p.color = {clamp01(p.color.r + p.deltaColor.r * dt), clamp01(p.color.g + p.deltaColor.g * dt),
               clamp01(p.color.b + p.deltaColor.b * dt), clamp01(p.color.a + p.deltaColor.a * dt)};
    p.size = std::clamp(p.size + p.deltaSize * dt, 0.0f, ParticleConfig::kMaxParticleSize);
    p.rotation += p.deltaRotation * dt;
}

void Emitter::update(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;

    // Age first, so a particle lives exactly its life span from the update that bore it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) continue;
        advance(p, dt);
        // Closes the gaps left by dead particles in place, keeping the survivors in their order of
        // birth.
        if (kept != i) particles_[kept] = p;
        ++kept;
    }
    particles_.resize(kept);

    if (!active_) return;
    bool forever = config_.duration < 0;
    // Only the part of this step that lies within the duration emits.
    float emitTime = forever ? dt : std::clamp(config_.duration - elapsed_, 0.0f, dt);
    // The fraction carries over between steps. At a rate of 10 and dt 0.25 the counter reaches
    // 2.5, so two are born and 0.5 stays; the next step reaches 3.0 and three are born.
    emitCounter_ += static_cast<double>(config_.effectiveEmissionRate()) * emitTime;
    const auto capacity = static_cast<std::size_t>(config_.maxParticles);
    // Births that find the pool full are dropped, not saved up for a burst later.
    double owed = std::floor(emitCounter_);
    emitCounter_ -= owed;
    double room = particles_.size() < capacity ? static_cast<double>(capacity - particles_.size()) : 0.0;
    // A birth whose life comes out at or below zero still uses up one of these, though it adds no
    // particle.
    auto births = static_cast<std::size_t>(std::min(owed, room));
    for (std::size_t i = 0; i < births; ++i)
        emitOne();
    elapsed_ += dt;
    // Checked after the births, so the step that crosses the end still emits for its share of the
    // time.
    if (!forever && elapsed_ >= config_.duration) stop();
}

Vec2 Emitter::drawPosition(const Particle& p) const {
    if (positionType_ == PositionType::Grouped) return p.pos;
    // Cancels the source's movement since birth. Born with the source at x 10 and pos 5, then
    // drawn with the source at 30, it gives 5 + (10 - 30) = -15, which added to 30 is still 15.
    return p.pos + (p.startPos - sourcePosition_);
}

} // namespace eng
