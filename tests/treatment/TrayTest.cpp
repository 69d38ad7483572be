// The tool tray and the frame around it: building off screen, the first tray
// call and the page changes (entry sound once per change, arming when the
// last tool arrives), the hop, the pick rule, the input lock and the touch
// point in the content layer's space.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/treatment/ProbeScene.h"

using eng::Vec2;
using probe::Probe;
using probe::runTo;
using probe::timesOf;

namespace {

// Half a frame at 60 frames a second, added to a time so that the frame due at that time has
// surely run.
constexpr double kHalfFrame = 0.5 / 60;

TEST(Tray, IsBuiltOffScreenAtTheStartOpacity) {
    Probe probe;
    const treatment::ToolTray& tray = probe.layer->frame.tray;
    ASSERT_EQ(tray.size(), 5);
    const auto& entries = probe.layer->setup_.tools;
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        // Tools are numbered from 1 and the setup list from 0, hence k - 1. Each tool is built
        // 1000 to the right of its home, one page width off the screen.
        EXPECT_EQ(tray.tool(k)->getPosition(), entries[static_cast<size_t>(k) - 1].home + Vec2(1000, 0));
        EXPECT_EQ(tray.home(k), entries[static_cast<size_t>(k) - 1].home);
        EXPECT_EQ(tray.tool(k)->getOpacity(), treatment::kIdleOpacity);
        EXPECT_EQ(tray.tool(k)->pictureName(), entries[static_cast<size_t>(k) - 1].picture);
    }
    // Numbers outside 1 to 5 give null, so 0 can serve as no tool at all.
    EXPECT_EQ(tray.tool(0), nullptr);
    EXPECT_EQ(tray.tool(6), nullptr);
}

// Home is computed from the built position and not read from the setup. Tool 5 is built 10000 out,
// at x 10500, so its home comes out as 10500 - 1000 = 9500 instead of 500, which keeps it off the
// screen even after its page slides in.
TEST(Tray, AToolWithItsOwnOffsetKeepsItsHomeRule) {
    probe::ProbeSetup setup = probe::defaultSetup();
    setup.tools[4].builtOffset = Vec2(10000, 0);
    setup.tools[3].z = 2;
    Probe probe(setup);
    const treatment::ToolTray& tray = probe.layer->frame.tray;
    EXPECT_EQ(tray.tool(5)->getPosition(), Vec2(10500, 140));
    // The home is always the built position less the tray offset.
    EXPECT_EQ(tray.home(5), Vec2(9500, 140));
    EXPECT_EQ(tray.tool(4)->getLocalZOrder(), 2);
    EXPECT_EQ(tray.tool(3)->getLocalZOrder(), 0);
}

// The call comes at 0.5 s and the slide takes 1.0 s. The test looks just before the call, halfway
// and on both sides of the arrival at 1.5 s, because a tool must not be usable while it is still
// moving.
TEST(Tray, FirstPageSlidesInAfterTheFirstCallAndArmsItsFirstToolOnArrival) {
    Probe probe;
    auto& game = probe.game();
    treatment::ToolTray& tray = probe.layer->frame.tray;

    runTo(game, 0.45);
    EXPECT_EQ(game.count("effect", "play Panel Entry.mp3"), 0u);
    runTo(game, 1.0);
    std::vector<double> entries = timesOf(game, "effect", "play Panel Entry.mp3");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NEAR(entries[0], 0.5, kHalfFrame);
    // Halfway: moving, not armed.
    EXPECT_NEAR(tray.tool(1)->getPositionX(), 600, 1);
    EXPECT_EQ(tray.tool(1)->getOpacity(), treatment::kIdleOpacity);

    runTo(game, 1.49);
    EXPECT_EQ(probe.layer->arrivals, 0);
    EXPECT_FALSE(tray.isActive(1));
    runTo(game, 1.5 + kHalfFrame);
    EXPECT_EQ(probe.layer->arrivals, 1);
    EXPECT_TRUE(tray.isActive(1));
    // Tool 2 arrives on the same page but stays idle; an arrival arms only one tool.
    EXPECT_FALSE(tray.isActive(2));
    EXPECT_EQ(tray.tool(2)->getPosition(), tray.home(2));
    // Tools of later pages stay where they were built.
    EXPECT_EQ(tray.tool(3)->getPosition(), tray.home(3) + Vec2(1000, 0));
    EXPECT_EQ(game.count("effect", "play Panel Entry.mp3"), 1u);
}

// Armed at 1.5 s, the tool rises 10 in half a second and comes back in the next: top at 2.0, home
// at 2.5, top again at 3.0.
TEST(Tray, TheArmedToolHopsOnItsHome) {
    Probe probe;
    auto& game = probe.game();
    treatment::ToolTray& tray = probe.layer->frame.tray;
    runTo(game, 1.5 + kHalfFrame);
    ASSERT_TRUE(tray.isActive(1));
    const Vec2 home = tray.home(1);
    runTo(game, 2.0);
    EXPECT_NEAR(tray.tool(1)->getPositionY(), home.y + 10, 0.2);
    EXPECT_EQ(tray.tool(1)->getPositionX(), home.x);
    runTo(game, 2.5);
    EXPECT_NEAR(tray.tool(1)->getPositionY(), home.y, 0.2);
    runTo(game, 3.0);
    EXPECT_NEAR(tray.tool(1)->getPositionY(), home.y + 10, 0.2);
    // Exactly one action: a second hop started on top of the first would add up its moves and
    // carry the tool off its home.
    EXPECT_EQ(tray.tool(1)->getNumberOfRunningActions(), 1u);
}

TEST(Tray, APageChangeMovesEveryListedToolOnePageFurther) {
    Probe probe;
    auto& game = probe.game();
    treatment::ToolTray& tray = probe.layer->frame.tray;
    runTo(game, 2.0);
    // Tool 1 used up, as a step end leaves it.
    tray.tool(1)->stopAllActions();
    // Put back on its home because it may have been stopped mid-hop. A page move is relative, so a
    // leftover height would still be there at the end.
    tray.tool(1)->setPosition(tray.home(1));
    tray.tool(1)->setOpacity(treatment::kIdleOpacity);

    size_t mark = game.mark();
    // Called at 2.0 s, so with a slide of 1.0 s the arrival is due at 3.0.
    probe.layer->pageChange();
    runTo(game, 2.99);
    EXPECT_FALSE(tray.isActive(3));
    runTo(game, 3.0 + 2 * kHalfFrame);
    EXPECT_EQ(timesOf(game, "effect", "play Panel Entry.mp3", mark).size(), 1u);
    EXPECT_EQ(tray.tool(1)->getPosition(), tray.home(1) - Vec2(1000, 0));
    EXPECT_EQ(tray.tool(2)->getPosition(), tray.home(2) - Vec2(1000, 0));
    // Tool 3 is armed and has started to hop.
    EXPECT_EQ(tray.tool(3)->getPositionX(), tray.home(3).x);
    // The tolerance covers the hop, which begins on arrival and climbs about 0.3 per frame (10 in
    // half a second).
    EXPECT_NEAR(tray.tool(3)->getPositionY(), tray.home(3).y, 1);
    EXPECT_EQ(tray.tool(4)->getPosition(), tray.home(4));
    // Tools 3 to 5 share the second page and all come home, but only tool 3 is armed.
    EXPECT_EQ(tray.tool(5)->getPosition(), tray.home(5));
    EXPECT_TRUE(tray.isActive(3));
    EXPECT_FALSE(tray.isActive(4));
    EXPECT_FALSE(tray.isActive(5));
    EXPECT_EQ(probe.layer->arrivals, 2);
}

TEST(Tray, PickTakesTheFirstActiveToolUnderThePoint) {
    Probe probe;
    auto& game = probe.game();
    treatment::ToolTray& tray = probe.layer->frame.tray;
    // Before the first page call at 0.5 s, so no slide moves the tools placed by hand below.
    runTo(game, 0.1);
    // Tools 3 and 4 overlap around x 140.
    for (int k : {3, 4}) {
        tray.tool(k)->setPosition(tray.home(k));
        tray.tool(k)->setOpacity(treatment::kActiveOpacity);
    }
    const Vec2 both{140, 130};
    ASSERT_TRUE(tray.tool(3)->getBoundingBox().containsPoint(both));
    ASSERT_TRUE(tray.tool(4)->getBoundingBox().containsPoint(both));
    // Where tools overlap the lower number wins. The range is part of the search: starting at 4
    // leaves tool 3 out, although it is active and under the point.
    EXPECT_EQ(tray.pick(both, 1, 5), 3);
    EXPECT_EQ(tray.pick(both, 4, 5), 4);
    tray.tool(3)->setOpacity(treatment::kIdleOpacity);
    EXPECT_EQ(tray.pick(both, 1, 5), 4);
    // One below the active value is already not pickable: the opacity must match exactly, so a
    // tool that is fading cannot be picked up. 0 is the answer when none fits.
    tray.tool(4)->setOpacity(254);
    EXPECT_EQ(tray.pick(both, 1, 5), 0);
    tray.tool(4)->setOpacity(255);
    EXPECT_EQ(tray.pick({600, 1000}, 1, 5), 0);
}

// The scene starts locked for 1.2 s. A later lock counts from the moment it is set: 0.7 at 1.2 s
// ends at about 1.9.
TEST(Frame, InputStaysLockedForTheStartLockAndEachLockAfter) {
    Probe probe;
    auto& game = probe.game();
    treatment::TreatmentFrame& frame = probe.layer->frame;
    runTo(game, 1.19);
    EXPECT_TRUE(frame.inputLocked());
    runTo(game, 1.2 + kHalfFrame);
    EXPECT_FALSE(frame.inputLocked());
    frame.lockInput(0.7);
    EXPECT_TRUE(frame.inputLocked());
    runTo(game, 1.2 + 0.69);
    EXPECT_TRUE(frame.inputLocked());
    runTo(game, 1.2 + 0.7 + 2 * kHalfFrame);
    EXPECT_FALSE(frame.inputLocked());
}

TEST(Frame, TouchesAreTakenInTheContentLayersSpace) {
    probe::ProbeSetup setup = probe::defaultSetup();
    setup.contentOffset = {0, 50};
    Probe probe(setup);
    auto& game = probe.game();
    treatment::TreatmentFrame& frame = probe.layer->frame;
    EXPECT_EQ(frame.content()->getPosition(), Vec2(0, 50));
    EXPECT_EQ(frame.content()->getScale(), 1);
    game.frames(1);
    game.tap({100, 200});
    EXPECT_EQ(probe.layer->began, 1);
    EXPECT_EQ(probe.layer->ended, 1);
    // The content layer sits 50 higher than the screen origin, so a touch at y 200 is 200 - 50 =
    // 150 in its space; x is not shifted.
    EXPECT_NEAR(probe.layer->lastContentPoint.x, 100, 0.01);
    EXPECT_NEAR(probe.layer->lastContentPoint.y, 150, 0.01);
    // The one-by-one listener claims the touch without swallowing it.
    game.drag({100, 200}, {120, 220}, 3);
    // The drag goes in three steps, each of which must reach the layer as a move; the tap before
    // it added none.
    EXPECT_EQ(probe.layer->moved, 3);
}

// Hidden is the starting state for everything that guides or detects a touch; positions, order and
// scale are set already, so showing one later needs no further setup.
TEST(Frame, CollidersArrowsAndHintHandStartHidden) {
    Probe probe;
    treatment::TreatmentFrame& frame = probe.layer->frame;
    ASSERT_NE(frame.collider(), nullptr);
    EXPECT_FALSE(frame.collider()->isVisible());
    EXPECT_EQ(frame.collider()->getPosition(), Vec2(320, 45));
    ASSERT_EQ(frame.arrows().size(), 2u);
    for (eng::Sprite* arrow : frame.arrows()) {
        EXPECT_FALSE(arrow->isVisible());
        EXPECT_EQ(arrow->getLocalZOrder(), 10);
        EXPECT_FLOAT_EQ(arrow->getScale(), 0.6f);
    }
    ASSERT_NE(frame.hintHand.sprite(), nullptr);
    EXPECT_FALSE(frame.hintHand.sprite()->isVisible());
    EXPECT_EQ(frame.hintHand.sprite()->getPosition(), Vec2(488, 869));
}

// The bob runs from the start of the scene, even while the arrow is hidden: up 30 by 0.4 s, back
// by 0.9 and up again by 1.3, so one round takes 0.9 s.
TEST(Frame, ArrowsBobUpAndBack) {
    Probe probe;
    auto& game = probe.game();
    eng::Sprite* arrow = probe.layer->frame.arrow(1);
    const Vec2 start = arrow->getPosition();
    runTo(game, 0.4);
    EXPECT_NEAR(arrow->getPositionY(), start.y + 30, 0.01);
    runTo(game, 0.9);
    EXPECT_NEAR(arrow->getPositionY(), start.y, 0.01);
    runTo(game, 1.3);
    EXPECT_NEAR(arrow->getPositionY(), start.y + 30, 0.01);
}

} // namespace
