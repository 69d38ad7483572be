/*
 * Turns a parsed property list into the settings an emitter runs on. fromPlist starts from a
 * default-constructed config and overwrites a field only when the list holds a usable value for
 * it, so one bad entry costs one setting and not the whole definition. Numbers pass through
 * numberAt, which turns down what a float cannot hold, and clampToLimits runs last over the
 * result. loadParticleConfig is the way in from a file name and fails when the file yields no
 * dict.
 */
#include "engine/particle/ParticleConfig.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

namespace eng {

namespace {

// A setting as a finite float, or nullopt when it is absent, not a number or
// outside a float's range.
std::optional<float> numberAt(const PlistValue& dict, std::string_view key) {
    const PlistValue* v = dict.find(key);
    if (!v) return std::nullopt;
    std::optional<double> n = v->number();
    // The range is tested while the value is still a double, because converting a double beyond
    // FLT_MAX to float is undefined: 1e39 is dropped here. number() also accepts booleans and
    // numeric strings, so `<true/>` reads as 1.
    if (!n || !std::isfinite(*n) || std::fabs(*n) > FLT_MAX) return std::nullopt;
    return static_cast<float>(*n);
}

// Leaves `out` alone when there is no usable number, which is how the defaults survive.
void read(const PlistValue& dict, std::string_view key, float& out) {
    if (auto n = numberAt(dict, key)) out = *n;
}

// The first of two spellings that is present.
void read(const PlistValue& dict, std::string_view key, std::string_view alias, float& out) {
    // A first spelling that is present but holds no usable number also falls through to the alias.
    if (auto n = numberAt(dict, key))
        out = *n;
    else if (auto m = numberAt(dict, alias))
        out = *m;
}

// Channels are read one by one, so a file giving only the alpha keeps the other three defaults.
// Values are not limited to 0..1 here.
void readColor(const PlistValue& dict, const std::string& prefix, Color4F& out) {
    read(dict, prefix + "Red", out.r);
    read(dict, prefix + "Green", out.g);
    read(dict, prefix + "Blue", out.b);
    read(dict, prefix + "Alpha", out.a);
}

// GL's blend factors: ZERO, ONE, SRC_COLOR .. SRC_ALPHA_SATURATE and the
// CONSTANT_COLOR .. ONE_MINUS_CONSTANT_ALPHA group.
bool isBlendFactor(float f) {
    // Fractions are ruled out first: 770 is accepted, 770.5 is not, and neither is 777, one past
    // 0x0308.
    if (f != std::floor(f)) return false;
    return f == 0 || f == 1 || (f >= 0x0300 && f <= 0x0308) || (f >= 0x8001 && f <= 0x8004);
}

void readBlendFactor(const PlistValue& dict, std::string_view key, uint32_t& out) {
    // The check comes before the cast, since converting a negative float to an unsigned type is
    // undefined.
    if (auto n = numberAt(dict, key); n && isBlendFactor(*n)) out = static_cast<uint32_t>(*n);
}

// Editors sometimes store the full path of the picture on the designer's
// machine; only the file name means anything here, and a name must never
// lead out of the folder it is looked up in.
std::string bareFileName(std::string_view path) {
    // Both separators count, so `C:\art\spark.png` gives `spark.png`. A path ending in a separator
    // gives an empty name, which ParticleSystem takes as no picture.
    size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    if (path == "." || path == "..") return {};
    return std::string(path);
}

} // namespace

float ParticleConfig::effectiveEmissionRate() const {
    float count = static_cast<float>(std::max(0, maxParticles));
    // An emissionRate that is set wins even when it is 0; only an absent one is derived. For
    // example, 30 particles living 2 s give 15 a second.
    float rate = emissionRate ? *emissionRate : particleLifespan > 0 ? count / particleLifespan : count;
    if (!(rate > 0)) return 0; // also catches NaN
    return std::min(rate, kMaxEmissionRate);
}

void ParticleConfig::clampToLimits() {
    maxParticles = std::clamp(maxParticles, 0, kMaxParticlesLimit);
    // NaN is handled apart because std::clamp would let it through. The lower bound is negative so
    // that kSizeSameAsStart (-1) survives the clamp.
    auto size = [](float& v) { v = std::isnan(v) ? 0 : std::clamp(v, -kMaxParticleSize, kMaxParticleSize); };
    size(startParticleSize);
    size(startParticleSizeVariance);
    size(finishParticleSize);
    size(finishParticleSizeVariance);
    // An absent rate stays absent, so effectiveEmissionRate still derives it.
    if (emissionRate)
        emissionRate = std::isnan(*emissionRate) ? 0 : std::clamp(*emissionRate, 0.0f, kMaxEmissionRate);
}

ParticleConfig ParticleConfig::fromPlist(const PlistValue& root) {
    ParticleConfig c;
    if (!root.isDict()) return c;

    // Clamped as a float before the cast, because an out-of-range float to int conversion is
    // undefined. Fractions are cut: 29.9 becomes 29.
    if (auto n = numberAt(root, "maxParticles"))
        c.maxParticles = static_cast<int>(std::clamp(*n, 0.0f, static_cast<float>(kMaxParticlesLimit)));
    // Any negative duration becomes the single value kDurationForever; 0 is kept as 0.
    if (auto n = numberAt(root, "duration")) c.duration = *n < 0 ? kDurationForever : *n;
    if (auto n = numberAt(root, "emitterType")) {
        if (*n == 0) c.emitterType = EmitterType::Gravity;
        if (*n == 1) c.emitterType = EmitterType::Radius;
    }

    read(root, "angle", c.angle);
    read(root, "angleVariance", c.angleVariance);
    read(root, "particleLifespan", c.particleLifespan);
    read(root, "particleLifespanVariance", c.particleLifespanVariance);

    read(root, "speed", c.speed);
    read(root, "speedVariance", c.speedVariance);
    read(root, "gravityx", c.gravity.x);
    read(root, "gravityy", c.gravity.y);
    read(root, "radialAcceleration", c.radialAcceleration);
    read(root, "radialAccelVariance", "radialAccelerationVariance", c.radialAccelVariance);
    read(root, "tangentialAcceleration", c.tangentialAcceleration);
    read(root, "tangentialAccelVariance", "tangentialAccelerationVariance", c.tangentialAccelVariance);

    read(root, "maxRadius", c.maxRadius);
    read(root, "maxRadiusVariance", c.maxRadiusVariance);
    read(root, "minRadius", c.minRadius);
    read(root, "minRadiusVariance", c.minRadiusVariance);
    read(root, "rotatePerSecond", c.rotatePerSecond);
    read(root, "rotatePerSecondVariance", c.rotatePerSecondVariance);

    read(root, "startParticleSize", c.startParticleSize);
    read(root, "startParticleSizeVariance", c.startParticleSizeVariance);
    read(root, "finishParticleSize", c.finishParticleSize);
    read(root, "finishParticleSizeVariance", c.finishParticleSizeVariance);
    read(root, "rotationStart", c.rotationStart);
    read(root, "rotationStartVariance", c.rotationStartVariance);
    read(root, "rotationEnd", c.rotationEnd);
    read(root, "rotationEndVariance", c.rotationEndVariance);

    read(root, "sourcePositionx", c.sourcePosition.x);
    read(root, "sourcePositiony", c.sourcePosition.y);
    read(root, "sourcePositionVariancex", c.sourcePositionVariance.x);
    read(root, "sourcePositionVariancey", c.sourcePositionVariance.y);

    readColor(root, "startColor", c.startColor);
    readColor(root, "startColorVariance", c.startColorVariance);
    readColor(root, "finishColor", c.finishColor);
    readColor(root, "finishColorVariance", c.finishColorVariance);

    readBlendFactor(root, "blendFuncSource", c.blendFunc.src);
    readBlendFactor(root, "blendFuncDestination", c.blendFunc.dst);

    if (const PlistValue* v = root.find("textureFileName"); v && v->isString())
        c.textureFileName = bareFileName(v->text());
    if (const PlistValue* v = root.find("textureImageData"); v && (v->isString() || v->isData()))
        c.textureImageData = v->text();

    // A negative rate is ignored here and so falls back to the derived one; left to clampToLimits
    // it would become 0 and silence the emitter.
    if (auto n = numberAt(root, "emissionRate"); n && *n >= 0) c.emissionRate = *n;
    if (auto n = numberAt(root, "yCoordFlipped")) c.yCoordFlipped = *n > 0;
    c.clampToLimits();
    return c;
}

// Angles run from 60 to 120 degrees and speeds from 40 to 80, while sizes start between 8 and 16
// and end at 4. No emissionRate is set, so the rate comes from 30 particles over 1 s.
ParticleConfig ParticleConfig::defaultEmitter() {
    ParticleConfig c;
    c.maxParticles = 30;
    c.duration = kDurationForever;
    c.emitterType = EmitterType::Gravity;
    c.angle = 90;
    c.angleVariance = 30;
    c.particleLifespan = 1;
    c.speed = 60;
    c.speedVariance = 20;
    c.gravity = {0, -40};
    c.startParticleSize = 12;
    c.startParticleSizeVariance = 4;
    c.finishParticleSize = 4;
    c.startColor = {1, 1, 1, 1};
    c.finishColor = {1, 1, 1, 0};
    return c;
}

std::optional<ParticleConfig> loadParticleConfig(const std::string& path, std::string* error) {
    std::optional<PlistValue> root = parsePlistFile(path, error);
    if (!root) return std::nullopt;
    // Checked here although fromPlist accepts any root: it would return plain defaults, and the
    // caller could not tell that the file was wrong.
    if (!root->isDict()) {
        if (error) *error = path + ": the root value is not a dict";
        return std::nullopt;
    }
    return ParticleConfig::fromPlist(*root);
}

} // namespace eng
