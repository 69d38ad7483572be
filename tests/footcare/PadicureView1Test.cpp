// The second pedicure scene on the headless engine, driven by real touches:
// its set-up and locks (the wait clock and a quit popup included), the
// bandages, the clock and the tap-offs, the applicator, the hand and the wax
// strip, the nail tools with their glows, the shift of the leg and the cuts.
#include <gtest/gtest.h>

#include "engine/rendertexture/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "footcare/PadicureView1.h"
#include "navigation/SettingPanel.h"
#include "tests/footcare/FootcareRig.h"
#include "tests/footcare/NailRubChecks.h"
#include "tests/footcare/PadicurePlayer.h"
#include "tests/navigation/PanelTestKit.h"
#include "treatment/TreatmentParams.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;
using footcaretest::View1Player;
using gametest::kFrame;
using gametest::kTimeTolerance;
using treatment::kDoneTag;
using Rig = footcaretest::SceneRig<PadicureView1>;

namespace {

bool panelShown(Rig& rig) {
    return paneltest::settingsButton(rig.game, rig.view->panel())->isVisible();
}

TEST(PadicureView1, SetUpLaysTheCellsBelowTheirPointsAndArmsTheSoapAfterTheLock) {
    Rig rig;
    ASSERT_NE(rig.view, nullptr);
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    ASSERT_EQ(frame.cells.count(), PadicureView1::kCellCount);
    const std::vector<Vec2>& points = PadicureView1::cellPoints();
    ASSERT_EQ(points.size(), 195u);
    EXPECT_EQ(points[0], Vec2(129, 179));
    EXPECT_EQ(points[4], Vec2(147, 341));
    EXPECT_EQ(points[194], Vec2(267, 522));
    for (int i = 1; i <= frame.cells.count(); ++i) {
        ASSERT_EQ(frame.cells.foam(i)->getPosition(), points[static_cast<size_t>(i) - 1] - Vec2(0, 20)) << i;
        ASSERT_EQ(frame.cells.drop(i)->getPosition(), frame.cells.foam(i)->getPosition()) << i;
    }
    EXPECT_EQ(frame.cells.foam(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(frame.cells.drop(0)->getOpacity(), 0);
    // Each nail's four layers, by the tool that works them.
    footcaretest::checkUntouchedNails(
        rig.view, PadicureView1::kNailCount,
        {{"green dirt", 7}, {"polish dirt", 8}, {"nail tip", 9}, {"polish", 10}});
    // The rub hand waits idle, off screen; the shower's stream animates hidden.
    EXPECT_EQ(rig.view->rubHandSprite()->getOpacity(), treatment::kIdleOpacity);
    EXPECT_LT(rig.view->rubHandSprite()->getPositionX(), 0);
    Node* stream = rig.game->findByPicture("PadicureShowerAnim_1.png");
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isVisible());
    EXPECT_GT(stream->getNumberOfRunningActions(), 0);

    // Touches on tool 1's home during the lock do nothing; it is armed at 1.5 s.
    rig.runTo(rig.t0 + 1.45);
    rig.game->down(frame.tray.home(1));
    rig.game->up(frame.tray.home(1));
    EXPECT_EQ(rig.view->heldTool(), 0);
    rig.runTo(rig.t0 + 1.5 + 2 * kFrame);
    EXPECT_EQ(frame.tray.tool(1)->getOpacity(), 255);
    EXPECT_EQ(frame.tray.tool(2)->getOpacity(), treatment::kIdleOpacity);
    rig.game->down(frame.tray.home(2));
    EXPECT_EQ(rig.view->heldTool(), 0);
    rig.game->up(frame.tray.home(2));
    rig.game->down(frame.tray.home(1));
    EXPECT_EQ(rig.view->heldTool(), 1);
}

// A quit popup's buttons lie over the tray: while it is open a touch on the
// armed tool picks nothing, and once "no" has closed it the level goes on.
TEST(PadicureView1, AnOpenQuitPopupHoldsTheLevel) {
    Rig rig;
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    rig.runTo(rig.t0 + 1.6);
    paneltest::press(rig.game, paneltest::settingsButton(rig.game, rig.view->panel()));
    rig.game->advance(1.0);
    paneltest::press(rig.game, paneltest::homeButton(rig.game, rig.view->panel()));
    ASSERT_TRUE(IsQuitBool);
    rig.game->advance(1.0);
    rig.game->down(frame.tray.tool(1)->getPosition());
    rig.game->move(frame.tray.tool(1)->getPosition() + Vec2(0, 100));
    rig.game->up(frame.tray.tool(1)->getPosition() + Vec2(0, 100));
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(frame.tray.tool(1)->getPositionX(), frame.tray.home(1).x);
    paneltest::press(rig.game, rig.game->findByPicture("QuitBtn_2.png"));
    ASSERT_TRUE(rig.game->waitUntil([] { return !IsQuitBool; }, 1));
    rig.game->advance(1.0);
    View1Player player(rig.harness(), rig.view);
    EXPECT_EQ(player.pickArmed(), 1);
}

TEST(PadicureView1, BandagesThenTheClockThenTheTapOffsInOrder) {
    Rig rig;
    View1Player player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(3));
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(player.pickArmed(), 4);
        // The second page made the count the bandage to place next.
        EXPECT_EQ(rig.view->currentProgress(), k);
        EXPECT_FALSE(panelShown(rig));
        // The arrow stands over the injury to cover.
        Sprite* arrow = frame.arrow(1);
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_EQ(arrow->getPositionX(), rig.view->injury(k)->getPositionX());
        const size_t mark = rig.game->mark();
        for (int i = 0; i < 30 && rig.view->heldTool() == 4; ++i)
            player.bot.moveTo(arrow->getPosition());
        player.bot.lift();
        ASSERT_EQ(rig.view->heldTool(), 0);
        rig.game->advance(0.6 + kFrame);
        EXPECT_TRUE(rig.view->bandage(k)->isVisible());
        EXPECT_EQ(rig.game->count("effect", "play puzzlePut.mp3", mark), 1u);
        if (k < 3) {
            // Placed: the panel and praise, and the box hops on.
            EXPECT_TRUE(panelShown(rig));
            EXPECT_EQ(frame.tray.tool(4)->getOpacity(), 255);
            EXPECT_EQ(rig.view->currentProgress(), k + 1);
        } else {
            // The third opens the clock instead; the panel stays hidden.
            EXPECT_FALSE(panelShown(rig));
            EXPECT_TRUE(rig.view->isClockOpen());
            EXPECT_EQ(frame.tray.tool(4)->getOpacity(), treatment::kIdleOpacity);
            EXPECT_EQ(rig.view->currentProgress(), 0);
        }
    }
    // The clock closes on its 181st tick; until then touches are dropped and
    // the injuries stay.
    const double opened = rig.game->now();
    const size_t mark = rig.game->mark();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(rig.view->injury(i)->getOpacity(), 255) << i;
    rig.game->tap(rig.view->bandage(1)->getPosition());
    ASSERT_TRUE(rig.game->waitUntil([&] { return !rig.view->isClockOpen(); }, 12));
    const double closed = rig.game.timeOf("effect", "play pop up Window close.mp3", mark);
    EXPECT_NEAR(closed - opened, 0.5 + 181 * 0.05, 3 * kFrame);
    EXPECT_EQ(frame.clock.hand()->getRotation(), 181);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(rig.view->injury(i)->getOpacity(), 0) << i;
    // Bandage 2 is not yet the one to take off; bandage 1 becomes it 0.7 s
    // after the close, with the hint hand over it.
    EXPECT_NE(rig.view->bandage(1)->getTag(), kDoneTag);
    rig.runTo(closed + 0.75);
    EXPECT_EQ(rig.view->bandage(1)->getTag(), kDoneTag);
    EXPECT_TRUE(frame.hintHand.sprite()->isVisible());
    ASSERT_TRUE(player.bot.waitForInput(1));
    rig.game->tap(testsupport::GameHarness::worldCenter(rig.view->bandage(2)));
    EXPECT_TRUE(rig.view->bandage(2)->isVisible());
    EXPECT_EQ(rig.view->currentProgress(), 0);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        Sprite* bandage = rig.view->bandage(i);
        ASSERT_TRUE(player.tapWhenOpen(bandage, [&] { return bandage->getTag() == kDoneTag; }));
        EXPECT_EQ(rig.view->currentProgress(), i);
        EXPECT_FALSE(frame.hintHand.sprite()->isVisible());
        // The next bandage opens 0.7 s later; the 1.5 s lock covers that.
        if (i < 3) {
            rig.game->advance(0.6);
            EXPECT_NE(rig.view->bandage(i + 1)->getTag(), kDoneTag);
            rig.game->advance(0.2);
            EXPECT_EQ(rig.view->bandage(i + 1)->getTag(), kDoneTag);
            EXPECT_TRUE(frame.inputLocked());
        }
    }
    // The last tap-off arms the applicator 0.6 s later.
    rig.game->advance(0.5);
    EXPECT_EQ(rig.view->currentStep(), 3);
    rig.game->advance(0.2);
    EXPECT_EQ(rig.view->currentStep(), 4);
    EXPECT_EQ(frame.tray.tool(5)->getOpacity(), 255);
}

TEST(PadicureView1, TheApplicatorSweepsByItselfAndTheHandSpreadsTheWax) {
    Rig rig;
    View1Player player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(4));
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    ASSERT_EQ(player.pickArmed(), 5);
    Sprite* arrow = frame.arrow(1);
    EXPECT_EQ(arrow->getPositionX(), 335);
    // The point 200 left of and 100 below the finger reaches the arrow.
    player.bot.moveTo(arrow->getPosition() + Vec2(200, 100));
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_FALSE(arrow->isVisible());
    player.bot.lift();
    Sprite* applicator = frame.tray.tool(5);
    rig.game->advance(0.3);
    EXPECT_NEAR(applicator->getPositionX(), 507, 4); // one frame either way
    rig.game->advance(0.5);
    EXPECT_NEAR(applicator->getPositionX(), 601, 1);
    Node* blob = rig.game->findByPicture("PadicureToolMove_5_2.png");
    ASSERT_TRUE(player.waitForStepAfter(4, 3));
    EXPECT_EQ(blob->getScale(), 1);
    EXPECT_EQ(applicator->getOpacity(), treatment::kIdleOpacity);

    // The hand comes in and hops; a rub that stops short keeps what it did.
    Sprite* hand = rig.view->rubHandSprite();
    ASSERT_TRUE(rig.game->waitUntil([&] { return hand->getOpacity() == 255; }, 2));
    EXPECT_EQ(hand->getPositionX(), 95);
    ASSERT_TRUE(player.bot.waitForInput(2));
    player.bot.pickUp(hand);
    ASSERT_EQ(rig.view->heldTool(), PadicureView1::kRubHandId);
    Node* cream = rig.game->findByPicture("PadicureWaxCream.png");
    player.bot.rub(cream->getPosition(), 60);
    EXPECT_EQ(cream->getOpacity(), 120);
    EXPECT_EQ(blob->getOpacity(), 135);
    const size_t mark = rig.game->mark();
    player.bot.lift();
    EXPECT_EQ(rig.game->count("effect", "play Tool Entry & Exit 1.mp3", mark), 1u);
    ASSERT_TRUE(rig.game->waitUntil([&] { return rig.view->heldTool() == 0 && player.inputOpen(); }, 2));
    player.bot.pickUp(hand);
    ASSERT_EQ(rig.view->heldTool(), PadicureView1::kRubHandId);
    // 126 raises in all, then the 127th move ends the rub.
    player.bot.rub(cream->getPosition(), 66);
    EXPECT_EQ(cream->getOpacity(), 252);
    EXPECT_FALSE(frame.inputLocked());
    player.bot.rub(cream->getPosition(), 1);
    EXPECT_EQ(cream->getOpacity(), 255);
    EXPECT_EQ(cream->getTag(), kDoneTag);
    EXPECT_EQ(blob->getOpacity(), 0);
    EXPECT_EQ(rig.view->currentStep(), 5);
    player.bot.lift();
    ASSERT_TRUE(rig.game->waitUntil([&] { return frame.tray.tool(6)->getOpacity() == 255; }, 2));
    EXPECT_LT(hand->getPositionX(), -500);
}

TEST(PadicureView1, TheWaxStripErasesTheSnapshotAndEndsAtNinetySixMarkers) {
    Rig rig;
    View1Player player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(5));
    ASSERT_TRUE(player.rubWax());
    ASSERT_EQ(player.pickArmed(), 6);
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    EXPECT_TRUE(rig.view->isMaskRendered());
    EXPECT_FALSE(rig.game->findByPicture("Padicure_FLagShopHair.png")->isVisible());
    // The markers are the first 102 foam cells, on their own table.
    for (int i = 1; i <= PadicureView1::kMarkerCount; ++i)
        ASSERT_EQ(frame.cells.foam(i)->getPosition(),
                  PadicureView1::markerPoints()[static_cast<size_t>(i) - 1]);
    const Vec2 offset = PadicureView1::holdOf(6).colliderOffset;
    for (int i = 1; i <= 20; ++i)
        player.bot.moveTo(frame.cells.foam(i)->getPosition() - offset);
    const int cleared = rig.view->currentProgress();
    ASSERT_GT(cleared, 0);
    player.bot.lift();
    ASSERT_TRUE(rig.game->waitUntil([&] { return player.inputOpen() && rig.view->heldTool() == 0; }, 2));
    // Picked again: the same snapshot, the markers still cleared.
    const size_t visits = frame.snapshot.texture()->visitCount();
    ASSERT_EQ(player.pickArmed(), 6);
    EXPECT_EQ(frame.snapshot.texture()->visitCount(), visits);
    EXPECT_EQ(rig.view->currentProgress(), cleared);
    int last = 0;
    bool ended = false;
    for (int pass = 0; pass < 10 && !ended; ++pass)
        for (int i = 1; i <= PadicureView1::kMarkerCount && !ended; ++i) {
            last = rig.view->currentProgress();
            player.bot.moveTo(frame.cells.foam(i)->getPosition() - offset);
            ended = frame.inputLocked();
        }
    ASSERT_TRUE(ended);
    EXPECT_LT(last, PadicureView1::kWaxMarkers);
    EXPECT_FALSE(rig.view->isMaskRendered());
    for (int i = 1; i <= PadicureView1::kMarkerCount; ++i)
        ASSERT_EQ(frame.cells.foam(i)->getTag(), 0) << i;
    player.bot.lift();
    ASSERT_TRUE(player.waitForStepAfter(5));
}

TEST(PadicureView1, GlowsMarkTheNailsLeftAndTheRubsWorkEveryNailUnderTheTool) {
    Rig rig;
    View1Player player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(6));
    const treatment::GlowHints& glows = rig.view->glows();
    ASSERT_EQ(player.pickArmed(), 7);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(glows.hint(i)->isVisible()) << i;
        EXPECT_EQ(glows.hint(i)->getPosition(), rig.view->nailLayer(7, i)->getPosition() - Vec2(0, 20)) << i;
    }
    // Halfway between nails 2 and 3, one collider works on both.
    const Vec2 offset = PadicureView1::holdOf(7).colliderOffset;
    const Vec2 between =
        (rig.view->nailLayer(7, 2)->getPosition() + rig.view->nailLayer(7, 3)->getPosition()) * 0.5f;
    player.bot.moveTo(between - offset);
    EXPECT_EQ(rig.view->nailLayer(7, 2)->getOpacity(), 253);
    EXPECT_EQ(rig.view->nailLayer(7, 3)->getOpacity(), 253);
    EXPECT_FALSE(glows.hint(2)->isVisible());
    EXPECT_FALSE(glows.hint(3)->isVisible());
    EXPECT_TRUE(glows.hint(1)->isVisible());
    // A release hides every glow; the next pick shows those of the nails left.
    player.bot.lift();
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(glows.hint(i)->isVisible()) << i;
    ASSERT_TRUE(player.rubNails(7));

    // The polish dirt: each nail sparkles, only the fifth shows the panel.
    ASSERT_EQ(player.pickArmed(), 8);
    const Vec2 offset8 = PadicureView1::holdOf(8).colliderOffset;
    EXPECT_EQ(rig.view->treatmentFrame().collider()->getScaleX(), 1.0f);
    for (int nail = 1; nail <= 5; ++nail) {
        Sprite* layer = rig.view->nailLayer(8, nail);
        const size_t mark = rig.game->mark();
        player.bot.rub(layer->getPosition() - offset8, 300, [&] { return layer->getTag() == kDoneTag; });
        ASSERT_EQ(layer->getTag(), kDoneTag);
        EXPECT_EQ(rig.view->treatmentFrame().collider()->getScaleX(), 1.5f);
        EXPECT_EQ(rig.game->count("effect", "play Sparkle68.mp3", mark), 1u);
        EXPECT_EQ(panelShown(rig), nail == 5) << nail;
    }
    player.bot.lift();
    ASSERT_TRUE(player.waitForStepAfter(7));
    // Then the leg and the polish and tip layers move 200 down.
    ASSERT_TRUE(
        rig.game->waitUntil([&] { return rig.view->treatmentFrame().tray.tool(9)->getOpacity() == 255; }, 2));
    EXPECT_EQ(rig.game->findByPicture("Padicure_FLag.png")->getPosition(), Vec2(320, 278));
    EXPECT_EQ(rig.view->nailLayer(9, 1)->getPosition(), Vec2(504, 531));
    EXPECT_EQ(rig.view->nailLayer(10, 5)->getPosition(), Vec2(173, 711));
    EXPECT_EQ(rig.view->nailLayer(7, 1)->getPosition(), Vec2(504, 722));
}

TEST(PadicureView1, TheCutterCutsTheLowerNumberedTipAndTakesFourSeconds) {
    Rig rig;
    View1Player player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(8));
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    ASSERT_EQ(player.pickArmed(), 9);
    // Tips 2 and 3 both under the collider: tip 2 is cut, tip 3 is not.
    const Vec2 offset = PadicureView1::holdOf(9).colliderOffset;
    Sprite* tip2 = rig.view->nailLayer(9, 2);
    Sprite* tip3 = rig.view->nailLayer(9, 3);
    const Vec2 tip2At = tip2->getPosition();
    const size_t mark = rig.game->mark();
    const double cut = rig.game->now() + kFrame;
    player.bot.moveTo((tip2->getPosition() + tip3->getPosition()) * 0.5f - offset);
    ASSERT_EQ(tip2->getTag(), kDoneTag);
    EXPECT_NE(tip3->getTag(), kDoneTag);
    player.bot.lift();
    rig.game->advance(0.2 + kFrame);
    EXPECT_EQ(frame.tray.tool(9)->getPosition(), Vec2(439, 709));
    // Three clips, each lifting the tip by 1; the tip falls after the third.
    ASSERT_TRUE(
        rig.game->waitUntil([&] { return rig.game->count("effect", "play Sparkle68.mp3", mark) > 0; }, 4));
    EXPECT_EQ(rig.game->count("effect", "play PlukerSound.mp3", mark), 3u);
    EXPECT_NEAR(rig.game.timeOf("effect", "play Sparkle68.mp3", mark) - cut, 3.2, 2 * kFrame);
    EXPECT_EQ(tip2->getPositionY(), tip2At.y + 3);
    EXPECT_EQ(rig.view->currentProgress(), 0);
    rig.game->advance(0.3 + kFrame);
    EXPECT_FALSE(tip2->isVisible());
    EXPECT_EQ(rig.view->currentProgress(), 1);
    // Input stays locked through the cut and the counting.
    EXPECT_TRUE(frame.inputLocked());
    ASSERT_TRUE(player.bot.waitForInput(2));
    EXPECT_NEAR(rig.game->now() - cut, 4.5, 2 * kFrame);
    EXPECT_EQ(frame.tray.tool(9)->getOpacity(), 255);
    EXPECT_EQ(rig.view->heldTool(), 0);
    // A cut tip never answers again.
    ASSERT_EQ(player.pickArmed(), 9);
    player.bot.moveTo(tip2->getPosition() - offset);
    EXPECT_FALSE(frame.inputLocked());
    player.bot.lift();
}

TEST(PadicureView1, AnEarlyPolishRemoverReleaseKeepsItsGlowsAndItsAnchor) {
    Rig rig;
    View1Player player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(9));
    ASSERT_EQ(player.pickArmed(), 10);
    Sprite* remover = rig.view->treatmentFrame().tray.tool(10);
    player.bot.rub(rig.view->nailLayer(10, 1)->getPosition() - PadicureView1::holdOf(10).colliderOffset, 3);
    player.bot.lift();
    rig.game->advance(0.5);
    EXPECT_EQ(remover->getAnchorPoint(), Vec2(0.55f, 0.4f));
    EXPECT_FALSE(rig.view->glows().hint(1)->isVisible());
    for (int i = 2; i <= 5; ++i)
        EXPECT_TRUE(rig.view->glows().hint(i)->isVisible()) << i;
    EXPECT_EQ(remover->getOpacity(), 255);
}

} // namespace
