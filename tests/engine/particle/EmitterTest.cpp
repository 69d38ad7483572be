/*
 * Steps particle emitters by hand and compares the particles with values worked out on paper. Most
 * tests start from one plain configuration, change the few settings they are about, and call
 * update() with steps such as 0.125 or 0.25 s that binary floats hold exactly, so births and
 * deaths fall on known steps. In one update() living particles age and move, and new ones are born
 * with their full life, unmoved until the next step. Emission can end by stop() or by a set
 * duration, and the particles already born live on. Random values come from the seed given to the
 * constructor, so runs can be repeated.
 */
#include "engine/particle/Emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace eng {
namespace {

const std::string kDataDir = PARTICLE_TEST_DATA;

// No variances, particles that outlive the test, and a round emission rate.
ParticleConfig steady(float rate) {
    ParticleConfig c;
    // Room and life enough that neither the pool limit nor old age disturbs a count unless a test
    // lowers them.
    c.maxParticles = 1000;
    c.particleLifespan = 100;
    c.emissionRate = rate;
    // Equal colours at both ends, so the colour does not change with age.
    c.finishColor = c.startColor;
    return c;
}

void run(Emitter& e, float dt, int steps) {
    for (int i = 0; i < steps; ++i)
        e.update(dt);
}

TEST(Emitter, EmissionFollowsRateAndCarriesRemainder) {
    struct Case {
        float rate, dt;
        int steps;
        size_t expected;
    };
    const Case cases[] = {
        {8, 0.125f, 8, 8},   // one a step
        {10, 0.05f, 20, 10}, // half a particle a step
        {3, 0.25f, 4, 3},    // 0.75 a step: nothing would come out without the carry
        {0.5f, 0.5f, 8, 2},  // slower than one a step
        {100, 0.5f, 2, 100}, // many a step
        {0, 0.5f, 10, 0},
    };
    for (const Case& c : cases) {
        Emitter e(steady(c.rate), 1);
        run(e, c.dt, c.steps);
        EXPECT_EQ(e.particleCount(), c.expected) << "rate " << c.rate << " dt " << c.dt;
        EXPECT_TRUE(e.isActive());
    }
}

TEST(Emitter, RateDefaultsToFillingThePool) {
    ParticleConfig c = steady(0);
    // An unset rate differs from a rate of 0, which emits nothing. When unset, it is maxParticles
    // / particleLifespan, here 20 / 2 = 10 a second.
    c.emissionRate.reset();
    c.maxParticles = 20;
    c.particleLifespan = 2; // 10 a second
    Emitter e(c, 1);
    run(e, 0.25f, 4);
    EXPECT_EQ(e.particleCount(), 10u);
}

// At 40 a second each 0.125 s step is worth five births, enough to fill the pool at once. Later
// steps must stay within the limit while particles die after 0.5 s and are replaced.
TEST(Emitter, NeverExceedsMaxParticles) {
    ParticleConfig c = steady(40);
    c.maxParticles = 5;
    c.particleLifespan = 0.5f;
    Emitter e(c, 1);
    e.update(0.125f);
    EXPECT_EQ(e.particleCount(), 5u);
    for (int i = 0; i < 40; ++i) {
        e.update(0.125f);
        ASSERT_LE(e.particleCount(), 5u) << "step " << i;
    }
    EXPECT_EQ(e.particleCount(), 5u);
}

TEST(Emitter, StopLetsLiveParticlesFinish) {
    ParticleConfig c = steady(80);
    c.maxParticles = 10;
    c.particleLifespan = 1;
    c.speed = 40;
    c.angle = 0;
    Emitter e(c, 1);
    // 80 a second for 0.125 s fills the pool of ten in this one step, so all of them share the
    // same age.
    e.update(0.125f);
    ASSERT_EQ(e.particleCount(), 10u);
    e.stop();
    EXPECT_FALSE(e.isActive());
    EXPECT_FALSE(e.isFinished());

    float lastX = e.particles()[0].pos.x;
    // Seven of the eight steps in a one-second life, leaving exactly 0.125 s on the clock.
    for (int i = 0; i < 7; ++i) {
        e.update(0.125f);
        ASSERT_EQ(e.particleCount(), 10u) << "step " << i;
        EXPECT_GT(e.particles()[0].pos.x, lastX); // still moving
        lastX = e.particles()[0].pos.x;
    }
    EXPECT_FLOAT_EQ(e.particles()[0].timeToLive, 0.125f);
    e.update(0.125f); // the end of their one-second life
    EXPECT_EQ(e.particleCount(), 0u);
    EXPECT_TRUE(e.isFinished());
    // Stopped emitters stay empty however much time passes.
    e.update(1);
    EXPECT_EQ(e.particleCount(), 0u);
}

TEST(Emitter, ParticlesDieAtEndOfLifeWhileEmitting) {
    ParticleConfig c = steady(4);
    c.particleLifespan = 1;
    Emitter e(c, 1);
    // One birth per 0.25 s step, each living four steps: the count climbs to four and stays.
    const size_t expected[] = {1, 2, 3, 4, 4, 4, 4, 4};
    for (size_t want : expected) {
        e.update(0.25f);
        EXPECT_EQ(e.particleCount(), want);
    }
    // A particle whose time has run out is removed in the same update, so callers do not see one
    // with no life left.
    for (const Particle& p : e.particles())
        EXPECT_GT(p.timeToLive, 0);
}

// Emission covers the first two of the four steps, one birth each. The second run gives 2 again,
// not 4 or 0, only if reset() clears both the old particles and the elapsed time.
TEST(Emitter, ResetClearsAndRestarts) {
    ParticleConfig c = steady(8);
    c.duration = 0.25f;
    Emitter e(c, 1);
    run(e, 0.125f, 4);
    ASSERT_FALSE(e.isActive());
    ASSERT_EQ(e.particleCount(), 2u);

    e.reset();
    EXPECT_TRUE(e.isActive());
    EXPECT_EQ(e.particleCount(), 0u);
    EXPECT_EQ(e.elapsed(), 0);
    run(e, 0.125f, 4); // the full duration again
    EXPECT_EQ(e.particleCount(), 2u);
    EXPECT_FALSE(e.isActive());
}

TEST(Emitter, DurationEndsEmission) {
    struct Case {
        float duration, rate, dt;
        // Updates after which the emitter is still active; the next one uses up the duration.
        int stepsWhileActive;
        size_t emitted;
    };
    // In the second row the first step is worth 2.5 births: two come out and 0.5 is carried. The
    // duration leaves 0.05 s of the next step, worth another 0.5, which completes the third. A
    // duration of 0 is over at the first update, with no births.
    const Case cases[] = {
        {0.5f, 8, 0.125f, 3, 4},
        {0.3f, 10, 0.25f, 1, 3}, // only the first 0.05 s of the second step emits
        {0, 8, 0.125f, 0, 0},
    };
    for (const Case& c : cases) {
        ParticleConfig config = steady(c.rate);
        config.duration = c.duration;
        Emitter e(config, 1);
        run(e, c.dt, c.stepsWhileActive);
        EXPECT_TRUE(e.isActive()) << c.duration;
        e.update(c.dt);
        EXPECT_FALSE(e.isActive()) << c.duration;
        EXPECT_EQ(e.particleCount(), c.emitted) << c.duration;
        run(e, c.dt, 10);
        EXPECT_EQ(e.particleCount(), c.emitted) << c.duration; // long-lived, none born since

        e.start(); // a fresh duration, particles kept
        EXPECT_TRUE(e.isActive());
        run(e, c.dt, c.stepsWhileActive + 1);
        // The old particles are still alive and the second run emits as many again.
        EXPECT_EQ(e.particleCount(), 2 * c.emitted) << c.duration;
        EXPECT_FALSE(e.isActive());
    }
}

// With no duration set, emission goes on. The 400 births fit the pool of 1000, and the 50 s run is
// shorter than the particles' 100 s life.
TEST(Emitter, ForeverKeepsEmitting) {
    Emitter e(steady(8), 1);
    run(e, 0.125f, 400);
    EXPECT_TRUE(e.isActive());
    EXPECT_EQ(e.particleCount(), 400u);
}

TEST(Emitter, SameSeedSameParticles) {
    auto config = loadParticleConfig(kDataDir + "/Sparkle.plist");
    ASSERT_TRUE(config);
    // Moves the source one unit a step, so start positions take part in the comparison too. The
    // particles are returned by value, since the emitter dies with the call.
    auto simulate = [&](uint32_t seed) {
        Emitter e(*config, seed);
        for (int i = 0; i < 90; ++i) {
            e.setSourcePosition({static_cast<float>(i), 0});
            e.update(1.0f / 60);
        }
        return e.particles();
    };
    std::vector<Particle> a = simulate(42);
    // Without enough particles the comparisons below would say little; two empty lists are equal
    // whatever the seeds.
    ASSERT_GT(a.size(), 10u);
    EXPECT_EQ(a, simulate(42));
    EXPECT_NE(a, simulate(43));
}

TEST(Emitter, GravityModeMotion) {
    ParticleConfig c = steady(4);
    c.speed = 100;
    c.angle = 0;
    c.gravity = {0, -50};
    Emitter e(c, 1);
    e.update(0.25f);
    // Stopped after its single birth, so that particles()[0] is the only particle followed.
    e.stop();
    ASSERT_EQ(e.particleCount(), 1u);
    EXPECT_EQ(e.particles()[0].pos, Vec2(0, 0));
    EXPECT_EQ(e.particles()[0].direction, Vec2(100, 0));
    // Each step adds -12.5 to the vertical speed and then moves by it: -3.125, -6.25, -9.375 and
    // -12.5 add up to -31.25. Moving before accelerating would give -18.75.
    run(e, 0.25f, 4);
    // Velocity first, then position: y = -50 * dt^2 * n(n+1)/2.
    const Particle& p = e.particles()[0];
    EXPECT_FLOAT_EQ(p.pos.x, 100);
    EXPECT_FLOAT_EQ(p.pos.y, -31.25f);
    EXPECT_FLOAT_EQ(p.direction.y, -50);
}

TEST(Emitter, RadialAndTangentialAcceleration) {
    for (bool tangential : {false, true}) {
        ParticleConfig c = steady(8);
        // The step below is worth two births; the limit keeps one.
        c.maxParticles = 1;
        // Both accelerations work along or across the line from the source to the particle, so it
        // has to be born off the source. Varying x alone puts it on the horizontal axis.
        c.sourcePositionVariance = {10, 0};
        (tangential ? c.tangentialAcceleration : c.radialAcceleration) = 100;
        Emitter e(c, 7);
        e.update(0.25f);
        ASSERT_EQ(e.particleCount(), 1u);
        float x0 = e.particles()[0].pos.x;
        // With x0 at 0 the sign checks below, which multiply by it, could not pass.
        ASSERT_NE(x0, 0);
        ASSERT_LE(std::fabs(x0), 10);
        e.update(0.25f);
        const Particle& p = e.particles()[0];
        if (tangential) {
            // Turned counter-clockwise about the source.
            EXPECT_GT(p.pos.y * x0, 0) << p.pos.y;
        } else {
            EXPECT_GT(std::fabs(p.pos.x), std::fabs(x0));
            // Pushed outwards on the side where it was born, not across the source.
            EXPECT_GT(p.pos.x * x0, 0);
            EXPECT_EQ(p.pos.y, 0);
        }
    }
}

// Position comes from a radius and an angle in degrees. The radius shrinks by 80 / 2 = 40 a
// second, or 10 a step, and the angle grows by 90 * 0.25 = 22.5. After four steps that is 60 units
// at 90 degrees, so (0, 60); after six, 40 units at 135 degrees.
TEST(Emitter, RadiusModeGoesFromMaxToMinRadius) {
    ParticleConfig c = steady(4);
    c.emitterType = ParticleConfig::EmitterType::Radius;
    c.maxRadius = 100;
    c.minRadius = 20;
    c.rotatePerSecond = 90;
    c.angle = 0;
    c.particleLifespan = 2;
    Emitter e(c, 1);
    e.update(0.25f);
    e.stop();
    ASSERT_EQ(e.particleCount(), 1u);
    EXPECT_NEAR(e.particles()[0].pos.x, 100, 1e-4);
    EXPECT_NEAR(e.particles()[0].pos.y, 0, 1e-4);
    // Seven steps, because the eighth completes the two-second life and removes the particle.
    for (int n = 1; n <= 7; ++n) {
        e.update(0.25f);
        ASSERT_EQ(e.particleCount(), 1u);
        const Particle& p = e.particles()[0];
        float radius = 100 - 10.0f * n; // 80 units over the 2 s life
        EXPECT_NEAR(p.radius, radius, 1e-4) << n;
        EXPECT_NEAR(p.pos.length(), radius, 1e-3) << n;
        EXPECT_NEAR(p.angle, 22.5f * n, 1e-4) << n;
        if (n == 4) { // a quarter turn
            EXPECT_NEAR(p.pos.x, 0, 1e-3);
            EXPECT_NEAR(p.pos.y, 60, 1e-3);
        }
        if (n == 6) {
            EXPECT_NEAR(p.pos.x, -40 / std::sqrt(2.0f), 1e-3);
            EXPECT_NEAR(p.pos.y, 40 / std::sqrt(2.0f), 1e-3);
        }
    }
    e.update(0.25f); // two seconds: at the min radius, life over
    EXPECT_EQ(e.particleCount(), 0u);
}

TEST(Emitter, ColourSizeAndRotationInterpolate) {
    ParticleConfig c = steady(4);
    c.particleLifespan = 1;
    c.startColor = {1, 0, 0, 1};
    c.finishColor = {0, 0, 1, 0};
    c.startParticleSize = 10;
    c.finishParticleSize = 30;
    c.rotationStart = 0;
    c.rotationEnd = 90;
    Emitter e(c, 1);
    e.update(0.25f);
    e.stop();
    // Half of the one-second life, so each value must lie midway: size 10 + 20 / 2 = 20, rotation
    // 45, and each colour channel between its two ends.
    run(e, 0.25f, 2);
    const Particle& p = e.particles()[0];
    EXPECT_EQ(p.color, (Color4F{0.5f, 0, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(p.size, 20);
    EXPECT_FLOAT_EQ(p.rotation, 45);

    // A marker, not a size: the particle keeps the size it was born with instead of heading for
    // this number.
    c.finishParticleSize = ParticleConfig::kSizeSameAsStart;
    Emitter same(c, 1);
    same.update(0.25f);
    run(same, 0.25f, 2);
    EXPECT_FLOAT_EQ(same.particles()[0].size, 10);
}

// The ranges are chosen to overshoot. Red 0.9 ± 0.5 passes 1, green 0.1 ± 0.5 and size 2 ± 10 pass
// 0, so these must be clamped. Blue 0.5 ± 0.1 fits and tests the variance itself.
TEST(Emitter, VariancesStayInRange) {
    ParticleConfig c = steady(200);
    c.startColor = {0.9f, 0.1f, 0.5f, 1};
    c.startColorVariance = {0.5f, 0.5f, 0.1f, 0.5f};
    c.startParticleSize = 2;
    c.startParticleSizeVariance = 10;
    c.sourcePositionVariance = {5, 3};
    c.angleVariance = 180;
    Emitter e(c, 3);
    // One big step bears all 200 particles, and since none has moved yet their positions show the
    // source variance alone.
    e.update(1);
    ASSERT_EQ(e.particleCount(), 200u);
    bool variedColour = false;
    for (const Particle& p : e.particles()) {
        for (float ch : {p.color.r, p.color.g, p.color.b, p.color.a}) {
            EXPECT_GE(ch, 0);
            EXPECT_LE(ch, 1);
        }
        // The small extra allows for float rounding at the edge of the range.
        EXPECT_NEAR(p.color.b, 0.5f, 0.1f + 1e-6f);
        EXPECT_GE(p.size, 0);
        EXPECT_LE(std::fabs(p.pos.x), 5);
        EXPECT_LE(std::fabs(p.pos.y), 3);
        variedColour |= p.color.r != e.particles()[0].color.r;
    }
    // Guards against variances that are ignored, which would pass every range check above.
    EXPECT_TRUE(variedColour);
}

TEST(Emitter, PositionTypes) {
    ParticleConfig c = steady(8);
    Emitter e(c, 1);
    e.setSourcePosition({10, 20});
    e.update(0.125f);
    ASSERT_EQ(e.particleCount(), 1u);
    EXPECT_EQ(e.particles()[0].startPos, Vec2(10, 20));

    e.setSourcePosition({110, 70}); // the emitter moved by (100, 50)
    e.update(0.125f);
    ASSERT_EQ(e.particleCount(), 2u);
    // These references point into the emitter's own list. They stay good because nothing below
    // calls update().
    const Particle& older = e.particles()[0];
    const Particle& newer = e.particles()[1];
    EXPECT_EQ(newer.startPos, Vec2(110, 70));
    for (auto type : {Emitter::PositionType::Free, Emitter::PositionType::Relative}) {
        e.setPositionType(type);
        // The draw position is pos shifted by startPos minus the current source: (10, 20) - (110,
        // 70) = (-100, -50). The newer particle started at the current source, so its shift is
        // zero.
        EXPECT_EQ(e.drawPosition(older), older.pos - Vec2(100, 50)); // left behind
        EXPECT_EQ(e.drawPosition(newer), newer.pos);
    }
    e.setPositionType(Emitter::PositionType::Grouped);
    EXPECT_EQ(e.drawPosition(older), older.pos); // travels with the emitter
}

TEST(Emitter, IgnoresBadTimeSteps) {
    Emitter e(steady(8), 1);
    for (float dt :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        e.update(dt);
    EXPECT_EQ(e.particleCount(), 0u);
    EXPECT_EQ(e.elapsed(), 0);
    // One good step, worth 8 * 0.125 = 1 birth, shows that the bad ones left nothing behind. A NaN
    // or infinity in the carried remainder would spoil every later count.
    e.update(0.125f);
    EXPECT_EQ(e.particleCount(), 1u);
}

// A rate of 1e30 asks for far more births than could be worked through one by one. Each case needs
// a different bound: particles with no life, a pool with no room, and a pool size that is itself
// cut down to a limit.
TEST(Emitter, DegenerateConfigsDoNotHang) {
    ParticleConfig bornDead = steady(1e30f);
    bornDead.particleLifespan = -1;
    Emitter a(bornDead, 1);
    a.update(1);
    EXPECT_EQ(a.particleCount(), 0u);

    ParticleConfig empty = steady(1e30f);
    empty.maxParticles = 0;
    Emitter b(empty, 1);
    b.update(1);
    EXPECT_EQ(b.particleCount(), 0u);

    ParticleConfig huge = steady(1e30f);
    huge.maxParticles = 1 << 30; // clamped to the limit
    Emitter d(huge, 1);
    d.update(1);
    EXPECT_EQ(d.particleCount(), static_cast<size_t>(ParticleConfig::kMaxParticlesLimit));
}

TEST(Emitter, ParticleSizesStayWithinWhatAScreenShows) {
    // Built in code, so the emitter has to clamp what no reader saw.
    struct Case {
        const char* what;
        float start, startVariance, finish, finishVariance, life;
    };
    const float big = std::numeric_limits<float>::max();
    // Values near the largest float, so that adding a variance, taking start from finish or
    // dividing by a short life would overflow without clamping. The last row heads below zero,
    // where the size must stop.
    const Case cases[] = {
        {"huge start", 3e38f, 0, ParticleConfig::kSizeSameAsStart, 0, 100},
        {"huge variance", 10, big, ParticleConfig::kSizeSameAsStart, 0, 100},
        {"growing fast in a short life", 1, 0, big, big, 1e-3f},
        {"shrinking past nothing", big, 0, -big, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleConfig config = steady(1e5f); // ten births a step
        config.startParticleSize = c.start;
        config.startParticleSizeVariance = c.startVariance;
        config.finishParticleSize = c.finish;
        config.finishParticleSizeVariance = c.finishVariance;
        config.particleLifespan = c.life;
        Emitter e(config, 7);
        // The emitter's own copy of the configuration is already clamped, before any particle is
        // born.
        EXPECT_LE(std::fabs(e.config().startParticleSize), ParticleConfig::kMaxParticleSize);
        size_t seen = 0;
        for (int step = 0; step < 5; ++step) {
            // Five steps come to 0.0005 s, less than the shortest life in the table, so there are
            // particles to look at.
            e.update(1e-4f);
            seen += e.particleCount();
            for (const Particle& p : e.particles()) {
                EXPECT_GE(p.size, 0);
                EXPECT_LE(p.size, ParticleConfig::kMaxParticleSize);
            }
        }
        // The size checks sit in a loop over particles and would pass unseen if none were born.
        EXPECT_GT(seen, 0u);
    }
}

TEST(Emitter, DefaultEmitterReachesSteadyState) {
    Emitter e(ParticleConfig::defaultEmitter(), 5);
    // Three seconds, while no particle has more than one second left to live, so births and deaths
    // have had time to balance. The count may differ by a particle or two, as 1/60 is not exact in
    // a float.
    run(e, 1.0f / 60, 180);
    EXPECT_GE(e.particleCount(), 28u);
    EXPECT_LE(e.particleCount(), 30u);
    for (const Particle& p : e.particles()) {
        EXPECT_TRUE(p.pos.isFinite());
        EXPECT_GT(p.timeToLive, 0);
        EXPECT_LE(p.timeToLive, 1);
    }
}

} // namespace
} // namespace eng
