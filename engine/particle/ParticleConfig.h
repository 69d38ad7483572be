// The settings of one particle emitter, as read from a particle definition
// file (an XML property list written by a particle editor).
//
// Angles are in degrees, counter-clockwise from the +x axis (90 is straight
// up); times in seconds; distances in design units; colours as 0..1 floats.
// Every "...Variance" widens its value to value ± variance, drawn uniformly
// for each particle.
#pragma once

#include <optional>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/particle/Plist.h"

namespace eng {

struct ParticleConfig {
    enum class EmitterType { Gravity = 0, Radius = 1 };

    // No definition may ask for more live particles than this.
    static constexpr int kMaxParticlesLimit = 10000;
    // No particle is drawn larger than this many design units (a few times
    // the tallest frame): sizes and their variances are clamped to
    // [-kMaxParticleSize, kMaxParticleSize], and a particle's size to
    // [0, kMaxParticleSize] all its life.
    static constexpr float kMaxParticleSize = 4096;
    // No emitter makes more than a whole pool of the largest size each frame.
    static constexpr float kMaxEmissionRate = kMaxParticlesLimit * 60.0f;
    // `duration` value meaning "emit until stopped".
    static constexpr float kDurationForever = -1;
    // `finishParticleSize` value meaning "end at the start size".
    static constexpr float kSizeSameAsStart = -1;

    // The defaults below are what a definition file gets for a key it leaves out.
    int maxParticles = 30;
    float duration = kDurationForever; // seconds of emission; negative = forever
    EmitterType emitterType = EmitterType::Gravity;

    float angle = 90, angleVariance = 0;
    float particleLifespan = 1, particleLifespanVariance = 0;

    // Gravity mode.
    float speed = 0, speedVariance = 0;
    Vec2 gravity;
    float radialAcceleration = 0, radialAccelVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelVariance = 0;

    // Radius mode: a particle's distance from the source goes linearly from
    // `maxRadius` to `minRadius` over its life while it turns about the
    // source at `rotatePerSecond` degrees per second.
    float maxRadius = 0, maxRadiusVariance = 0;
    float minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;

    float startParticleSize = 16, startParticleSizeVariance = 0;
    float finishParticleSize = kSizeSameAsStart, finishParticleSizeVariance = 0;
    float rotationStart = 0, rotationStartVariance = 0;
    float rotationEnd = 0, rotationEndVariance = 0;

    // Where the editor had the emitter; particles are born within
    // ± sourcePositionVariance of the emitter's source position.
    Vec2 sourcePosition;
    Vec2 sourcePositionVariance;

    Color4F startColor{1, 1, 1, 1};
    Color4F startColorVariance{0, 0, 0, 0};
    Color4F finishColor{1, 1, 1, 0};
    Color4F finishColorVariance{0, 0, 0, 0};

    // GL blend factors; a factor that is not a GL blend factor is replaced by the default.
    BlendFunc blendFunc;

    // The picture's bare file name (any folders the editor wrote are
    // dropped), looked up beside the definition file or among the assets.
    std::string textureFileName;
    // The embedded picture as the editor wrote it (base64 of a gzipped PNG),
    // not decoded here; empty when the file has none.
    std::string textureImageData;

    // Particles per second; when absent, maxParticles / particleLifespan.
    std::optional<float> emissionRate;
    // The editor's flag for a y axis pointing down; kept for the renderer.
    bool yCoordFlipped = false;

    // The rate the emitter runs at: `emissionRate` when set, else enough to
    // keep the pool full (maxParticles / particleLifespan; maxParticles per
    // second when the life span is not positive). From 0 to kMaxEmissionRate.
    float effectiveEmissionRate() const;

    // Brings the count, the sizes and the emission rate within the limits
    // above (what a screen can show); fromPlist and every emitter do.
    void clampToLimits();

    // Reads a definition. Missing keys, values of the wrong type and values
    // that are not finite keep the defaults above; counts, sizes and rates
    // are clamped (clampToLimits). A root that is not a dict gives the
    // defaults.
    static ParticleConfig fromPlist(const PlistValue& root);

    // The small emitter used when a definition file is missing: 30 white
    // particles a second living 1 s each, rising in a fan and fading out.
    static ParticleConfig defaultEmitter();

    bool operator==(const ParticleConfig&) const = default;
};

// Reads a definition file; nullopt (and a reason in `error`) when the file
// is missing, unreadable or not a property list whose root is a dict.
std::optional<ParticleConfig> loadParticleConfig(const std::string& path, std::string* error = nullptr);

} // namespace eng
