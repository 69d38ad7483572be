// The wait clock: pop-in, one degree per tick, the close on the 181st tick
// (9.55 s after the open) with the hand at 180, the close's lock, sound and
// shrink, the dimmer's removal, and a second open replacing the first.
#include <gtest/gtest.h>

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "tests/treatment/ProbeScene.h"

using probe::Probe;
using probe::runTo;
using probe::timesOf;

namespace {

constexpr double kHalfFrame = 0.5 / 60;

struct ClockRig {
    explicit ClockRig(probe::ProbeSetup setup = probe::defaultSetup()) : probe(setup) {
        // Past the start lock, so every lock seen comes from the clock.
        runTo(game(), 2.0);
    }
    testsupport::GameHarness& game() { return probe.game(); }
    treatment::WaitClock& clock() { return probe.layer->frame.clock; }
    // Opens the clock with a tick that counts and records the close.
    double open() {
        const double t = game().now();
        clock().open([this] {
            ++ticks;
            if (clock().tick()) closedAt = probe::frameTime(game());
        });
        return t;
    }
    Probe probe;
    int ticks = 0;
    double closedAt = -1;
};

TEST(WaitClock, ClosesOnTheTickAfterTheHandReaches180) {
    ClockRig rig;
    auto& game = rig.game();
    const size_t mark = game.mark();
    const double t0 = rig.open();
    treatment::WaitClock& clock = rig.clock();
    ASSERT_NE(clock.layer(), nullptr);
    EXPECT_TRUE(clock.isOpen());
    EXPECT_FLOAT_EQ(clock.layer()->getScale(), 0);
    EXPECT_EQ(clock.hand()->getAnchorPoint(), eng::Vec2(0.1f, 0.1f));
    EXPECT_EQ(clock.dimmer()->getLocalZOrder(), 100);
    EXPECT_EQ(clock.layer()->getLocalZOrder(), 100);

    runTo(game, t0 + 0.5 + kHalfFrame);
    EXPECT_FLOAT_EQ(clock.layer()->getScale(), 1);
    std::vector<double> sound = timesOf(game, "effect", "play clock timer.mp3 loop=1", mark);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_NEAR(sound[0] - t0, 0.5, 2 * kHalfFrame);

    runTo(game, t0 + 0.5 + 0.05 * 90 + kHalfFrame);
    EXPECT_EQ(rig.ticks, 90);
    EXPECT_FLOAT_EQ(clock.hand()->getRotation(), 90);

    runTo(game, t0 + 9.5 + kHalfFrame);
    EXPECT_EQ(rig.ticks, 180);
    EXPECT_FLOAT_EQ(clock.hand()->getRotation(), 180);
    EXPECT_TRUE(clock.isOpen());
    EXPECT_LT(rig.closedAt, 0);

    runTo(game, t0 + 9.55 + kHalfFrame);
    EXPECT_EQ(rig.ticks, 181);
    EXPECT_NEAR(rig.closedAt - t0, 9.55, 2 * kHalfFrame);
    EXPECT_FALSE(clock.isOpen());
    EXPECT_FLOAT_EQ(clock.hand()->getRotation(), 180);
    EXPECT_EQ(clock.ticks(), 180);
    EXPECT_EQ(game.count("effect", "stop id=" + std::to_string(clock.soundId()), mark), 1u);
    EXPECT_EQ(game.count("effect", "play pop up Window close.mp3", mark), 1u);
    EXPECT_TRUE(rig.probe.layer->frame.inputLocked());

    // No further ticks; the dimmer goes after 0.3 s, the layer stays at 0.
    runTo(game, t0 + 9.55 + 0.3 + 3 * kHalfFrame);
    EXPECT_EQ(clock.dimmer(), nullptr);
    EXPECT_FLOAT_EQ(clock.layer()->getScale(), 0);
    EXPECT_EQ(clock.layer()->getParent(), rig.probe.layer);
    runTo(game, t0 + 9.55 + 0.69);
    EXPECT_TRUE(rig.probe.layer->frame.inputLocked());
    runTo(game, t0 + 9.55 + 0.7 + 3 * kHalfFrame);
    EXPECT_FALSE(rig.probe.layer->frame.inputLocked());
    EXPECT_EQ(rig.ticks, 181);
}

TEST(WaitClock, ASecondOpenRemovesTheFirstShrunkenClock) {
    ClockRig rig;
    auto& game = rig.game();
    const double t0 = rig.open();
    runTo(game, t0 + 10.5);
    eng::Layer* first = rig.clock().layer();
    ASSERT_EQ(first->getParent(), rig.probe.layer);
    const size_t before = rig.probe.layer->getChildrenCount();
    rig.open();
    EXPECT_NE(rig.clock().layer(), first);
    // The old layer went, a new dimmer and layer came.
    EXPECT_EQ(rig.probe.layer->getChildrenCount(), before + 1);
    EXPECT_EQ(rig.clock().ticks(), 0);
    EXPECT_FLOAT_EQ(rig.clock().hand()->getRotation(), 0);
}

TEST(WaitClock, AClockThatCountsItsClosingTickTurnsOnceMore) {
    probe::ProbeSetup setup = probe::defaultSetup();
    setup.params.clock.countClosingTick = true;
    ClockRig rig(setup);
    const double t0 = rig.open();
    runTo(rig.game(), t0 + 10);
    EXPECT_FALSE(rig.clock().isOpen());
    EXPECT_FLOAT_EQ(rig.clock().hand()->getRotation(), 181);
    EXPECT_EQ(rig.ticks, 181);
}

} // namespace
