// The hair spa through its own scene: the set-up, the start lock and the
// first tap, the dirt pieces into the bin and the tap's arming, the pour
// chain, each opacity rule's step and its end, the comb's cut hairs, the lice
// popup, and the rubbing hand on a wide landscape frame.
#include <algorithm>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/event/Event.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"
#include "tests/spa/HairSpaPlayer.h"
#include "tests/spa/HairSpaRig.h"
#include "tests/spa/SetUpChecks.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;
using spatest::HairSpaPlayer;
using spatest::HairSpaRig;

namespace {

constexpr double kFrame = 1.0 / 60;

Vec2 world(HairSpaRig& rig, Vec2 local) {
    return rig.frame().content()->convertToWorldSpace(local);
}
bool panelShown(HairSpaRig& rig) {
    Node* button = rig.harness().findByPicture("SettingItem1.png");
    return button && button->isVisible();
}
bool locked(HairSpaRig& rig) {
    return rig.frame().inputLocked();
}
// Runs until input is open again.
void waitForInput(HairSpaRig& rig) {
    ASSERT_TRUE(rig.harness().waitUntil([&] { return !locked(rig); }, 10));
}
// --- set-up ---

struct StartCase {
    const char* name;
    const char* picture;
    Vec2 position;
    bool visible;
    int opacity;
};

TEST(HairSpaSetUp, BuildsTheSceneInItsStartState) {
    HairSpaRig rig;
    HairSpaView* view = rig.view;
    ASSERT_NE(view, nullptr);
    const treatment::TreatmentFrame& frame = rig.frame();
    ASSERT_NO_FATAL_FAILURE(spatest::expectPanelAbove(view, view->panel()));

    // The back wall and the drain cap are drawn under the basin, the input
    // lock's marker.
    const auto& children = frame.content()->getChildren();
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(static_cast<Sprite*>(children[0])->pictureName(), "HairViewBg_Back.png");
    EXPECT_EQ(children[1], view->cap());
    EXPECT_EQ(children[2], frame.background());
    EXPECT_EQ(frame.background()->pictureName(), "HairViewBg.png");

    const StartCase cases[] = {
        {"cap", "HairViewBgCap.png", {565, 745}, true, 255},
        {"tap hit", "DOT.png", {567, 209}, false, 150},
        {"water stream", "HairSpaNullWater.png", {521, 281}, false, 255},
        {"hair", "SpaHairChacrterHair_0.png", {313, 615}, true, 255},
        {"overlay", "SpaHairChacrterHair_2.png", {313, 615}, true, 0},
        {"soap dirt", "HairSpaShopDurt.png", {313, 615}, false, 255},
        {"shampoo dirt", "HairSpaSampooDurt.png", {313, 615}, false, 255},
        {"wet hair", "HairSpaNullWaterHair.png", {320, 600}, true, 0},
        {"drops", "HairSpaLiqudeDrp.png", {304, 638}, true, 0},
        {"foam", "HairSpaLiqudeFoam.png", {290, 642}, true, 0},
        {"hand", "HairSpaLiqudeHand.png", {1490, 600}, true, 254},
        {"arrow", "common_ArrowIndication.png", {311, 162}, false, 255},
        {"hint hand", "head_click1.png", {488, 869}, false, 255},
    };
    const Sprite* sprites[] = {view->cap(),
                               view->tapHit(),
                               view->waterStream(),
                               view->hair(),
                               view->hairOverlay(),
                               view->soapDirt(),
                               view->shampooDirt(),
                               view->wetHair(),
                               view->shampooDrops(),
                               view->hairFoam(),
                               view->hand(),
                               view->arrow(),
                               frame.hintHand.sprite()};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const StartCase& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_NE(sprites[i], nullptr);
        EXPECT_EQ(sprites[i]->pictureName(), c.picture);
        EXPECT_LT(sprites[i]->getPosition().distance(c.position), 31.f); // the arrow bobs
        EXPECT_EQ(sprites[i]->isVisible(), c.visible);
        EXPECT_EQ(sprites[i]->getOpacity(), c.opacity);
    }
    EXPECT_FLOAT_EQ(view->tapHit()->getScale(), 0.6f);
    EXPECT_FLOAT_EQ(view->basinWater()->getScale(), 0);
    EXPECT_FLOAT_EQ(view->arrow()->getScale(), 0.5f);
    EXPECT_EQ(view->hand()->getLocalZOrder(), 100);
    // Everything a step arms later starts unarmed, at tag 0.
    for (Sprite* unarmed : {view->hair(), view->hairFoam(), view->tapHit(), view->cap(), view->hairOverlay()})
        EXPECT_EQ(unarmed->getTag(), 0) << unarmed->pictureName();
    Node* tap = rig.harness().findByPicture("HairSpaNullTap.png");
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(view->tapKnob()->getParent(), tap);
    EXPECT_EQ(view->tapKnob()->getPosition(),
              Vec2(tap->getContentSize().width / 2, tap->getContentSize().height / 2));
    EXPECT_EQ(view->tapKnob()->pictureName(), "HairSpaNullTapOpp.png");

    // The tray: every tool 1000 to the right of its home, idle; the bin
    // carries the ten copies, the bottle its drop.
    static const Vec2 homes[10] = {{},        {310, 89}, {116, 106}, {443, 89},  {145, 89},
                                   {443, 89}, {320, 87}, {162, 79},  {484, 124}, {326, 93}};
    ASSERT_EQ(frame.tray.size(), 9);
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(frame.tray.home(k), homes[k]);
        EXPECT_EQ(view->tool(k)->getPosition(), homes[k] + Vec2(1000, 0));
        EXPECT_EQ(view->tool(k)->getOpacity(), 254);
    }
    EXPECT_EQ(view->tool(5)->pictureName(), "HairSpaPenalTool_3.png");
    EXPECT_EQ(view->bottleDrop()->getParent(), view->tool(2));
    EXPECT_EQ(view->bottleDrop()->getOpacity(), 0);
    EXPECT_EQ(view->dryerAir()->getParent(), view->tool(8));
    EXPECT_EQ(view->sprayMist()->getParent(), view->tool(9));
    for (int k = 1; k <= HairSpaView::kDirtCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(view->dirtPiece(k)->getPosition(), HairSpaView::dirtPoint(k));
        EXPECT_EQ(view->dirtRing(k)->getPosition(), HairSpaView::dirtPoint(k));
        EXPECT_FALSE(view->dirtPiece(k)->isVisible());
        EXPECT_FALSE(view->dirtRing(k)->isVisible());
        EXPECT_EQ(view->dirtPiece(k)->getOpacity(), 254);
        EXPECT_EQ(view->binDirt(k)->getParent(), view->tool(1));
        EXPECT_FALSE(view->binDirt(k)->isVisible());
        // Neighbouring pieces never share a touch point.
        for (int j = k + 1; j <= HairSpaView::kDirtCount; ++j)
            EXPECT_FALSE(
                treatment::boxOf(view->dirtPiece(k)).intersectsRect(treatment::boxOf(view->dirtPiece(j))))
                << j;
    }
    for (int k = 1; k <= HairSpaView::kCutHairCount; ++k)
        EXPECT_EQ(view->cutHair(k)->getPosition(), Vec2(100000, 100000));
    // Arrays indexed by the game's numbers: nothing at 0 or past the end.
    EXPECT_EQ(view->louse(0), nullptr);
    EXPECT_EQ(view->louse(6), nullptr);
    EXPECT_EQ(view->cutHair(0), nullptr);
    EXPECT_EQ(view->cutHair(4), nullptr);
    EXPECT_EQ(view->dirtPiece(11), nullptr);

    // The eyes under the character, the blink lids above it.
    auto indexOf = [&](const Node* n) {
        return std::find(children.begin(), children.end(), n) - children.begin();
    };
    Node* character = rig.harness().findByPicture("SpaHairChacrter.png");
    Node* whites = rig.harness().findByPicture("SpaHairChacrterEyeWhitePart.png");
    ASSERT_NE(character, nullptr);
    ASSERT_NE(whites, nullptr);
    EXPECT_LT(indexOf(whites), indexOf(character));
    EXPECT_GT(indexOf(view->eyeBlink()), indexOf(character));
}

TEST(HairSpaSetUp, TheTouchSwitchTurnsTheListenerOffAndOnAgain) {
    HairSpaRig rig;
    eng::EventListenerTouchAllAtOnce* listener = rig.view->listener();
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(listener->isEnabled());
    const double t0 = rig.harness().now();
    rig.view->setToucheOff(0.5f);
    EXPECT_FALSE(listener->isEnabled());
    rig.runTo(t0 + 0.4);
    EXPECT_FALSE(listener->isEnabled());
    rig.runTo(t0 + 0.5 + 2 * kFrame);
    EXPECT_TRUE(listener->isEnabled());
    rig.view->setTouche(0);
    EXPECT_FALSE(listener->isEnabled());
    rig.view->setTouche(1);
    EXPECT_TRUE(listener->isEnabled());
}

// --- start lock and the first tap ---

TEST(HairSpaStart, TheHairTakesATapOnlyOnceArmedAfterTheStartLock) {
    HairSpaRig rig;
    auto& game = rig.harness();
    HairSpaView* view = rig.view;
    const Vec2 hair = world(rig, {313, 615});
    // The hint hand shows from 1.0 s, over a locked scene.
    rig.runTo(rig.t0 + 1.2);
    EXPECT_TRUE(view->treatmentFrame().hintHand.sprite()->isVisible());
    EXPECT_TRUE(locked(rig));
    game.tap(hair);
    EXPECT_EQ(game.count("effect", "play Tap.mp3"), 0u);
    // Open at 1.5 s, but the hair is armed only 0.7 s after the entry.
    rig.runTo(rig.t0 + 1.55);
    EXPECT_FALSE(locked(rig));
    EXPECT_NE(view->hair()->getTag(), treatment::kDoneTag);
    game.tap(hair);
    EXPECT_EQ(game.count("effect", "play Tap.mp3"), 0u);
    rig.runTo(rig.t0 + 1.7 + 2 * kFrame);
    ASSERT_EQ(view->hair()->getTag(), treatment::kDoneTag);

    const size_t mark = game.mark();
    game.tap(hair);
    EXPECT_EQ(game.count("effect", "play Tap.mp3", mark), 1u);
    EXPECT_EQ(view->hair()->getTag(), 0);
    EXPECT_FALSE(view->treatmentFrame().hintHand.sprite()->isVisible());
    EXPECT_TRUE(locked(rig));
    // No panel call for a single touch.
    EXPECT_EQ(game.count("effect", "play appritation_", mark), 0u);
    rig.runTo(game.now() + 0.1);
    EXPECT_EQ(view->hair()->pictureName(), "SpaHairChacrterHair_1.png");
    EXPECT_TRUE(view->shampooDirt()->isVisible());
    EXPECT_TRUE(view->soapDirt()->isVisible());
    for (int k = 1; k <= HairSpaView::kDirtCount; ++k) {
        EXPECT_TRUE(view->dirtPiece(k)->isVisible());
        EXPECT_TRUE(view->dirtRing(k)->isVisible());
    }
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 1u);
    EXPECT_EQ(view->stepSparkle()->getPosition(), Vec2(303, 674));
    ASSERT_TRUE(game.waitUntil([&] { return view->currentStep() == 1; }, 1));
    EXPECT_NEAR(game.now() - rig.game.timeOf("effect", "play Tap.mp3", mark), 0.3, kFrame / 2);
    // A second tap does nothing.
    waitForInput(rig);
    const size_t again = game.mark();
    game.tap(hair);
    EXPECT_EQ(game.count("effect", "play Tap.mp3", again), 0u);
}

// --- step 1: the bin; step 2: the tap ---

TEST(HairSpaBin, PiecesWaitForTheBinThenEachGoesInAtTheArrowsEdge) {
    HairSpaRig rig;
    auto& game = rig.harness();
    HairSpaView* view = rig.view;
    HairSpaPlayer player(game, view);
    ASSERT_TRUE(player.playTo(1));
    // The bin slides in for 1 s; until then the pieces are idle.
    Sprite* piece = view->dirtPiece(3);
    waitForInput(rig);
    if (view->tool(1)->getNumberOfRunningActions() > 0) {
        game.tap(world(rig, piece->getPosition()));
        EXPECT_EQ(view->heldTool(), 0);
    }
    ASSERT_TRUE(game.waitUntil([&] { return piece->getOpacity() == 255; }, 2));
    EXPECT_EQ(view->tool(1)->getPosition(), Vec2(310, 89));
    // The drag hint runs from the hair to the bin.
    Sprite* hint = view->treatmentFrame().hintHand.sprite();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_GT(hint->getNumberOfRunningActions(), 0u);
    // Half a second on it is half-way round its turn.
    rig.runTo(game.now() + 0.5);
    EXPECT_NEAR(hint->getRotation(), -45, 3);

    // Picked: rings and hint gone, the arrow over the bin.
    size_t mark = game.mark();
    game.down(world(rig, piece->getPosition()));
    EXPECT_EQ(view->heldTool(), 103);
    EXPECT_EQ(game.count("effect", "play Tap Button.mp3", mark), 1u);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_LT(hint->getRotation(), -30); // stopped where it was
    EXPECT_FALSE(panelShown(rig));
    for (int k = 1; k <= HairSpaView::kDirtCount; ++k)
        EXPECT_FALSE(view->dirtRing(k)->isVisible());
    EXPECT_TRUE(view->arrow()->isVisible());
    // A second finger on another piece takes nothing while this one is held.
    eng::Director* director = eng::Director::getInstance();
    const Vec2 second =
        director->getOpenGLView()->worldToFrame(world(rig, view->dirtPiece(6)->getPosition()));
    director->queueTouch(eng::TouchPhase::Began, 7, second);
    game.frames(1);
    EXPECT_EQ(view->heldTool(), 103);
    EXPECT_EQ(view->dirtPiece(6)->getPosition(), HairSpaView::dirtPoint(6));
    EXPECT_EQ(piece->getGlobalZOrder(), 1);
    EXPECT_EQ(view->dirtPiece(6)->getGlobalZOrder(), 0);
    // Fingers are not told apart: lifting the second one lets the piece go.
    mark = game.mark();
    director->queueTouch(eng::TouchPhase::Ended, 7, second);
    game.frames(1);
    EXPECT_EQ(game.count("effect", "play Panel Exit.mp3", mark), 1u);
    game.up(world(rig, piece->getPosition()));

    // Let go away from the bin: back in 0.3 s, the rings return.
    waitForInput(rig);
    game.down(world(rig, piece->getPosition()));
    ASSERT_EQ(view->heldTool(), 103);
    game.move(world(rig, {200, 400}));
    mark = game.mark();
    game.up(world(rig, {200, 400}));
    EXPECT_EQ(game.count("effect", "play Panel Exit.mp3", mark), 1u);
    EXPECT_TRUE(panelShown(rig));
    rig.runTo(game.now() + 0.3 + 2 * kFrame);
    EXPECT_EQ(piece->getPosition(), HairSpaView::dirtPoint(3));
    EXPECT_EQ(view->heldTool(), 0);
    for (int k = 1; k <= HairSpaView::kDirtCount; ++k)
        EXPECT_TRUE(view->dirtRing(k)->isVisible());
    EXPECT_FALSE(view->binDirt(3)->isVisible());

    // Onto the bin: the 50 by 50 square round the finger need only touch the
    // arrow's box.
    waitForInput(rig);
    game.down(world(rig, piece->getPosition()));
    ASSERT_EQ(view->heldTool(), 103);
    const eng::Rect arrow = treatment::boxOf(view->arrow());
    const Vec2 beside{arrow.maxX() + 24, arrow.center().y};
    mark = game.mark();
    game.move(world(rig, beside));
    // The piece is in the bin at once; nothing is held any more.
    EXPECT_EQ(view->heldTool(), 0);
    EXPECT_FALSE(piece->isVisible());
    EXPECT_FALSE(view->arrow()->isVisible());
    EXPECT_TRUE(locked(rig));
    Sprite* copy = view->binDirt(3);
    EXPECT_TRUE(copy->isVisible());
    game.up(world(rig, beside));
    rig.runTo(game.now() + 0.5 + kFrame);
    EXPECT_EQ(copy->getPosition(), Vec2(98, 82));
    EXPECT_FLOAT_EQ(copy->getRotation(), 720);
    EXPECT_EQ(game.count("effect", "play put in dust bin.mp3", mark), 1u);
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 1u);
    EXPECT_EQ(view->spotSparkle()->getPosition(), Vec2(310, 90));
    EXPECT_EQ(game.count("effect", "play appritation_", mark), 1u);
    EXPECT_TRUE(panelShown(rig));
    EXPECT_EQ(view->currentDoneCount(), 1);
    EXPECT_FALSE(view->dirtRing(3)->isVisible());
    EXPECT_TRUE(view->dirtRing(4)->isVisible());

    // The other nine; after the tenth the rings stay hidden and the tap's
    // hint comes.
    for (int k = 1; k <= HairSpaView::kDirtCount; ++k) {
        if (k == 3) continue;
        SCOPED_TRACE(k);
        ASSERT_TRUE(player.binPiece(k));
    }
    mark = game.mark();
    ASSERT_TRUE(game.waitUntil([&] { return view->currentStep() == 2; }, 2));
    for (int k = 1; k <= HairSpaView::kDirtCount; ++k)
        EXPECT_FALSE(view->dirtRing(k)->isVisible());
    EXPECT_EQ(view->currentDoneCount(), 0);
    const double stepTwo = game.now();
    // The tap is armed 1.2 s after the entry; a touch before does nothing.
    Vec2 tap = world(rig, {567, 209});
    rig.runTo(stepTwo + 1.0);
    EXPECT_FALSE(locked(rig));
    game.tap(tap);
    EXPECT_FALSE(view->waterStream()->isVisible());
    EXPECT_EQ(view->treatmentFrame().hintHand.sprite()->getPosition(), Vec2(585, 195));
    EXPECT_FLOAT_EQ(view->treatmentFrame().hintHand.sprite()->getRotation(), 0);
    ASSERT_TRUE(game.waitUntil([&] { return view->tapHit()->getTag() == treatment::kDoneTag; }, 1));
    EXPECT_NEAR(game.now() - stepTwo, 1.2, 2 * kFrame);
    mark = game.mark();
    game.tap(tap);
    EXPECT_TRUE(view->waterStream()->isVisible());
    EXPECT_EQ(view->tapKnob()->pictureName(), "HairSpaNullTapOn.png");
    const double tapped = game.now();
    ASSERT_TRUE(game.waitUntil([&] { return view->currentStep() == 3; }, 5));
    EXPECT_NEAR(game.now() - tapped, 3.5 + 0.3, 3 * kFrame);
    EXPECT_FLOAT_EQ(view->basinWater()->getScale(), 1);
    EXPECT_FALSE(view->waterStream()->isVisible());
    EXPECT_EQ(view->tapKnob()->pictureName(), "HairSpaNullTapOpp.png");
    EXPECT_EQ(game.count("effect", "play pouring_juice.mp3", mark), 1u);
    EXPECT_EQ(game.count("effect", "play appritation_", mark), 0u);
}

// --- step 3: the pour ---

TEST(HairSpaShampoo, ThePourDripsThriceThenBringsTheHand) {
    HairSpaRig rig;
    auto& game = rig.harness();
    HairSpaView* view = rig.view;
    HairSpaPlayer player(game, view);
    ASSERT_TRUE(player.playTo(3));
    ASSERT_EQ(player.pickArmed(), 2);
    EXPECT_TRUE(view->arrow()->isVisible());
    EXPECT_EQ(view->tool(2)->pictureName(), "HairSpaMoveTool_2.png");
    // The hand waits idle until the pour is over.
    EXPECT_EQ(view->hand()->getOpacity(), 254);
    const size_t mark = game.mark();
    const Vec2 target = view->arrow()->getPosition();
    game.move(world(rig, target));
    ASSERT_TRUE(locked(rig));
    const double poured = game.now();
    game.up(world(rig, target));
    EXPECT_FALSE(view->arrow()->isVisible());
    rig.runTo(poured + 3.1);
    std::vector<double> drips;
    for (const eng::TraceEvent& e : game.since(mark))
        if (e.kind == "effect" && e.details.rfind("play drop1.mp3", 0) == 0) drips.push_back(e.time - poured);
    ASSERT_EQ(drips.size(), 3u);
    EXPECT_NEAR(drips[0], 0.3, 2 * kFrame);
    EXPECT_NEAR(drips[1], 0.9, 2 * kFrame);
    EXPECT_NEAR(drips[2], 1.5, 2 * kFrame);
    EXPECT_NEAR(rig.game.timeOf("effect", "play appritation_", mark) - poured, 2.1, 2 * kFrame);
    EXPECT_NEAR(rig.game.timeOf("effect", "play Sparkle68.mp3", mark) - poured, 2.1, 2 * kFrame);
    EXPECT_NEAR(rig.game.timeOf("effect", "play Panel Entry.mp3", mark) - poured, 2.4, 2 * kFrame);
    EXPECT_EQ(view->stepSparkle()->getPosition(), Vec2(304, 638));
    EXPECT_EQ(view->shampooDrops()->getOpacity(), 255);
    EXPECT_EQ(view->tool(2)->getPosition(), Vec2(116, 106));
    EXPECT_EQ(view->tool(2)->getOpacity(), 254);
    EXPECT_EQ(view->tool(2)->pictureName(), "HairSpaPenalTool_2.png");
    EXPECT_EQ(view->hand()->getPosition(), Vec2(490, 600));
    EXPECT_EQ(view->hand()->getOpacity(), 255);
    EXPECT_EQ(view->currentStep(), 3);
    EXPECT_EQ(view->heldTool(), 0);
    // The lock of 3 s outlasts the chain; then the hand can be picked.
    EXPECT_FALSE(locked(rig));
    game.down(world(rig, view->hand()->getPosition()));
    EXPECT_EQ(view->heldTool(), HairSpaView::kHandId);
}

// --- the opacity rules ---

struct RuleCase {
    const char* name;
    int step;
    int held;           // tool number, or the hand
    int movesToEnd;     // qualifying moves, the last one ending the step
    const char* target; // "foam" or "overlay"
    int companionLeft;  // what the sprite stepped along is left at before the end
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class HairSpaRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(HairSpaRule, StepsOnePerQualifyingMoveKeepsItsProgressAndEndsPastItsThreshold) {
    const RuleCase& c = GetParam();
    HairSpaRig rig;
    auto& game = rig.harness();
    HairSpaView* view = rig.view;
    HairSpaPlayer player(game, view);
    ASSERT_TRUE(player.playTo(c.step));
    Sprite* target = std::string(c.target) == "foam" ? view->hairFoam() : view->hairOverlay();
    Sprite* held = nullptr;
    auto pick = [&] {
        if (c.held == HairSpaView::kHandId) {
            held = view->hand();
            ASSERT_TRUE(game.waitUntil(
                [&] {
                    return held->getOpacity() == 255 && held->getNumberOfRunningActions() == 0 &&
                           !locked(rig);
                },
                6));
            player.bot.pickUp(held);
        } else {
            held = view->tool(c.held);
            ASSERT_TRUE(player.bot.waitForArmedTool(8) == held);
            player.bot.pickUp(held);
        }
        ASSERT_EQ(view->heldTool(), c.held);
    };
    if (c.step == 3) {
        ASSERT_EQ(player.pickArmed(), 2);
        game.move(world(rig, view->arrow()->getPosition()));
        game.up(world(rig, view->arrow()->getPosition()));
    }
    pick();
    if (HasFatalFailure()) return;
    const Vec2 aim = target->getPosition() - spatest::hairColliderOffset(c.held);
    const int start = target->getOpacity();
    Sprite* companion = c.step == 3   ? view->shampooDrops()
                        : c.step == 4 ? view->shampooDirt()
                        : c.step == 6 ? view->soapDirt()
                                      : nullptr;

    // A move that misses the target does nothing.
    player.bot.moveTo({aim.x, 40});
    EXPECT_EQ(target->getOpacity(), start);
    // Half the moves, then let go: the progress stays.
    int moves = 0;
    const int half = c.movesToEnd / 2;
    for (; moves < half; ++moves)
        player.bot.moveTo(aim + Vec2{moves % 2 ? 2.f : -2.f, 0});
    const int midway = target->getOpacity();
    EXPECT_NE(midway, start);
    EXPECT_FALSE(locked(rig));
    player.bot.lift();
    EXPECT_TRUE(locked(rig)); // the release lock
    waitForInput(rig);
    EXPECT_EQ(target->getOpacity(), midway);
    EXPECT_EQ(view->heldTool(), 0);
    if (c.held != HairSpaView::kHandId) {
        EXPECT_EQ(held->getOpacity(), 255);
        EXPECT_EQ(held->getAnchorPoint(), Vec2(0.5f, 0.5f));
        EXPECT_GT(held->getNumberOfRunningActions(), 0u); // hopping again
    }
    pick();
    if (HasFatalFailure()) return;
    // Up to one move before the end nothing ends.
    for (; moves < c.movesToEnd - 1; ++moves) {
        player.bot.moveTo(aim + Vec2{moves % 2 ? 2.f : -2.f, 0});
        ASSERT_FALSE(locked(rig)) << moves;
    }
    if (companion) {
        // It fell in step and never wrapped.
        EXPECT_EQ(companion->getOpacity(), c.companionLeft);
    }
    const size_t mark = game.mark();
    player.bot.moveTo(aim);
    ASSERT_TRUE(locked(rig));
    EXPECT_EQ(view->heldTool(), c.held == HairSpaView::kHandId ? 0 : c.held);
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 1u);
    EXPECT_TRUE(panelShown(rig));
    player.bot.lift();
    if (std::string(c.target) == "foam") {
        const bool lathered = c.step == 3 || c.step == 5;
        EXPECT_EQ(target->getTag(), lathered ? treatment::kDoneTag : 0);
        EXPECT_EQ(target->getOpacity(), lathered ? 255 : 0);
        if (companion) {
            EXPECT_EQ(companion->getOpacity(), 0);
        }
    } else {
        EXPECT_EQ(target->getOpacity(), 0);
        EXPECT_EQ(view->hair()->pictureName(), "SpaHairChacrterHair_" + std::to_string(c.step - 7) + ".png");
    }
    ASSERT_TRUE(player.waitForStepAfter(c.step, 3));
    EXPECT_EQ(held->getOpacity(), 254);
    if (c.held != HairSpaView::kHandId) {
        EXPECT_EQ(held->getPosition(), view->treatmentFrame().tray.home(c.held));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, HairSpaRule,
                         ::testing::Values(RuleCase{"HandLathers", 3, HairSpaView::kHandId, 127, "foam", 3},
                                           RuleCase{"ShowerRinsesTheShampoo", 4, 3, 119, "foam", 19},
                                           RuleCase{"SoapLathers", 5, 4, 127, "foam", 0},
                                           RuleCase{"SecondShowerRinsesTheSoap", 6, 5, 119, "foam", 19},
                                           RuleCase{"CombStyles", 9, 7, 251, "overlay", 0},
                                           RuleCase{"DryerStyles", 10, 8, 251, "overlay", 0},
                                           RuleCase{"SprayStyles", 11, 9, 251, "overlay", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HairSpaRules, ShowersNeedLatherAndTheLatherNeedsNone) {
    HairSpaRig rig;
    auto& game = rig.harness();
    HairSpaView* view = rig.view;
    HairSpaPlayer player(game, view);
    ASSERT_TRUE(player.playTo(5));
    // The soap works while the foam state is 0 ...
    ASSERT_EQ(player.pickArmed(), 4);
    Sprite* foam = view->hairFoam();
    player.bot.moveTo(foam->getPosition());
    EXPECT_EQ(foam->getOpacity(), 2);
    // ... and not once the state says lathered.
    foam->setTag(treatment::kDoneTag);
    player.bot.moveTo(foam->getPosition() + Vec2{2, 0});
    EXPECT_EQ(foam->getOpacity(), 2);
    foam->setTag(0);
    player.bot.lift();
    ASSERT_TRUE(player.playTo(6));
    // The second shower over a foam whose state is 0 does nothing.
    ASSERT_EQ(player.pickArmed(), 5);
    foam->setTag(0);
    const int before = foam->getOpacity();
    player.bot.moveTo(foam->getPosition() - spatest::hairColliderOffset(5));
    EXPECT_EQ(foam->getOpacity(), before);
    // The held shower loops its frames and its sound; a release ends both.
    EXPECT_NE(view->tool(5)->pictureName(), "HairSpaPenalTool_3.png");
    const size_t mark = game.mark();
    player.bot.lift();
    EXPECT_NE(game.find("effects", "stop-all", mark), nullptr);
    waitForInput(rig);
    EXPECT_EQ(view->tool(5)->pictureName(), "HairSpaPenalTool_3.png");
}

TEST(HairSpaComb, DropsThreeHairBitsAtMostEveryHalfSecondAndIsDrawnLeftOfTheFinger) {
    HairSpaRig rig;
    auto& game = rig.harness();
    HairSpaView* view = rig.view;
    HairSpaPlayer player(game, view);
    ASSERT_TRUE(player.playTo(9));
    ASSERT_EQ(player.pickArmed(), 7);
    const Vec2 finger = HairSpaView::stylingSquare().center() - spatest::hairColliderOffset(7);
    size_t mark = game.mark();
    player.bot.moveTo(finger);
    EXPECT_EQ(view->tool(7)->getPosition(), finger + Vec2(-50, 0));
    EXPECT_EQ(game.count("effect", "play comb.mp3", mark), 1u);
    const Vec2 p = finger + Vec2{-130, -50};
    EXPECT_NEAR(view->cutHair(1)->getPosition().x, p.x - 50, 1);
    EXPECT_NEAR(view->cutHair(2)->getPosition().x, p.x, 1);
    EXPECT_NEAR(view->cutHair(3)->getPosition().x, p.x + 50, 1);
    EXPECT_TRUE(view->cutHair(2)->isVisible());
    // Moves for 0.4 s more: no second burst.
    for (int i = 0; i < 24; ++i)
        player.bot.moveTo(finger + Vec2{i % 2 ? 1.f : -1.f, 0});
    EXPECT_EQ(game.count("effect", "play comb.mp3", mark), 1u);
    // After 0.5 s the bits have fallen 200, hidden and put away; a new burst.
    for (int i = 0; i < 12; ++i)
        player.bot.moveTo(finger + Vec2{i % 2 ? 1.f : -1.f, 0});
    EXPECT_EQ(game.count("effect", "play comb.mp3", mark), 2u);
    // The rotations each bit spins to are drawn in -200..200.
    for (int k = 1; k <= 3; ++k) {
        const float r = view->cutHair(k)->getRotation();
        EXPECT_GE(r, -200);
        EXPECT_LE(r, 200);
    }
    player.bot.lift();
}

// --- the lice popup ---

TEST(HairSpaLice, TheDroppedToolOpensThePopupWhoseFifthLouseLeadsToTheCap) {
    HairSpaRig rig;
    auto& game = rig.harness();
    HairSpaView* view = rig.view;
    HairSpaPlayer player(game, view);
    ASSERT_TRUE(player.playTo(7));
    ASSERT_EQ(player.pickArmed(), 6);
    EXPECT_EQ(view->tool(6)->getAnchorPoint(), Vec2(0.6f, 0.2f));
    size_t mark = game.mark();
    const Vec2 aim = view->arrow()->getPosition() - spatest::hairColliderOffset(6);
    game.move(world(rig, aim));
    ASSERT_TRUE(locked(rig));
    EXPECT_FALSE(view->arrow()->isVisible());
    const double dropped = game.now();
    game.up(world(rig, aim));
    // Two squashes, then the popup; no praise for the drop.
    ASSERT_TRUE(game.waitUntil([&] { return view->isLicePopupOpen(); }, 2));
    EXPECT_NEAR(game.now() - dropped, 0.8, 2 * kFrame);
    EXPECT_EQ(view->heldTool(), 0);
    EXPECT_EQ(game.count("effect", "play appritation_", mark), 0u);
    EXPECT_EQ(game.count("effect", "play pop up Window open.mp3", mark), 1u);
    eng::Layer* layer = view->liceLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getParent(), view);
    EXPECT_EQ(layer->getLocalZOrder(), 100);
    // The tool goes home used.
    rig.runTo(game.now() + 0.7 + kFrame);
    EXPECT_EQ(view->tool(6)->getPosition(), view->treatmentFrame().tray.home(6));
    EXPECT_EQ(view->tool(6)->getOpacity(), 254);
    EXPECT_EQ(view->tool(6)->pictureName(), "HairSpaPenalTool_6.png");
    // The lice have grown to their sizes and crawl.
    EXPECT_FLOAT_EQ(view->louse(1)->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(view->louse(3)->getScale(), 0.75f);
    EXPECT_FLOAT_EQ(view->louse(4)->getScale(), 0.65f);
    EXPECT_NE(view->louse(1)->getPosition(), Vec2(142, 465));
    waitForInput(rig);

    // Outside every louse: nothing; no tool is picked under the popup.
    mark = game.mark();
    game.tap(world(rig, view->tool(7)->getPosition()));
    game.tap({5, 5});
    EXPECT_EQ(game.count("effect", "play germ 2.mp3", mark), 0u);
    EXPECT_EQ(view->heldTool(), 0);

    // Two lice under one touch both go.
    for (int k : {2, 4}) {
        view->louse(k)->stopAllActions();
        view->louse(k)->setPosition({250, 820});
    }
    game.tap(layer->convertToWorldSpace({250, 820}));
    EXPECT_EQ(view->louse(2)->getTag(), treatment::kDoneTag);
    EXPECT_EQ(view->louse(4)->getTag(), treatment::kDoneTag);
    EXPECT_EQ(game.count("effect", "play germ 2.mp3", mark), 2u);
    EXPECT_TRUE(locked(rig));
    rig.runTo(game.now() + 0.7);
    EXPECT_EQ(view->liceTappedCount(), 2);
    EXPECT_EQ(view->louse(2)->getPosition(), Vec2(100000, 100000));
    waitForInput(rig);
    // A louse already taken is not taken again.
    const size_t again = game.mark();
    game.tap(layer->convertToWorldSpace({100000, 100000}));
    EXPECT_EQ(game.count("effect", "play germ 2.mp3", again), 0u);

    for (int k : {1, 3}) {
        waitForInput(rig);
        game.tap(testsupport::GameHarness::worldCenter(view->louse(k)));
        ASSERT_EQ(view->louse(k)->getTag(), treatment::kDoneTag) << k;
    }
    waitForInput(rig);
    mark = game.mark();
    game.tap(testsupport::GameHarness::worldCenter(view->louse(5)));
    ASSERT_EQ(view->louse(5)->getTag(), treatment::kDoneTag);
    const double fifth = game.now() - kFrame; // the touch came down in the frame before
    ASSERT_TRUE(game.waitUntil([&] { return view->currentStep() == 8; }, 3));
    EXPECT_NEAR(rig.game.timeOf("effect", "play pop up Window close.mp3", mark) - fifth, 0.6, 2 * kFrame);
    EXPECT_NEAR(rig.game.timeOf("effect", "play Sparkle68.mp3", mark) - fifth, 1.1, 2 * kFrame);
    EXPECT_NEAR(game.now() - fifth, 1.6, 2 * kFrame);
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 1u);
    EXPECT_TRUE(panelShown(rig));
    EXPECT_EQ(view->stepSparkle()->getPosition(), Vec2(315, 695));
    EXPECT_EQ(view->liceTappedCount(), 5);
    EXPECT_FALSE(view->isLicePopupOpen());
    // The popup has shrunk away; its layer stays, the dim is gone.
    EXPECT_FLOAT_EQ(layer->getScale(), 0);
    EXPECT_EQ(layer->getParent(), view);
    EXPECT_EQ(game.findByClass("LayerColor", view), nullptr);
    // The entry of step 8: the hint hand at the cap, upright.
    Sprite* hint = view->treatmentFrame().hintHand.sprite();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->getPosition(), Vec2(573, 742));
    EXPECT_FLOAT_EQ(hint->getRotation(), 0);
    // The drain: the cap moves aside, the basin empties, step 9 after 3.8 s.
    ASSERT_TRUE(player.tapWhenArmed(view->cap()));
    const double pulled = game.now();
    EXPECT_EQ(view->basinWater()->getAnchorPoint(), Vec2(0.78f, 0.63f));
    ASSERT_TRUE(game.waitUntil([&] { return view->currentStep() == 9; }, 5));
    EXPECT_NEAR(game.now() - pulled, 3.8, 3 * kFrame);
    EXPECT_EQ(view->cap()->getPosition(), Vec2(606, 721));
    EXPECT_FLOAT_EQ(view->basinWater()->getScale(), 0);
    EXPECT_EQ(view->wetHair()->getOpacity(), 0);
}

// --- the rubbing hand on a wide frame ---

TEST(HairSpaHand, OnAWideFrameTheWaitingHandIsSeenButNotTakenUntilItsStep) {
    HairSpaRig rig(gametest::LaunchOptions{{2340, 1080}, {}, {}});
    auto& game = rig.harness();
    HairSpaView* view = rig.view;
    HairSpaPlayer player(game, view);
    Sprite* hand = view->hand();
    // Its waiting place lies inside this frame.
    const eng::Rect box = hand->getWorldBoundingBox();
    const eng::Size visible = eng::ViewMetrics::visibleSize();
    EXPECT_GT(box.minX(), 0);
    EXPECT_LT(box.maxX(), visible.width);
    ASSERT_TRUE(player.playTo(1));
    ASSERT_TRUE(game.waitUntil([&] { return view->dirtPiece(1)->getOpacity() == 255 && !locked(rig); }, 3));
    // A touch on it takes nothing, and the pieces can still be taken.
    game.down(testsupport::GameHarness::worldCenter(hand));
    EXPECT_EQ(view->heldTool(), 0);
    game.move(testsupport::GameHarness::worldCenter(hand) + Vec2{-20, 0});
    game.up(testsupport::GameHarness::worldCenter(hand) + Vec2{-20, 0});
    EXPECT_EQ(hand->getPosition(), Vec2(1490, 600));
    ASSERT_TRUE(player.binPiece(1));
    EXPECT_FALSE(view->dirtPiece(1)->isVisible());
    ASSERT_TRUE(game.waitUntil([&] { return view->currentDoneCount() == 1; }, 1));
    ASSERT_TRUE(player.playTo(4));
    // After its step it is idle again, 1000 to the right of where it ended:
    // still on this frame, but a touch on it takes nothing.
    EXPECT_EQ(hand->getOpacity(), 254);
    EXPECT_GT(hand->getPosition().x, 1000);
    EXPECT_LT(hand->getWorldBoundingBox().maxX(), visible.width);
    waitForInput(rig);
    const size_t mark = game.mark();
    game.tap(testsupport::GameHarness::worldCenter(hand));
    EXPECT_EQ(view->heldTool(), 0);
    EXPECT_EQ(game.count("effect", "play Tap.mp3", mark), 0u);
}

} // namespace
