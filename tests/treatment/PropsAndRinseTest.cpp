// Props that slide in and out in pairs and pulse while due, the fall-away
// tap-off, fractional fades and the rinse of a mask.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/treatment/ProbeScene.h"
#include "treatment/Props.h"
#include "treatment/StepEnd.h"
#include "treatment/TouchRules.h"

using eng::Sprite;
using eng::Vec2;
using probe::Probe;
using probe::runTo;
using probe::timesOf;

namespace {

// Half of a 1/60 s frame. Callbacks can only land on a frame, so the time checks allow two halves,
// one whole frame, on either side.
constexpr double kHalfFrame = 0.5 / 60;

struct SlideCase {
    const char* name;
    double delay;
    // No value means the prop stays still after arriving; a value is the number of pulse rounds
    // handed to slideIn.
    std::optional<unsigned> pulse;
    int endOpacity;
};

class PropSlideIn : public ::testing::TestWithParam<SlideCase> {};

// The clock first runs to 2.0 s so that the tray's own Panel Entry sound and slide are over. The
// log mark taken after that leaves only sounds played by slideIn to be counted.
TEST_P(PropSlideIn, ArrivesSoundsFadesThenCallsAndPulses) {
    const SlideCase& c = GetParam();
    Probe probe;
    auto& game = probe.game();
    runTo(game, 2.0);
    Sprite* prop = probe.layer->frame.tray.tool(3);
    prop->setPosition(-680, 220);
    prop->setOpacity(150);
    // Stays at -1 unless the callback runs, which puts it well before t0 and fails the arrival
    // check.
    double arrivedAt = -1;
    const size_t mark = game.mark();
    const double t0 = game.now();
    treatment::slideIn(
        prop, {120, 220}, c.endOpacity, c.delay, [&] { arrivedAt = probe::frameTime(game); }, c.pulse);
    // The slide itself takes 0.5 s after the delay: with a delay of 0.5 the prop is due at t0 +
    // 1.0, plus one frame of slack.
    runTo(game, t0 + c.delay + 0.5 + 2 * kHalfFrame);
    const std::vector<double> sounds = timesOf(game, "effect", "play Panel Entry.mp3", mark);
    ASSERT_EQ(sounds.size(), 1u);
    // The sound belongs to the start of the slide, after the delay, and not to the arrival half a
    // second later.
    EXPECT_NEAR(sounds[0] - t0, c.delay, 2 * kHalfFrame);
    EXPECT_NEAR(prop->getPositionX(), 120, 0.01);
    EXPECT_EQ(prop->getOpacity(), c.endOpacity);
    EXPECT_NEAR(arrivedAt - t0, c.delay + 0.5, 2 * kHalfFrame);
    // The pulse: down to 0.9 in 0.5 s, back to 1.0 in 0.5 s, round after round.
    runTo(game, t0 + c.delay + 1.0);
    if (c.pulse) {
        // The pulse begins on arrival at delay + 0.5, so delay + 1.0 is its first low point, + 1.5
        // its first return to full size and + 2.0 the low point of round two.
        EXPECT_NEAR(prop->getScale(), 0.9f, 0.01);
        runTo(game, t0 + c.delay + 1.5);
        EXPECT_NEAR(prop->getScale(), 1.0f, 0.01);
        runTo(game, t0 + c.delay + 2.0);
        EXPECT_NEAR(prop->getScale(), 0.9f, 0.01);
        EXPECT_GT(prop->getNumberOfRunningActions(), 0u);
    } else {
        // Exact equality is possible here because without a pulse nothing has touched the scale.
        EXPECT_FLOAT_EQ(prop->getScale(), 1.0f);
        EXPECT_EQ(prop->getNumberOfRunningActions(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Slides, PropSlideIn,
                         ::testing::Values(SlideCase{"DueWithPulse", 0.5, treatment::kEndlessRounds, 255},
                                           SlideCase{"WaitingAtOnce", 0, std::nullopt, 150}),
                         [](const ::testing::TestParamInfo<SlideCase>& info) { return info.param.name; });

// slideOut takes no opacity of its own: the prop starts at 255 and must end at 150, the waiting
// value, after a 0.3 s slide.
TEST(PropSlides, SlideOutSoundsAndLeavesTheWaitingOpacity) {
    Probe probe;
    auto& game = probe.game();
    runTo(game, 2.0);
    Sprite* prop = probe.layer->frame.tray.tool(3);
    prop->setPosition(385, 395);
    prop->setOpacity(255);
    const size_t mark = game.mark();
    const double t0 = game.now();
    treatment::slideOut(prop, {1185, 395});
    runTo(game, t0 + 0.3 + 2 * kHalfFrame);
    EXPECT_EQ(timesOf(game, "effect", "play Panel Exit.mp3", mark).size(), 1u);
    EXPECT_EQ(prop->getPosition(), Vec2(1185, 395));
    EXPECT_EQ(prop->getOpacity(), 150);
}

// One round lasts 1.0 s, half down and half up. Two rounds therefore end at t0 + 2.0, while
// leaving out the count gives a pulse without an end.
TEST(PropSlides, APulseForeverOrForRounds) {
    Probe probe;
    auto& game = probe.game();
    runTo(game, 2.0);
    Sprite* forever = probe.layer->frame.tray.tool(3);
    Sprite* twice = probe.layer->frame.tray.tool(4);
    const double t0 = game.now();
    treatment::startPropPulse(forever);
    treatment::startPropPulse(twice, 2u);
    runTo(game, t0 + 0.5 + kHalfFrame);
    EXPECT_NEAR(forever->getScale(), 0.9f, 0.01);
    EXPECT_NEAR(twice->getScale(), 0.9f, 0.01);
    runTo(game, t0 + 2.0 + 2 * kHalfFrame);
    // A finished pulse must remove its action and leave the scale at exactly 1.0, or the prop
    // would stay slightly shrunken.
    EXPECT_EQ(twice->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(twice->getScale(), 1.0f);
    // Ten full rounds and a half put the endless pulse at a low point again.
    runTo(game, t0 + 10.5 + kHalfFrame);
    EXPECT_NEAR(forever->getScale(), 0.9f, 0.01);
}

// Covers the optional parts of a tap-off switched off together: no lift, no opacity change and an
// empty second callback, which the chain must get past without calling it.
TEST(Chains, ATapOffWithoutLiftOrSecondCallKeepsTheOpacity) {
    Probe probe;
    auto& game = probe.game();
    runTo(game, 2.0);
    treatment::TreatmentFrame& frame = probe.layer->frame;
    Sprite* item = frame.tray.tool(4);
    item->setPosition(475, 890);
    item->setOpacity(255);
    item->setTag(treatment::kDoneTag);
    treatment::TapOffParams params;
    // The lock is longer than the 0.5 s drop, so input must stay locked after the item has gone;
    // it is checked free at 1.0 s.
    params.lock = 1.0;
    params.sound = "Tap.mp3";
    params.opacity = std::nullopt;
    params.lift = 0;
    params.liftTime = 0;
    params.drop = 300;
    params.dropTime = 0.5;
    double firstAt = -1;
    const size_t mark = game.mark();
    const double t0 = game.now();
    treatment::tapOff(
        item, frame.background(), [&] { firstAt = probe::frameTime(game); }, {}, params);
    // Read before another frame runs: the tag is cleared and the sound played inside the call
    // itself, not by a later action.
    EXPECT_EQ(item->getTag(), 0);
    EXPECT_EQ(item->getOpacity(), 255);
    EXPECT_EQ(game.count("effect", "play Tap.mp3", mark), 1u);
    // Straight down, never above its resting point.
    runTo(game, t0 + 0.1);
    EXPECT_LT(item->getPositionY(), 890);
    runTo(game, t0 + 0.5 + 2 * kHalfFrame);
    // With no lift the item ends exactly one drop below its start: 890 - 300 = 590.
    EXPECT_EQ(item->getPosition(), Vec2(475, 590));
    EXPECT_FALSE(item->isVisible());
    EXPECT_NEAR(firstAt - t0, 0.5, 2 * kHalfFrame);
    EXPECT_EQ(item->getNumberOfRunningActions(), 0u);
    runTo(game, t0 + 1.0 + 2 * kHalfFrame);
    EXPECT_FALSE(frame.inputLocked());
}

// The result is cut to a whole number on each call, so 3.5 costs 4 levels every time from a whole
// start: 255 - 3.5 = 251.5 gives 251, then 247.5 gives 247. Below zero, as in 3 - 3.5, it stops at
// 0 and does not wrap.
TEST(FractionalFade, TruncatesTowardZeroAndStopsAtZero) {
    Probe probe;
    Sprite* layer = probe.layer->frame.tray.tool(1);
    struct Case {
        int from;
        double by;
        int to;
    };
    for (const Case& c : {Case{255, 3.5, 251}, Case{251, 3.5, 247}, Case{4, 3.5, 0}, Case{3, 3.5, 0},
                          Case{0, 3.5, 0}, Case{100, 0.5, 99}, Case{10, 20, 0}}) {
        layer->setOpacity(c.from);
        EXPECT_EQ(treatment::lowerOpacity(layer, c.by), c.to) << c.from << " - " << c.by;
        EXPECT_EQ(layer->getOpacity(), c.to);
    }
}

TEST(MaskRinse, WetsOpenDropsAndFadesTheLayersPerCountedDrop) {
    Probe probe;
    auto& game = probe.game();
    game.frames(1);
    treatment::TreatmentFrame& frame = probe.layer->frame;
    const std::vector<Sprite*>& drops = frame.cells.dropCells();
    // The test indexes up to drop 3, so fewer than four cells must stop it here.
    ASSERT_GE(drops.size(), 4u);
    Sprite* dirt = frame.tray.tool(1);
    Sprite* mask = frame.tray.tool(2);
    dirt->setOpacity(255);
    mask->setOpacity(10);
    // Drop 1: open and dry (counts at once); drop 2: open at 30 (gains 5);
    // drop 3: already done (skipped).
    drops[1]->setTag(0);
    drops[1]->setOpacity(0);
    drops[2]->setTag(0);
    drops[2]->setOpacity(30);
    drops[3]->setTag(treatment::kDoneTag);
    drops[3]->setOpacity(40);
    eng::Rect all{-10000, -10000, 20000, 20000};
    std::vector<int> finished;
    auto rinse = [&] {
        // The null entry in the layer list must be skipped, not dereferenced.
        treatment::maskRinseRule(drops, all, 5, 3.5, {dirt, mask, nullptr},
                                 [&](int i) { finished.push_back(i); });
    };
    // Closes the remaining drops so that only 1 and 2 are prepared to react. Drop 0 is not closed
    // here, and the expected list would also catch it being reported.
    for (size_t i = 4; i < drops.size(); ++i)
        drops[i]->setTag(treatment::kDoneTag);
    rinse();
    EXPECT_EQ(finished, std::vector<int>{1});
    EXPECT_EQ(drops[1]->getOpacity(), 255);
    EXPECT_EQ(drops[1]->getTag(), treatment::kDoneTag);
    EXPECT_EQ(drops[2]->getOpacity(), 35);
    EXPECT_EQ(drops[3]->getOpacity(), 40);
    // Only drop 1 counted, so each layer fades once: 255 to 251 and 10 to 6. Had the gain on drop
    // 2 counted too, the dirt would be at 247.
    EXPECT_EQ(dirt->getOpacity(), 251);
    EXPECT_EQ(mask->getOpacity(), 6);
    // Drop 2 keeps gaining while at 21 or more; a box that misses does nothing.
    rinse();
    EXPECT_EQ(drops[2]->getOpacity(), 40);
    // The empty callback is enough because no drop can finish under a box that misses them all.
    treatment::maskRinseRule(drops, eng::Rect{90000, 90000, 1, 1}, 5, 3.5, {dirt}, {});
    EXPECT_EQ(drops[2]->getOpacity(), 40);
    // Still 251 after the second rinse as well: drop 2 gained but did not finish, so no layer
    // faded.
    EXPECT_EQ(dirt->getOpacity(), 251);
}

} // namespace
