// The held-tool protocol in a probe scene, driven by real touches through
// either listener kind on a content layer away from the origin: the guard,
// the pick (only an armed tool), the hold, the release back to the active
// tool, the step end run from data, held looks and anchors, the paint tool's
// one snapshot per step, and the quit popup's lock.
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "shell/Globals.h"
#include "tests/treatment/ProbeScene.h"

using eng::Sprite;
using eng::Vec2;
using probe::Probe;
using probe::runTo;
using probe::timesOf;

namespace {

struct KindCase {
    const char* name;
    treatment::ListenerKind kind;
};

class HeldTool : public testing::TestWithParam<KindCase> {
  protected:
    void SetUp() override {
        probe::ProbeSetup setup = probe::defaultSetup();
        setup.params.listenerKind = GetParam().kind;
        setup.contentOffset = {40, 30};
        setup.heldTools = true;
        probe = std::make_unique<Probe>(setup);
        layer = probe->layer;
    }
    testsupport::GameHarness& game() { return probe->game(); }
    treatment::HeldToolSession& session() { return layer->frame.session; }
    Sprite* tool(int k) { return layer->frame.tray.tool(k); }
    Vec2 world(Vec2 design) const { return layer->frame.content()->convertToWorldSpace(design); }
    Vec2 at(int k) { return world(tool(k)->getPosition()); }

    std::unique_ptr<Probe> probe;
    probe::ProbeLayer* layer = nullptr;
};

TEST_P(HeldTool, PicksOnlyAnArmedToolAndHoldsIt) {
    runTo(game(), 1.3); // input open, the first page still arriving
    game().down(world(layer->frame.tray.home(1)));
    game().up(world(layer->frame.tray.home(1)));
    EXPECT_TRUE(layer->picked.empty());

    runTo(game(), 1.6); // tool 1 armed, tool 2 idle beside it
    game().down(at(2));
    game().up(at(2));
    EXPECT_TRUE(layer->picked.empty());
    EXPECT_EQ(session().toolId(), 0);

    const size_t mark = game().mark();
    game().down(at(1));
    EXPECT_EQ(layer->picked, std::vector<int>{1});
    EXPECT_EQ(session().toolId(), 1);
    EXPECT_EQ(session().heldHome(), layer->frame.tray.home(1));
    EXPECT_EQ(timesOf(game(), "effect", "play Tap.mp3", mark).size(), 1u);
    EXPECT_EQ(tool(1)->pictureName(), "SpaToolMove_1.png");
    EXPECT_FLOAT_EQ(tool(1)->getGlobalZOrder(), 1);
    EXPECT_EQ(tool(1)->getNumberOfRunningActions(), 0u); // the hop stopped

    // The hold: the y clamp stays in the touch point; the collider follows
    // at its offset and scale.
    game().move(world({300, 950}));
    EXPECT_EQ(layer->movedTools.back(), 1);
    EXPECT_NEAR(session().touchPoint().x, 300, 1e-3);
    EXPECT_FLOAT_EQ(session().touchPoint().y, 900);
    EXPECT_NEAR(tool(1)->getPosition().x, 300, 1e-3);
    EXPECT_FLOAT_EQ(tool(1)->getPosition().y, 900);
    EXPECT_NEAR(layer->frame.collider()->getPosition().x, 310, 1e-3);
    EXPECT_FLOAT_EQ(layer->frame.collider()->getPosition().y, 920);
    EXPECT_FLOAT_EQ(layer->frame.collider()->getScale(), 2);
}

TEST_P(HeldTool, AReleaseSendsTheToolBackActive) {
    runTo(game(), 1.6);
    game().down(at(1));
    game().move(world({300, 700}));
    const size_t mark = game().mark();
    const double t0 = game().now();
    game().up(world({300, 700}));
    EXPECT_EQ(layer->released, std::vector<int>{1});
    EXPECT_EQ(timesOf(game(), "effect", "play Panel Exit.mp3", mark).size(), 1u);
    EXPECT_EQ(timesOf(game(), "effects", "stop-all", mark).size(), 1u);
    EXPECT_TRUE(layer->frame.inputLocked());

    runTo(game(), t0 + 0.35);
    // Home, and hopping there (a jump of 10 units).
    EXPECT_FLOAT_EQ(tool(1)->getPosition().x, layer->frame.tray.home(1).x);
    EXPECT_GE(tool(1)->getPosition().y, layer->frame.tray.home(1).y);
    EXPECT_LE(tool(1)->getPosition().y, layer->frame.tray.home(1).y + 10);
    EXPECT_EQ(tool(1)->pictureName(), "SpaToolPenal_1.png");
    EXPECT_FLOAT_EQ(tool(1)->getGlobalZOrder(), 0);
    EXPECT_EQ(tool(1)->getOpacity(), 255);
    EXPECT_GT(tool(1)->getNumberOfRunningActions(), 0u); // hopping again
    EXPECT_EQ(session().toolId(), 0);
    runTo(game(), t0 + 0.75);
    EXPECT_FALSE(layer->frame.inputLocked());
}

TEST_P(HeldTool, TheStepEndRunsItsChainAndTheNextToolIsArmed) {
    runTo(game(), 1.6);
    game().down(at(1));
    const size_t mark = game().mark();
    // Over the row of cells and back until the third finished cell ends it.
    for (int pass = 0; pass < 4 && layer->advances == 0 && session().toolId() == 1; ++pass)
        for (float x = 180; x <= 480 && session().toolId() == 1 && !layer->frame.inputLocked(); x += 15)
            game().move(world({x, 580}));
    ASSERT_TRUE(layer->frame.inputLocked()) << "the step did not end";
    const double ended = game().now();
    EXPECT_EQ(session().doneCount(), 0);
    EXPECT_EQ(timesOf(game(), "effect", "play Sparkle68.mp3", mark).size(), 1u);
    EXPECT_EQ(timesOf(game(), "effects", "stop-all", mark).size(), 1u);
    for (size_t i = 1; i < layer->frame.cells.foamCells().size(); ++i)
        EXPECT_EQ(layer->frame.cells.foamCells()[i]->getTag(), treatment::kDoneTag) << i;

    // The finger lifted during the lock: no release.
    game().up(world({480, 580}));
    EXPECT_TRUE(layer->released.empty());

    runTo(game(), ended + 0.52);
    EXPECT_EQ(tool(1)->getPosition(), layer->frame.tray.home(1));
    EXPECT_EQ(tool(1)->getOpacity(), 254);
    EXPECT_EQ(tool(1)->pictureName(), "SpaToolPenal_1.png");
    EXPECT_EQ(session().toolId(), 0);
    EXPECT_EQ(layer->advances, 0);
    runTo(game(), ended + 0.85);
    EXPECT_EQ(layer->advances, 1);
    EXPECT_EQ(tool(2)->getOpacity(), 255);
}

TEST_P(HeldTool, HeldFramesAndAnchorLastUntilTheReset) {
    runTo(game(), 1.6);
    layer->frame.tray.arm(2);
    game().down(at(2));
    EXPECT_EQ(tool(2)->getAnchorPoint(), Vec2(0.9f, 0.8f));
    game().advance(0.25);
    EXPECT_EQ(tool(2)->pictureName(), "SpaToolMove_2_1.png"); // the second frame, after 0.2 s
    game().up(at(2));
    game().advance(0.35);
    EXPECT_EQ(tool(2)->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(tool(2)->pictureName(), "SpaToolPenal_2.png");
}

TEST_P(HeldTool, APaintToolTakesOneSnapshotPerStepAndReturnsItsOwnWay) {
    runTo(game(), 1.6);
    // Tool 3 at its home, over the idle tool 1.
    tool(1)->setOpacity(254);
    tool(3)->setPosition(layer->frame.tray.home(3));
    layer->frame.tray.arm(3);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        game().down(at(3));
        EXPECT_EQ(session().toolId(), 3);
        const size_t mark = game().mark();
        game().up(at(3));
        EXPECT_EQ(timesOf(game(), "effect", "play Tool Entry & Exit 1.mp3", mark).size(), 1u);
        game().advance(0.8);
    }
    EXPECT_EQ(layer->snapshots, 1);
}

TEST_P(HeldTool, AnOpenQuitPopupStopsEveryTouch) {
    runTo(game(), 1.6);
    IsQuitBool = true;
    game().down(at(1));
    game().up(at(1));
    EXPECT_TRUE(layer->picked.empty());
    IsQuitBool = false;
    game().down(at(1));
    EXPECT_EQ(layer->picked, std::vector<int>{1});
}

// A follower takes the finger and makes the returns while the tool itself
// waits at its tool home, also when its hop was caught high.
TEST_P(HeldTool, AFollowerTakesTheFingerWhileTheToolWaitsAtItsHome) {
    Sprite* follower = Sprite::create("SpaToolMove_1.png");
    layer->frame.content()->addChild(follower);
    follower->setPosition(100000, 100000);
    session().tools()[1].follower = follower;
    runTo(game(), 1.6);
    const Vec2 home = layer->frame.tray.home(1);
    ASSERT_TRUE(game().waitUntil([&] { return tool(1)->getPositionY() > home.y + 3; }, 1.1));
    game().down(at(1));
    ASSERT_EQ(session().toolId(), 1);
    EXPECT_EQ(tool(1)->getPosition(), home);
    game().move(world({300, 700}));
    EXPECT_NEAR(follower->getPositionX(), 300, 1e-3);
    EXPECT_EQ(tool(1)->getPosition(), home);
    const double t0 = game().now();
    game().up(world({300, 700}));
    runTo(game(), t0 + 0.35);
    EXPECT_EQ(follower->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(tool(1)->getOpacity(), 255);
    EXPECT_GT(tool(1)->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(session().toolId(), 0);
}

// A first pick (here a hand that is no tray sprite) is tried before the
// range and is all its touch does; other touches go on to the after-pick.
TEST_P(HeldTool, FirstPicksComeBeforeTheRangeAndAfterPickTakesTheRest) {
    Sprite* hand = Sprite::create("SpaToolMove_1.png");
    layer->frame.content()->addChild(hand);
    treatment::ToolTable tools(100);
    tools[1] = session().tools()[1];
    tools[100].sprite = hand;
    tools[100].release = treatment::ReturnMotion::ExponentialInWithSound;
    int afterPicks = 0;
    treatment::SessionRules rules;
    rules.lastTool = 4;
    rules.firstPicks = {100};
    rules.afterPick = [&afterPicks] { ++afterPicks; };
    session().setUp(tools, rules);
    runTo(game(), 1.6);
    const Vec2 stand = tool(1)->getPosition();
    hand->setPosition(stand);
    game().down(at(1));
    EXPECT_EQ(session().toolId(), 100);
    EXPECT_EQ(session().heldHome(), stand);
    EXPECT_EQ(afterPicks, 0);
    game().move(world({300, 700}));
    EXPECT_NEAR(hand->getPositionX(), 300, 1e-3);
    game().up(world({300, 700}));
    game().advance(0.55);
    EXPECT_EQ(hand->getPosition(), stand);
    EXPECT_EQ(hand->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(session().toolId(), 0);
    // An idle hand is passed over: the tray tool under it is picked.
    hand->setOpacity(254);
    game().advance(0.2);
    game().down(at(1));
    EXPECT_EQ(session().toolId(), 1);
    EXPECT_EQ(afterPicks, 1);
}

TEST_P(HeldTool, ALooseThingTakenBeforeThePickIsHeldAndReleasedTheSameWay) {
    runTo(game(), 1.6);
    Sprite* loose = layer->loose;
    const Vec2 home = loose->getPosition();
    size_t mark = game().mark();
    game().down(world(home + Vec2{5, 5}));
    EXPECT_EQ(session().toolId(), 50);
    EXPECT_EQ(session().heldHome(), home);
    EXPECT_EQ(timesOf(game(), "effect", "play Tap Button.mp3", mark).size(), 1u);
    EXPECT_TRUE(layer->picked.empty()); // no tray pick, no pick effects
    EXPECT_FLOAT_EQ(loose->getGlobalZOrder(), 1);
    EXPECT_EQ(loose->getPosition(), home + Vec2(5, 5));
    // Its hold on every move: the clamp, then the scene's rules.
    game().move(world({450, 800}));
    EXPECT_EQ(loose->getPosition(), Vec2(450, 700));
    EXPECT_EQ(layer->movedTools.back(), 50);
    mark = game().mark();
    game().up(world({450, 700}));
    EXPECT_EQ(layer->released, std::vector<int>{50});
    EXPECT_EQ(timesOf(game(), "effect", "play Panel Exit.mp3", mark).size(), 1u);
    EXPECT_TRUE(layer->frame.inputLocked()); // the release lock
    runTo(game(), game().now() + 0.3 + 2.0 / 60);
    EXPECT_EQ(loose->getPosition(), home);
    EXPECT_EQ(layer->looseResets, 1);
    EXPECT_EQ(session().toolId(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldTool,
                         testing::Values(KindCase{"OneByOne", treatment::ListenerKind::OneByOne},
                                         KindCase{"AllAtOnce", treatment::ListenerKind::AllAtOnce}),
                         [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

} // namespace
