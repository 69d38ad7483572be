// The progress cells: build order and placement, the foam-present flag, the
// bubble pulse (one cell per block, again while the flag holds) and the
// drop run (only done, idle drops slide; its timer).
#include <algorithm>
#include <set>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/action/Actions.h"
#include "engine/scene/Sprite.h"
#include "tests/treatment/ProbeScene.h"

using eng::Sprite;
using eng::Vec2;
using probe::Probe;
using probe::runTo;

namespace {

// Half a frame at 60 frames per second. Added to a target time, it lets the frame due at that time
// run before the check; doubled, it is a tolerance of one frame.
constexpr double kHalfFrame = 0.5 / 60;

TEST(Cells, AreBuiltInPairsAndPlacedOnTheirPoints) {
    Probe probe;
    const treatment::ProgressCells& cells = probe.layer->frame.cells;
    ASSERT_EQ(cells.count(), 10);
    // Foam 0, drop 0, foam 1, drop 1, ... in the content layer's order.
    const auto& children = probe.layer->frame.content()->getChildren();
    // Everything below is counted from foam 0, wherever it stands among the children: cell 3, for
    // example, has its foam 6 places on and its drop 7.
    auto first = std::find(children.begin(), children.end(), cells.foam(0));
    ASSERT_NE(first, children.end());
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(*(first + 2 * i), cells.foam(i));
        EXPECT_EQ(*(first + 2 * i + 1), cells.drop(i));
        EXPECT_EQ(cells.foam(i)->getOpacity(), 0);
        EXPECT_EQ(cells.drop(i)->getOpacity(), 0);
        EXPECT_FLOAT_EQ(cells.drop(i)->getScale(), 0.5f);
        EXPECT_EQ(cells.foam(i)->pictureName(), "ManicureShopFurm.png");
        EXPECT_EQ(cells.drop(i)->pictureName(), "WaterDropHair.png");
        // cellPoints counts from 0 and the cells from 1, so cell 1 stands on cellPoints[0]. Cell 0
        // has no point and stays at the origin, although count() leaves it out and it has sprites.
        if (i > 0) {
            EXPECT_EQ(cells.foam(i)->getPosition(),
                      probe.layer->setup_.cellPoints[static_cast<size_t>(i) - 1]);
            EXPECT_EQ(cells.drop(i)->getPosition(), cells.foam(i)->getPosition());
        }
    }
    EXPECT_EQ(cells.foam(0)->getPosition(), Vec2(0, 0));
    EXPECT_FALSE(cells.foamPresent());
}

TEST(Cells, BubblePulseNeedsTheFoamFlag) {
    Probe probe;
    treatment::ProgressCells& cells = probe.layer->frame.cells;
    int passes = 0;
    cells.bubblePulse(probe.layer->frame.params().bubble, [&] { ++passes; });
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(cells.foam(i)->getNumberOfRunningActions(), 0u);
}

TEST(Cells, BubblePulseSwellsOneCellPerBlockAndRunsAgainWhileFoamIsThere) {
    Probe probe;
    auto& game = probe.game();
    treatment::ProgressCells& cells = probe.layer->frame.cells;
    const treatment::BubblePulseParams params = probe.layer->frame.params().bubble; // 2 blocks of 5
    cells.setFoamPresent(true);
    ASSERT_TRUE(cells.foamPresent());
    int passes = 0;
    // The callback hands itself on to start the next pass. It needs a named std::function for
    // that, as a lambda cannot refer to itself through auto, and it must outlive the last pass
    // because it is captured by reference.
    std::function<void()> pulse = [&] {
        ++passes;
        cells.bubblePulse(params, pulse);
    };
    pulse();
    const double start = game.now();
    std::vector<int> running;
    for (int i = 1; i <= 10; ++i)
        if (cells.foam(i)->getNumberOfRunningActions() > 0) running.push_back(i);
    // With 2 blocks of 5, one cell of 1 to 5 and one of 6 to 10 swell. Which ones is left open,
    // and the ascending scan puts the lower block's cell first.
    ASSERT_EQ(running.size(), 2u);
    EXPECT_GE(running[0], 1);
    EXPECT_LE(running[0], 5);
    EXPECT_GE(running[1], 6);
    EXPECT_LE(running[1], 10);

    runTo(game, start + 0.5);
    EXPECT_NEAR(cells.foam(running[0])->getScale(), 1.1f, 0.01);
    runTo(game, start + 1.0 + kHalfFrame);
    // A pass lasts one second and the direct call above counted as the first, so the count is 2
    // after 1 second and 4 after 3.
    EXPECT_EQ(passes, 2);
    runTo(game, start + 3.0 + kHalfFrame);
    EXPECT_EQ(passes, 4);

    // Once the flag is clear, the running pass ends and none follows.
    cells.setFoamPresent(false);
    // The fourth pass, begun at 3 seconds, still ends at 4 and calls back. That makes the count 5,
    // but the fifth call finds the flag clear and starts nothing.
    runTo(game, start + 6.0);
    EXPECT_EQ(passes, 5);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(cells.foam(i)->getNumberOfRunningActions(), 0u);
        EXPECT_FLOAT_EQ(cells.foam(i)->getScale(), 1.0f);
    }
}

// The inputs done and busy stand for the done tag and a running action on the drop; slides is the
// expected outcome.
struct DropCase {
    const char* name;
    bool done;
    bool busy;
    bool slides;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class DropRun : public ::testing::TestWithParam<DropCase> {};

// A drop that slides is 30 below its home after 0.25 s, hidden and back home after 0.5 s, and
// shown again after about 1.1 s. The other cases must leave it in place and visible.
TEST_P(DropRun, SlidesOnlyADoneIdleDrop) {
    const DropCase& c = GetParam();
    Probe probe;
    auto& game = probe.game();
    treatment::ProgressCells& cells = probe.layer->frame.cells;
    treatment::DropRunParams params = probe.layer->frame.params().dropRun;
    params.pickCount = 1; // always drop 1
    Sprite* drop = cells.drop(1);
    const Vec2 home = drop->getPosition();
    if (c.done) drop->setTag(treatment::kDoneTag);
    // The delay moves nothing but outlasts the check at 0.25 s, so the drop counts as busy
    // throughout.
    if (c.busy) drop->runAction(eng::DelayTime::create(5));
    cells.dropRunTick(params);
    const double start = game.now();
    runTo(game, start + 0.25);
    if (!c.slides) {
        EXPECT_EQ(drop->getPosition(), home);
        EXPECT_TRUE(drop->isVisible());
        return;
    }
    EXPECT_NEAR(drop->getPositionY(), home.y - 30, 1);
    runTo(game, start + 0.5 + kHalfFrame);
    EXPECT_FALSE(drop->isVisible());
    EXPECT_EQ(drop->getPosition(), home);
    runTo(game, start + 1.05);
    EXPECT_FALSE(drop->isVisible());
    runTo(game, start + 1.1 + 2 * kHalfFrame);
    EXPECT_TRUE(drop->isVisible());
    EXPECT_EQ(drop->getNumberOfRunningActions(), 0u);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cells, DropRun,
                         ::testing::Values(DropCase{"dry", false, false, false},
                                           DropCase{"busy", true, true, false},
                                           DropCase{"wet", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cells, DropRunTimerFirstFiresAfterOneSecondThenEveryHalf) {
    Probe probe;
    auto& game = probe.game();
    treatment::ProgressCells& cells = probe.layer->frame.cells;
    std::vector<double> calls;
    game.frames(1);
    const double start = game.now();
    cells.scheduleDropRun(probe.layer, probe.layer->frame.params().dropRun,
                          [&] { calls.push_back(probe::frameTime(game)); });
    // Calls are due at 1.0, 1.5 and 2.0 seconds, so three have come by 2.01.
    runTo(game, start + 2.01);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NEAR(calls[0] - start, 1.0, 2 * kHalfFrame);
    EXPECT_NEAR(calls[1] - calls[0], 0.5, 2 * kHalfFrame);
    cells.unscheduleDropRun(probe.layer);
    // Two more seconds would bring further calls at the half-second interval if the timer were
    // still running.
    runTo(game, start + 4);
    EXPECT_EQ(calls.size(), 3u);
}

// The end states run in the order foam, rinse, dry, with no frames between them, so the checks see
// what each call sets at once and not the result of an animation.
TEST(Cells, EndStatesForceEveryCell) {
    Probe probe;
    treatment::ProgressCells& cells = probe.layer->frame.cells;
    cells.finishFoam();
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(cells.foam(i)->getOpacity(), 255);
        EXPECT_EQ(cells.foam(i)->getTag(), treatment::kDoneTag);
    }
    // This leaves an unfinished action on one foam, to show that finishRinse also stops what is
    // running there.
    cells.foam(3)->runAction(eng::ScaleTo::create(1, 2));
    cells.finishRinse();
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(cells.foam(i)->getOpacity(), 0);
        EXPECT_EQ(cells.foam(i)->getTag(), 0);
        EXPECT_EQ(cells.drop(i)->getOpacity(), 255);
        EXPECT_EQ(cells.drop(i)->getTag(), treatment::kDoneTag);
    }
    EXPECT_EQ(cells.foam(3)->getNumberOfRunningActions(), 0u);
    cells.finishDry();
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(cells.drop(i)->getOpacity(), 0);
        EXPECT_EQ(cells.drop(i)->getTag(), 0);
    }
    // Cell 0 is never touched by an end state.
    EXPECT_EQ(cells.drop(0)->getOpacity(), 0);
    EXPECT_NE(cells.foam(0)->getTag(), treatment::kDoneTag);
}

} // namespace
