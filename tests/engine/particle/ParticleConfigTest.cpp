/*
 * Checks how a property list becomes a ParticleConfig. Most tests send a snippet of entries
 * through parsePlist and ParticleConfig::fromPlist and compare fields of the result. Two tests go
 * through loadParticleConfig instead, which reads a file and reports trouble in an error string.
 * Together they pin the defaults, the limits, the handling of unusable values and the rate that
 * effectiveEmissionRate works out from the finished fields. The tests share no changing state, so
 * they can run in any order.
 */
#include "engine/particle/ParticleConfig.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace eng {
namespace {

// The build must define the macro as a string. Tests add "/name" to it, so it needs no slash at
// the end.
const std::string kDataDir = PARTICLE_TEST_DATA;

// Wraps the entries in a minimal plist, without an XML header. If they don't parse, the test is
// marked failed, but an empty dict is returned so that the caller can carry on without
// dereferencing an empty result.
PlistValue parseDict(const std::string& entries) {
    std::string error;
    auto root = parsePlist("<plist><dict>" + entries + "</dict></plist>", &error);
    EXPECT_TRUE(root) << error;
    return root ? *root : PlistValue::dict();
}

TEST(ParticleConfig, ReadsEveryKeyOfDefinitionFile) {
    std::string error;
    auto c = loadParticleConfig(kDataDir + "/Sparkle.plist", &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->maxParticles, 40);
    // The reader turns negative durations into this constant, as the -5 case in the table below
    // shows.
    EXPECT_EQ(c->duration, ParticleConfig::kDurationForever);
    EXPECT_EQ(c->emitterType, ParticleConfig::EmitterType::Gravity);
    EXPECT_FLOAT_EQ(c->angle, 90);
    EXPECT_FLOAT_EQ(c->angleVariance, 25);
    EXPECT_FLOAT_EQ(c->speed, 150);
    EXPECT_FLOAT_EQ(c->speedVariance, 30);
    // Compared exactly, which works because -120.5 has an exact float form. Fields such as 0.8 use
    // the tolerant float comparison.
    EXPECT_EQ(c->gravity, Vec2(0, -120.5f));
    EXPECT_FLOAT_EQ(c->radialAcceleration, -30);
    EXPECT_FLOAT_EQ(c->radialAccelVariance, 0);
    EXPECT_FLOAT_EQ(c->tangentialAcceleration, 10);
    EXPECT_FLOAT_EQ(c->tangentialAccelVariance, 5);
    EXPECT_FLOAT_EQ(c->particleLifespan, 0.8f);
    EXPECT_FLOAT_EQ(c->particleLifespanVariance, 0.2f);
    EXPECT_FLOAT_EQ(c->startParticleSize, 24);
    EXPECT_FLOAT_EQ(c->startParticleSizeVariance, 6);
    EXPECT_FLOAT_EQ(c->finishParticleSize, 4);
    EXPECT_FLOAT_EQ(c->finishParticleSizeVariance, 1);
    EXPECT_FLOAT_EQ(c->rotationStartVariance, 45);
    EXPECT_FLOAT_EQ(c->rotationEnd, 180);
    EXPECT_EQ(c->sourcePosition, Vec2(160, 240));
    EXPECT_EQ(c->sourcePositionVariance, Vec2(12, 6));
    EXPECT_EQ(c->startColor, (Color4F{1, 0.9f, 0.8f, 1}));
    EXPECT_EQ(c->startColorVariance, (Color4F{0, 0.1f, 0.1f, 0}));
    EXPECT_EQ(c->finishColor, (Color4F{1, 0.6f, 0.2f, 0}));
    EXPECT_EQ(c->finishColorVariance, (Color4F{0, 0, 0, 0}));
    EXPECT_EQ(c->blendFunc, (BlendFunc{770, 1}));
    // Radius settings are read even though this definition selects the Gravity type.
    EXPECT_FLOAT_EQ(c->maxRadius, 100);
    EXPECT_EQ(c->textureFileName, "sparkle_star.png");
    // Only the first characters and a minimum length are checked, so the embedded picture can
    // change without touching this test.
    EXPECT_EQ(c->textureImageData.substr(0, 4), "H4sI");
    EXPECT_GT(c->textureImageData.size(), 100u);
    EXPECT_TRUE(c->yCoordFlipped);
    // The rate is optional and unset here, which makes the next check use the derived rate. The
    // lifespan variance of 0.2 plays no part in it.
    EXPECT_FALSE(c->emissionRate);
    EXPECT_FLOAT_EQ(c->effectiveEmissionRate(), 50); // 40 particles / 0.8 s
}

TEST(ParticleConfig, MissingKeysTakeDefaults) {
    // An empty dict must equal a default-constructed config, so the reader may not hold defaults
    // of its own that differ from the field initialisers.
    EXPECT_EQ(ParticleConfig::fromPlist(parseDict("")), ParticleConfig{});

    // Colours and vectors are read one component at a time: setting only green or only y must
    // leave the other components at their defaults. The unknown configName key must change
    // nothing.
    ParticleConfig expected;
    expected.maxParticles = 12;
    expected.startColor.g = 0.5f;
    expected.gravity.y = -10;
    EXPECT_EQ(ParticleConfig::fromPlist(parseDict("<key>maxParticles</key><integer>12</integer>"
                                                  "<key>startColorGreen</key><real>0.5</real>"
                                                  "<key>gravityy</key><real>-10</real>"
                                                  "<key>configName</key><string>unused</string>")),
              expected);

    // A root that is not a dict gives the defaults as well.
    EXPECT_EQ(ParticleConfig::fromPlist(PlistValue::array()), ParticleConfig{});
}

TEST(ParticleConfig, ValuesAreCheckedAndCleaned) {
    // One plist entry and the condition the resulting config must meet.
    struct Case {
        // Also printed when the case fails, so it serves as the name of the case.
        const char* entry;
        // A predicate instead of an expected value, because the cases look at fields of different
        // types.
        std::function<bool(const ParticleConfig&)> holds;
    };
    using C = const ParticleConfig&;
    // Numbers beyond a limit go to that limit: 1e12 particles become 10000 and -5 become 0.
    // Unusable values leave the default instead: nan keeps the angle at 90, and inf, 1e39 or "abc"
    // keep the speed at 0. Fractions are cut off for a count (25.9 gives 25) but rejected for a
    // blend factor (770.5 gives the default 1). Picture names lose their folders, with either kind
    // of slash, and ".." gives an empty name. A variance may be negative, so its limit applies on
    // both sides of zero.
    const Case cases[] = {
        {"<key>maxParticles</key><real>1e12</real>", [](C c) { return c.maxParticles == 10000; }},
        {"<key>maxParticles</key><integer>-5</integer>", [](C c) { return c.maxParticles == 0; }},
        {"<key>maxParticles</key><real>25.9</real>", [](C c) { return c.maxParticles == 25; }},
        {"<key>angle</key><real>nan</real>", [](C c) { return c.angle == 90; }},
        {"<key>speed</key><real>inf</real>", [](C c) { return c.speed == 0; }},
        {"<key>speed</key><real>1e39</real>", [](C c) { return c.speed == 0; }}, // beyond a float
        {"<key>speed</key><string>abc</string>", [](C c) { return c.speed == 0; }},
        {"<key>speed</key><string>12.5</string>", [](C c) { return c.speed == 12.5f; }},
        {"<key>speed</key><array/>", [](C c) { return c.speed == 0; }},
        {"<key>emitterType</key><integer>1</integer>",
         [](C c) { return c.emitterType == ParticleConfig::EmitterType::Radius; }},
        {"<key>emitterType</key><real>1.0</real>",
         [](C c) { return c.emitterType == ParticleConfig::EmitterType::Radius; }},
        {"<key>emitterType</key><integer>7</integer>",
         [](C c) { return c.emitterType == ParticleConfig::EmitterType::Gravity; }},
        {"<key>duration</key><real>-5</real>",
         [](C c) { return c.duration == ParticleConfig::kDurationForever; }},
        {"<key>duration</key><real>2.5</real>", [](C c) { return c.duration == 2.5f; }},
        {"<key>blendFuncSource</key><integer>12345</integer>", [](C c) { return c.blendFunc.src == 1; }},
        {"<key>blendFuncSource</key><real>770.5</real>", [](C c) { return c.blendFunc.src == 1; }},
        {"<key>blendFuncDestination</key><integer>0</integer>", [](C c) { return c.blendFunc.dst == 0; }},
        {"<key>blendFuncDestination</key><integer>32772</integer>",
         [](C c) { return c.blendFunc.dst == 32772; }},
        {"<key>textureFileName</key><string>/Users/art/Desktop/star.png</string>",
         [](C c) { return c.textureFileName == "star.png"; }},
        {"<key>textureFileName</key><string>..\\..\\evil.png</string>",
         [](C c) { return c.textureFileName == "evil.png"; }},
        {"<key>textureFileName</key><string>..</string>", [](C c) { return c.textureFileName.empty(); }},
        {"<key>textureFileName</key><integer>3</integer>", [](C c) { return c.textureFileName.empty(); }},
        {"<key>textureImageData</key><data>AAAA\n BBBB</data>",
         [](C c) { return c.textureImageData == "AAAABBBB"; }},
        {"<key>emissionRate</key><real>12</real>", [](C c) { return c.emissionRate == 12.0f; }},
        {"<key>emissionRate</key><real>-3</real>", [](C c) { return !c.emissionRate; }},
        {"<key>yCoordFlipped</key><integer>-1</integer>", [](C c) { return !c.yCoordFlipped; }},
        {"<key>yCoordFlipped</key><true/>", [](C c) { return c.yCoordFlipped; }},
        {"<key>radialAccelerationVariance</key><real>4</real>",
         [](C c) { return c.radialAccelVariance == 4; }},
        {"<key>tangentialAccelVariance</key><real>3</real>",
         [](C c) { return c.tangentialAccelVariance == 3; }},
        {"<key>finishColorVarianceBlue</key><real>0.25</real>",
         [](C c) { return c.finishColorVariance.b == 0.25f; }},
        {"<key>rotatePerSecondVariance</key><real>-45</real>",
         [](C c) { return c.rotatePerSecondVariance == -45; }},
        {"<key>minRadiusVariance</key><real>7</real>", [](C c) { return c.minRadiusVariance == 7; }},
        // Sizes and the rate: no larger than a screen can show.
        {"<key>startParticleSize</key><real>3e38</real>",
         [](C c) { return c.startParticleSize == ParticleConfig::kMaxParticleSize; }},
        {"<key>startParticleSize</key><real>4000</real>", [](C c) { return c.startParticleSize == 4000; }},
        {"<key>startParticleSizeVariance</key><real>-3e38</real>",
         [](C c) { return c.startParticleSizeVariance == -ParticleConfig::kMaxParticleSize; }},
        {"<key>finishParticleSize</key><real>1e9</real>",
         [](C c) { return c.finishParticleSize == ParticleConfig::kMaxParticleSize; }},
        {"<key>finishParticleSize</key><real>-1</real>",
         [](C c) { return c.finishParticleSize == ParticleConfig::kSizeSameAsStart; }},
        {"<key>finishParticleSizeVariance</key><real>1e20</real>",
         [](C c) { return c.finishParticleSizeVariance == ParticleConfig::kMaxParticleSize; }},
        {"<key>emissionRate</key><real>3e38</real>",
         [](C c) { return c.emissionRate == ParticleConfig::kMaxEmissionRate; }},
    };
    // Each case starts from a fresh config, so cases can't affect one another, and a failed one
    // doesn't stop the rest.
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(ParticleConfig::fromPlist(parseDict(c.entry)))) << c.entry;
}

// The steps build on one object: a rate set explicitly wins over the derived one, so it has to be
// reset before the lifespan cases mean anything.
TEST(ParticleConfig, EffectiveEmissionRate) {
    ParticleConfig c;
    c.maxParticles = 60;
    c.particleLifespan = 2;
    // 60 particles / 2 s = 30 per second.
    EXPECT_FLOAT_EQ(c.effectiveEmissionRate(), 30);
    c.emissionRate = 7;
    EXPECT_FLOAT_EQ(c.effectiveEmissionRate(), 7);
    // A negative rate set in code counts as 0. The plist reader differs: it leaves the field unset
    // for -3, which brings back the derived rate.
    c.emissionRate = -7;
    EXPECT_FLOAT_EQ(c.effectiveEmissionRate(), 0);
    c.emissionRate.reset();
    // With no lifespan there is nothing to divide by, and the result is maxParticles itself, 60.
    c.particleLifespan = 0;
    EXPECT_FLOAT_EQ(c.effectiveEmissionRate(), 60);
    c.particleLifespan = 1e-38f; // would overflow a float
    // 60 / 1e-38 is about 6e39, while a float ends near 3.4e38. The result must be the cap and not
    // infinity.
    EXPECT_EQ(c.effectiveEmissionRate(), ParticleConfig::kMaxEmissionRate);
    c.emissionRate = 3e38f; // set in code, past the reader's clamp
    EXPECT_EQ(c.effectiveEmissionRate(), ParticleConfig::kMaxEmissionRate);
}

TEST(ParticleConfig, DefaultEmitter) {
    ParticleConfig c = ParticleConfig::defaultEmitter();
    EXPECT_EQ(c.maxParticles, 30);
    EXPECT_FLOAT_EQ(c.particleLifespan, 1);
    EXPECT_EQ(c.emitterType, ParticleConfig::EmitterType::Gravity);
    EXPECT_LT(c.duration, 0);
    EXPECT_EQ(c.startColor, (Color4F{1, 1, 1, 1}));
    // 30 particles / 1 s, derived from the two fields checked above.
    EXPECT_FLOAT_EQ(c.effectiveEmissionRate(), 30);
    EXPECT_GT(c.speed, 0);
    EXPECT_TRUE(c.textureFileName.empty());
}

// A failed load must give both an empty result and a non-empty reason.
TEST(ParticleConfig, LoadFailures) {
    std::string error;
    EXPECT_FALSE(loadParticleConfig(kDataDir + "/Missing.plist", &error));
    EXPECT_FALSE(error.empty());

    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time from writing to each other's file.
    fs::path file = fs::temp_directory_path() / ("particle-config-" + std::to_string(getpid()) + ".plist");
    // The first text is a valid plist whose root is an array: fromPlist would turn it into
    // defaults, but the loader must refuse it. The second fails in the parser, as its key has no
    // value.
    for (const char* content :
         {"<plist><array><real>1</real></array></plist>", "<plist><dict><key>a</key></plist>"}) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load. Opening it again replaces the earlier content.
        std::ofstream(file) << content;
        // Without this, the reason left by the previous load would satisfy the check below.
        error.clear();
        EXPECT_FALSE(loadParticleConfig(file.string(), &error)) << content;
        EXPECT_FALSE(error.empty()) << content;
    }
    fs::remove(file);
}

} // namespace
} // namespace eng
