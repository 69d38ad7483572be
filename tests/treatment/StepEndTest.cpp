// The chains that end a hold: the step end's return, reset, delay and
// advance; the release's return; placing an item; the tap-off; the step
// sparkle; the hint hand's tap hint.
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "tests/treatment/ProbeScene.h"
#include "treatment/StepEnd.h"

using eng::Sprite;
using eng::Vec2;
using probe::Probe;
using probe::runTo;
using probe::timesOf;

namespace {

constexpr double kHalfFrame = 0.5 / 60;

struct ChainCase {
    const char* name;
    treatment::ReturnMotion motion;
    // Seconds from the call to the tool's arrival; it follows from the motion chosen.
    double returnTime;
    const char* sound; // played at the start, or null
};

void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

class StepEndReturn : public ::testing::TestWithParam<ChainCase> {};

// Two callbacks mark the chain: reset runs when the tool is home, advance 0.3 s later. With a
// return of 0.3 s that makes about t0 + 0.3 and t0 + 0.6.
TEST_P(StepEndReturn, ResetsOnArrivalAndAdvancesAfterTheDelay) {
    const ChainCase& c = GetParam();
    Probe probe;
    auto& game = probe.game();
    runTo(game, 2.0); // after the first page's entry sound
    Sprite* tool = probe.layer->frame.tray.tool(2);
    tool->setPosition(300, 700);
    const Vec2 home{300, 120};
    // Negative until called, which lets the test below tell that advance has not yet run when
    // reset has.
    double resetAt = -1, advancedAt = -1;
    const size_t mark = game.mark();
    const double t0 = game.now();
    treatment::returnAtStepEnd(
        tool, c.motion, home, [&] { resetAt = probe::frameTime(game); },
        [&] { advancedAt = probe::frameTime(game); });
    runTo(game, t0 + c.returnTime + kHalfFrame);
    EXPECT_EQ(tool->getPosition(), home);
    EXPECT_NEAR(resetAt - t0, c.returnTime, 2 * kHalfFrame);
    // The step must not move on while the tool has only just landed; the pause comes after the
    // reset.
    EXPECT_LT(advancedAt, 0);
    runTo(game, t0 + c.returnTime + 0.3 + 2 * kHalfFrame);
    // Measured from the reset and not from t0, so a late arrival cannot hide a wrong delay.
    EXPECT_NEAR(advancedAt - resetAt, 0.3, 2 * kHalfFrame);
    if (c.sound) {
        std::vector<double> played = timesOf(game, "effect", std::string("play ") + c.sound, mark);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_NEAR(played[0], t0, 2 * kHalfFrame);
    } else {
        // The silent motion may not play any effect at all during the chain, whatever its name.
        EXPECT_EQ(game.count("effect", "play", mark), 0u);
    }
}

// PanelExit is the quicker motion at 0.3 s. The two exponential cases both take 0.5 s and differ
// in whether a sound goes with them.
INSTANTIATE_TEST_SUITE_P(
    Chains, StepEndReturn,
    ::testing::Values(ChainCase{"panelExit", treatment::ReturnMotion::PanelExit, 0.3, "Panel Exit.mp3"},
                      ChainCase{"exponentialIn", treatment::ReturnMotion::ExponentialIn, 0.5, nullptr},
                      ChainCase{"withSound", treatment::ReturnMotion::ExponentialInWithSound, 0.5,
                                "Tool Entry & Exit 1.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Chains, ReleaseReturnsThenResets) {
    Probe probe;
    auto& game = probe.game();
    game.frames(1);
    Sprite* tool = probe.layer->frame.tray.tool(1);
    tool->setPosition(400, 600);
    bool reset = false;
    const double t0 = game.now();
    // A release has no advance callback: the tool goes home and resets, but the step stays where
    // it is.
    treatment::returnAtRelease(tool, treatment::ReturnMotion::PanelExit, {100, 120}, [&] { reset = true; });
    // Just short of the 0.3 s return, so a reset made at the start of the move would be caught.
    runTo(game, t0 + 0.25);
    EXPECT_FALSE(reset);
    runTo(game, t0 + 0.3 + kHalfFrame);
    EXPECT_TRUE(reset);
    EXPECT_EQ(tool->getPosition(), Vec2(100, 120));
}

struct PlaceCase {
    const char* name;
    bool warmUp; // run to 2 s first (else one frame)
    int tool;
    Vec2 start;
    Vec2 rest;
    // Empty braces leave the default times and scales in force.
    treatment::PlaceParams params;
    double movedBy;                  // at rest by then
    double swollenBy;                // swollen to 1.1 by then
    double settledAt;                // back at 1.0 and settled
    std::optional<double> arrivedAt; // the arrival call, when given one
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class Placing : public ::testing::TestWithParam<PlaceCase> {};

// Follows one item through three stages: move to the resting point, swell to 1.1, shrink back to
// 1.0. The settled callback comes at the end of the last stage and the optional arrival callback
// at the end of the first.
TEST_P(Placing, MovesSwellsAndSettles) {
    const PlaceCase& c = GetParam();
    Probe probe;
    auto& game = probe.game();
    if (c.warmUp)
        runTo(game, 2.0);
    else
        game.frames(1);
    Sprite* item = probe.layer->frame.tray.tool(c.tool);
    item->setPosition(c.start);
    double arrivedAt = -1, settledAt = -1;
    const double t0 = game.now();
    // The case without an arrival time leaves the argument out, so the default of placeItem is
    // exercised as well.
    if (c.arrivedAt)
        treatment::placeItem(
            item, c.rest, [&] { settledAt = probe::frameTime(game); }, c.params,
            [&] { arrivedAt = probe::frameTime(game); });
    else
        treatment::placeItem(
            item, c.rest, [&] { settledAt = probe::frameTime(game); }, c.params);
    runTo(game, t0 + c.movedBy + kHalfFrame);
    EXPECT_EQ(item->getPosition(), c.rest);
    // When both times are the same the clock is already past the swell, and only a later time
    // needs another run.
    if (c.swollenBy > c.movedBy) runTo(game, t0 + c.swollenBy + kHalfFrame);
    EXPECT_NEAR(item->getScale(), 1.1f, 0.01);
    runTo(game, t0 + c.settledAt + 2 * kHalfFrame);
    if (c.arrivedAt) {
        EXPECT_NEAR(arrivedAt - t0, *c.arrivedAt, 2 * kHalfFrame);
    }
    EXPECT_NEAR(settledAt - t0, c.settledAt, 2 * kHalfFrame);
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);
}

// The default case rests at 0.2 s, is swollen at 0.3 and settles at 0.4. With its own times the
// second adds up as 0.2 + 0.3 = 0.5 for the swell and 0.5 + 0.3 = 0.8 for the end, though its
// arrival call already comes at 0.2.
INSTANTIATE_TEST_SUITE_P(
    Chains, Placing,
    ::testing::Values(
        PlaceCase{"settlesAfterTheSquash", false, 3, {200, 300}, {317, 575}, {}, 0.2, 0.3, 0.4, std::nullopt},
        PlaceCase{"withItsOwnTimesCallsOnArrival",
                  true,
                  4,
                  {300, 300},
                  {475, 890},
                  {0.2, 1.1f, 0.3, 1.0f, 0.3},
                  0.5,
                  0.5,
                  0.8,
                  0.2}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the default parameters: up by 20 in 0.1 s, then down and out of sight by 0.8 s, where the
// first call comes. The second follows 0.3 s later, at 1.1, and input stays locked until 1.5.
TEST(Chains, TapOffDropsTheItemAndCallsBackTwice) {
    Probe probe;
    auto& game = probe.game();
    runTo(game, 2.0);
    treatment::TreatmentFrame& frame = probe.layer->frame;
    Sprite* item = frame.tray.tool(4);
    item->setPosition(317, 575);
    item->setOpacity(255);
    item->setTag(treatment::kTapOffTag);
    double firstAt = -1, secondAt = -1;
    const size_t mark = game.mark();
    const double t0 = game.now();
    treatment::tapOff(
        item, frame.background(), [&] { firstAt = probe::frameTime(game); },
        [&] { secondAt = probe::frameTime(game); });
    // Tag, opacity, lock and sound all change inside the call, before any frame runs, so a second
    // tap in the same frame already finds the item cleared.
    EXPECT_EQ(item->getTag(), 0);
    EXPECT_EQ(item->getOpacity(), treatment::kIdleOpacity);
    EXPECT_TRUE(frame.inputLocked());
    EXPECT_EQ(game.count("effect", "play StampSound.mp3", mark), 1u);
    runTo(game, t0 + 0.1 + kHalfFrame);
    EXPECT_NEAR(item->getPositionY(), 595, 0.01);
    runTo(game, t0 + 0.8 + 2 * kHalfFrame);
    // The item ends 600 below its starting y of 575, under the lower edge of the screen, and is
    // hidden there.
    EXPECT_EQ(item->getPosition(), Vec2(317, -25));
    EXPECT_FALSE(item->isVisible());
    EXPECT_NEAR(firstAt - t0, 0.8, 2 * kHalfFrame);
    runTo(game, t0 + 1.1 + 2 * kHalfFrame);
    EXPECT_NEAR(secondAt - firstAt, 0.3, 2 * kHalfFrame);
    // The lock has to outlast both callbacks, so that the player cannot act while the chain is
    // still running.
    EXPECT_TRUE(frame.inputLocked());
    runTo(game, t0 + 1.5 + 2 * kHalfFrame);
    EXPECT_FALSE(frame.inputLocked());
}

TEST(Chains, SparkleMovesRestartsAndSounds) {
    Probe probe;
    auto& game = probe.game();
    game.frames(1);
    // The last two numbers are the local and the global z order. The system is created stopped, so
    // nothing shows until it is restarted.
    eng::ParticleSystem* p = treatment::addStoppedParticle("ToolCompleteParticle.plist", {320, 550},
                                                           probe.layer->frame.content(), 30, 1);
    EXPECT_FALSE(p->isActive());
    EXPECT_FLOAT_EQ(p->getGlobalZOrder(), 1);
    EXPECT_EQ(p->getLocalZOrder(), 30);
    // A baseline, because creating the stopped system may itself have counted as a reset.
    const int resets = p->resetCount();
    const size_t mark = game.mark();
    treatment::sparkleAt(p, {320, 590});
    EXPECT_EQ(p->getPosition(), Vec2(320, 590));
    EXPECT_EQ(p->resetCount(), resets + 1);
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 1u);
}

// The hand is placed at once but kept hidden for 0.7 s; the callback comes when it appears. It
// then swaps between two pictures about once a second, so the looks at 1.75 and 2.75 s fall on
// different ones.
TEST(Chains, TapHintShowsAfterItsDelayAndTapsUntilStopped) {
    Probe probe;
    auto& game = probe.game();
    game.frames(1);
    treatment::HintHand& hand = probe.layer->frame.hintHand;
    bool called = false;
    const double t0 = game.now();
    hand.tapHint({336, 563}, [&] { called = true; });
    EXPECT_EQ(hand.sprite()->getPosition(), Vec2(336, 563));
    runTo(game, t0 + 0.65);
    EXPECT_FALSE(hand.sprite()->isVisible());
    EXPECT_FALSE(called);
    runTo(game, t0 + 0.7 + 2 * kHalfFrame);
    EXPECT_TRUE(hand.sprite()->isVisible());
    EXPECT_TRUE(called);
    EXPECT_EQ(hand.sprite()->pictureName(), "head_click1.png");
    runTo(game, t0 + 1.75);
    EXPECT_EQ(hand.sprite()->pictureName(), "head_click2.png");
    runTo(game, t0 + 2.75);
    EXPECT_EQ(hand.sprite()->pictureName(), "head_click1.png");
    // Stopping works within the call: the hand is hidden and its endless tapping removed, or it
    // would go on swapping pictures unseen.
    hand.stop();
    EXPECT_FALSE(hand.sprite()->isVisible());
    EXPECT_EQ(hand.sprite()->getNumberOfRunningActions(), 0u);
}

} // namespace
