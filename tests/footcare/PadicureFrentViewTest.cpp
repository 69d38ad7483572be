// The first pedicure scene on the headless engine, driven by real touches:
// its set-up and start lock, the wash steps' thresholds, the erasing steps'
// stamps and markers, the lotion, releases, and the hand-over to the second
// scene (with a quit popup open in its last moments too).
#include <gtest/gtest.h>

#include "engine/rendertexture/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "footcare/PadicureFrentView.h"
#include "navigation/SettingPanel.h"
#include "tests/footcare/FootcareRig.h"
#include "tests/footcare/PadicurePlayer.h"
#include "tests/navigation/PanelTestKit.h"
#include "treatment/TreatmentParams.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;
using footcaretest::FrentPlayer;
using gametest::kTimeTolerance;
using treatment::kDoneTag;
using Rig = footcaretest::SceneRig<PadicureFrentView>;

namespace {

int doneFoam(const PadicureFrentView* view) {
    int n = 0;
    for (Sprite* cell : view->treatmentFrame().cells.foamCells())
        if (cell && cell != view->treatmentFrame().cells.foam(0) && cell->getTag() == kDoneTag) ++n;
    return n;
}

TEST(PadicureFrentView, SetUpShowsTheLegAndBringsTheFirstPageAfterTheStartLock) {
    Rig rig;
    ASSERT_NE(rig.view, nullptr);
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    // The whole tray starts 1000 to the right of its homes; nothing is armed.
    ASSERT_EQ(frame.tray.size(), PadicureFrentView::kTraySpriteCount);
    for (int k = 1; k <= PadicureFrentView::kTraySpriteCount; ++k) {
        EXPECT_EQ(frame.tray.tool(k)->getPosition(), frame.tray.home(k) + Vec2(1000, 0)) << k;
        EXPECT_EQ(frame.tray.tool(k)->getOpacity(), treatment::kIdleOpacity) << k;
    }
    EXPECT_EQ(frame.tray.home(1), Vec2(93, 149));
    EXPECT_EQ(frame.tray.home(6), Vec2(311, 145));
    // Only the leg shows: the clean leg and every cell are transparent.
    EXPECT_EQ(rig.game->findByPicture("PadicureBLag_1.png")->getOpacity(), 0);
    EXPECT_TRUE(rig.game->findByPicture("PadicureIceDurt.png")->isVisible());
    EXPECT_TRUE(rig.game->findByPicture("PadicureLagCreack.png")->isVisible());
    ASSERT_EQ(frame.cells.count(), PadicureFrentView::kCellCount);
    for (int i = 0; i <= frame.cells.count(); ++i) {
        EXPECT_EQ(frame.cells.foam(i)->getOpacity(), 0) << i;
        EXPECT_EQ(frame.cells.drop(i)->getPosition(), frame.cells.foam(i)->getPosition()) << i;
    }
    EXPECT_EQ(frame.cells.foam(0)->getPosition(), Vec2(0, 0));
    const struct {
        int cell;
        Vec2 point;
    } rows[] = {{1, {344, 1002}}, {2, {321, 989}},  {3, {303, 962}},   {8, {286, 808}},
                {27, {401, 270}}, {43, {562, 728}}, {189, {455, 818}}, {190, {398, 786}}};
    for (const auto& row : rows)
        EXPECT_EQ(frame.cells.foam(row.cell)->getPosition(), row.point) << row.cell;

    // A touch on where tool 1 will stand, during the start lock, does nothing.
    rig.runTo(rig.t0 + 1.45);
    rig.game->down(frame.tray.home(1));
    rig.game->up(frame.tray.home(1));
    EXPECT_EQ(rig.view->heldTool(), 0);
    // The first page arrives as the lock ends and arms tool 1 only.
    rig.runTo(rig.t0 + 1.5 + 2 * gametest::kFrame);
    // (Tool 1 has started to hop.)
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(frame.tray.tool(k)->getPosition().x, frame.tray.home(k).x) << k;
        EXPECT_NEAR(frame.tray.tool(k)->getPosition().y, frame.tray.home(k).y, 10) << k;
    }
    EXPECT_EQ(frame.tray.tool(1)->getOpacity(), 255);
    EXPECT_FALSE(frame.inputLocked());
    // Tools 2 and 3 are on screen, but idle: touching them picks nothing.
    for (int k : {2, 3}) {
        rig.game->down(frame.tray.home(k));
        EXPECT_EQ(rig.view->heldTool(), 0) << k;
        rig.game->up(frame.tray.home(k));
    }
    rig.game->down(frame.tray.home(1));
    EXPECT_EQ(rig.view->heldTool(), 1);
}

TEST(PadicureFrentView, TheSoapEndsAtTheHundredAndSeventySixthFullCell) {
    Rig rig;
    FrentPlayer player(rig.harness(), rig.view);
    ASSERT_EQ(player.pickArmed(), 1);
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    bool ended = false;
    int before = 0;
    for (int pass = 0; pass < 40 && !ended; ++pass) {
        for (Vec2 p : player.cellPoints()) {
            before = doneFoam(rig.view);
            player.bot.moveTo(p);
            if (frame.inputLocked()) {
                ended = true;
                break;
            }
            // Until the end every full cell is counted, and no more.
            ASSERT_EQ(rig.view->currentProgress(), doneFoam(rig.view));
            ASSERT_LT(rig.view->currentProgress(), PadicureFrentView::kWashThreshold);
        }
    }
    ASSERT_TRUE(ended);
    EXPECT_LT(before, PadicureFrentView::kWashThreshold);
    // The rest is forced to full foam at once, and the foam pulses.
    EXPECT_EQ(doneFoam(rig.view), PadicureFrentView::kCellCount);
    for (int i = 1; i <= frame.cells.count(); ++i)
        ASSERT_EQ(frame.cells.foam(i)->getOpacity(), 255) << i;
    EXPECT_TRUE(frame.cells.foamPresent());
    EXPECT_EQ(rig.view->currentProgress(), 0);
    // One random cell of each of the 38 blocks of five swells.
    int swelling = 0;
    for (int i = 1; i <= frame.cells.count(); ++i)
        if (frame.cells.foam(i)->getNumberOfRunningActions() > 0) ++swelling;
    EXPECT_EQ(swelling, 38);
    player.bot.lift();
    ASSERT_TRUE(player.waitForStepAfter(0));
    EXPECT_EQ(frame.tray.tool(2)->getOpacity(), 255);
    EXPECT_EQ(frame.tray.tool(1)->getOpacity(), treatment::kIdleOpacity);
}

TEST(PadicureFrentView, TheShowerFadesTheSoapDirtAndItsFirstRinsedCellClearsIt) {
    Rig rig;
    FrentPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(1));
    ASSERT_EQ(player.pickArmed(), 2);
    Node* dirt = rig.game->findByPicture("PadicureBSoapDurt.png");
    const Vec2 offset = PadicureFrentView::holdOf(2).colliderOffset;
    // A spot over the dirt's box: each move there takes 5 from it.
    const Vec2 spot = dirt->getPosition() - offset;
    int expected = 255;
    for (int i = 0; i < 4; ++i) {
        player.bot.moveTo(spot + Vec2(i % 2 ? 1.f : -1.f, 0));
        if (rig.view->currentProgress() > 0) break;
        expected -= 5;
        EXPECT_EQ(dirt->getOpacity(), expected) << i;
    }
    // Rub on until the first cell is rinsed: the dirt goes at once.
    for (int i = 0; i < 200 && rig.view->currentProgress() == 0; ++i)
        player.bot.moveTo(spot + Vec2(i % 2 ? 2.f : -2.f, 0));
    ASSERT_GT(rig.view->currentProgress(), 0);
    EXPECT_EQ(dirt->getOpacity(), 0);
    EXPECT_EQ(dirt->getTag(), kDoneTag);
}

TEST(PadicureFrentView, EraseMovesOfTwoUnitsStampNothingYetCountTheMarkers) {
    Rig rig;
    FrentPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(3));
    ASSERT_EQ(player.pickArmed(), 4);
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    EXPECT_TRUE(rig.view->isMaskRendered());
    // The overlay holds cracks and ice; the real ice is hidden.
    EXPECT_FALSE(rig.game->findByPicture("PadicureIceDurt.png")->isVisible());
    EXPECT_TRUE(rig.game->findByPicture("PadicureLagCreack.png")->isVisible());
    eng::RenderTexture* overlay = frame.snapshot.texture();
    ASSERT_NE(overlay, nullptr);

    const Vec2 start = frame.cells.drop(100)->getPosition();
    player.bot.moveTo(start);
    const size_t stamps = overlay->stampCount();
    const int markers = rig.view->currentProgress();
    EXPECT_GT(markers, 0);
    // Steps of 2 units: no stamp, but new markers under the collider count.
    Vec2 p = start;
    for (int i = 0; i < 30; ++i) {
        p += Vec2(0, 2);
        player.bot.moveTo(p);
    }
    EXPECT_EQ(overlay->stampCount(), stamps);
    EXPECT_GT(rig.view->currentProgress(), markers);
    // One move of 10.5 units: ten stamps.
    player.bot.moveTo(p + Vec2(10.5f, 0));
    EXPECT_EQ(overlay->stampCount(), stamps + 10);
}

TEST(PadicureFrentView, ErasingStepsEndPastTheirMarkerCounts) {
    Rig rig;
    FrentPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(3));
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    for (int tool : {4, 5}) {
        SCOPED_TRACE(tool);
        const int threshold = tool == 4 ? PadicureFrentView::kIceMarkers : PadicureFrentView::kCrackMarkers;
        ASSERT_EQ(player.pickArmed(), tool);
        int last = 0;
        bool ended = false;
        for (int pass = 0; pass < 20 && !ended; ++pass)
            for (Vec2 p : player.cellPoints()) {
                last = rig.view->currentProgress();
                player.bot.moveTo(p - PadicureFrentView::holdOf(tool).colliderOffset);
                if (frame.inputLocked()) {
                    ended = true;
                    break;
                }
                ASSERT_LE(rig.view->currentProgress(), threshold);
            }
        ASSERT_TRUE(ended);
        EXPECT_LE(last, threshold);
        // The overlay is cleared and the markers are free for the next step.
        EXPECT_EQ(rig.view->currentProgress(), 0);
        for (int i = 1; i <= frame.cells.count(); ++i)
            ASSERT_EQ(frame.cells.drop(i)->getTag(), 0) << i;
        player.bot.lift();
        ASSERT_TRUE(player.waitForStepAfter(tool - 1));
        EXPECT_FALSE(rig.view->isMaskRendered());
    }
    // The crack step's overlay held only the cracks; the real ones are hidden.
    EXPECT_FALSE(rig.game->findByPicture("PadicureLagCreack.png")->isVisible());
}

TEST(PadicureFrentView, ReleasingHalfwaySendsTheToolHomeAndKeepsTheProgress) {
    Rig rig;
    FrentPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(3));
    ASSERT_EQ(player.pickArmed(), 4);
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    for (int i = 1; i <= 20; ++i)
        player.bot.moveTo(frame.cells.drop(i)->getPosition());
    const int progress = rig.view->currentProgress();
    ASSERT_GT(progress, 0);
    const size_t visits = frame.snapshot.texture()->visitCount();
    const size_t mark = rig.game->mark();
    player.bot.lift();
    EXPECT_EQ(rig.game->count("effect", "play Panel Exit.mp3", mark), 1u);
    // Touches during the 0.7 s lock do nothing.
    rig.game->advance(0.5);
    rig.game->down(gametest::picture(rig.game, "PadicureBPenalTool_4.png")->getPosition());
    EXPECT_EQ(rig.view->heldTool(), 0);
    rig.game->up(frame.tray.home(4));
    ASSERT_TRUE(player.bot.waitForInput(1));
    EXPECT_EQ(frame.tray.tool(4)->getPosition().x, frame.tray.home(4).x);
    EXPECT_EQ(frame.tray.tool(4)->getOpacity(), 255);
    // Picked again, the same overlay goes on; nothing is redrawn.
    ASSERT_EQ(player.pickArmed(), 4);
    EXPECT_EQ(frame.snapshot.texture()->visitCount(), visits);
    EXPECT_EQ(rig.view->currentProgress(), progress);
}

TEST(PadicureFrentView, TheLotionEndsOnItsHundredAndTwentySeventhMove) {
    Rig rig;
    FrentPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(5));
    ASSERT_EQ(player.pickArmed(), 6);
    Node* clean = rig.game->findByPicture("PadicureBLag_1.png");
    Node* leg = rig.game->findByPicture("PadicureBLag.png");
    for (int i = 1; i <= 126; ++i)
        player.bot.moveTo(clean->getPosition() + Vec2(i % 2 ? 3.f : -3.f, 0));
    EXPECT_EQ(clean->getOpacity(), 252);
    EXPECT_FALSE(rig.view->treatmentFrame().inputLocked());
    player.bot.moveTo(clean->getPosition());
    EXPECT_EQ(clean->getOpacity(), 255);
    EXPECT_EQ(clean->getTag(), kDoneTag);
    EXPECT_EQ(leg->getOpacity(), 0);
    EXPECT_TRUE(rig.view->treatmentFrame().inputLocked());
}

// From the lotion's end: the return (0.5 s), the delay (0.3 s), the last page
// (1.0 s), then the 0.5 s fade, with no level-end call of this scene.
TEST(PadicureFrentView, HandsOverOnePointEightSecondsAfterTheLotion) {
    Rig rig;
    FrentPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(5));
    ASSERT_EQ(player.pickArmed(), 6);
    const size_t mark = rig.game->mark();
    const bool ended = player.bot.rub(rig.game->findByPicture("PadicureBLag_1.png")->getPosition(), 200,
                                      [&] { return rig.view->treatmentFrame().inputLocked(); });
    ASSERT_TRUE(ended);
    const double end = rig.game->now();
    player.bot.lift();
    ASSERT_TRUE(rig.harness().waitForScene("PadicureView1", 3));
    const double sparkle = rig.game.timeOf("effect", "play Sparkle68.mp3", mark);
    EXPECT_NEAR(sparkle, end, kTimeTolerance);
    EXPECT_NEAR(rig.game.timeOf("effect", "play Panel Entry.mp3", mark) - end, 0.8, kTimeTolerance);
    EXPECT_NEAR(rig.game.timeOf("scene", "PadicureView1", mark) - end, PadicureFrentView::kHandOverDelay,
                kTimeTolerance);
    EXPECT_EQ(rig.game->count("store", "set IsViewDone_4", mark), 0u);
    EXPECT_EQ(rig.game->count("effect", "play Kids Cheering Sound Effect.mp3", mark), 0u);
}

// A quit popup opened before the hand-over holds it until answered: "no"
// lets the fade go on, "yes" leads to the level map; the flag never stays set.
TEST(PadicureFrentView, AQuitPopupHoldsTheHandOverUntilItIsAnswered) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        Rig rig;
        FrentPlayer player(rig.harness(), rig.view);
        ASSERT_TRUE(player.playTo(5));
        ASSERT_EQ(player.pickArmed(), 6);
        ASSERT_TRUE(player.bot.rub(rig.game->findByPicture("PadicureBLag_1.png")->getPosition(), 200,
                                   [&] { return rig.view->treatmentFrame().inputLocked(); }));
        player.bot.lift();
        // The panel shows again with the step's end: open its fan, then the
        // quit popup, before the hand-over's moment.
        paneltest::press(rig.game, paneltest::settingsButton(rig.game, rig.view->panel()));
        rig.game->advance(1.0);
        paneltest::press(rig.game, paneltest::homeButton(rig.game, rig.view->panel()));
        ASSERT_TRUE(IsQuitBool);
        ASSERT_EQ(rig.game->scene()->sceneName(), "PadicureFrentView");
        rig.game->advance(3);
        EXPECT_EQ(rig.game->scene()->sceneName(), "PadicureFrentView");
        EXPECT_TRUE(rig.view->isHandOverWaiting());
        Node* button = gametest::picture(rig.game, yes ? "QuitBtn_1.png" : "QuitBtn_2.png");
        ASSERT_NE(button, nullptr);
        rig.game->tap(testsupport::GameHarness::worldCenter(button));
        ASSERT_TRUE(rig.harness().waitForScene(yes ? "LevelScreen" : "PadicureView1", 3));
        EXPECT_FALSE(IsQuitBool);
        rig.game->advance(1);
        EXPECT_EQ(rig.game->scene()->sceneName(), yes ? "LevelScreen" : "PadicureView1");
    }
}

} // namespace
