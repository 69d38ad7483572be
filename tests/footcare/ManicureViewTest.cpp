// The manicure on the headless engine, driven by real touches: the set-up
// and the first page, the spray's threshold, the strip on its arrow, the
// clock's close and the peel, the hand's shift and the clipper's flights
// under their lock.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "footcare/ManicureView.h"
#include "tests/footcare/FootcareRig.h"
#include "tests/footcare/ManicurePlayer.h"
#include "tests/footcare/NailRubChecks.h"
#include "treatment/TreatmentParams.h"

using eng::Sprite;
using eng::Vec2;
using footcaretest::ManicurePlayer;
using gametest::kTimeTolerance;
using treatment::kDoneTag;
using Rig = footcaretest::SceneRig<ManicureView>;

namespace {

// Counts the cells that carry the done tag straight from the sprites, so the tests can hold the
// scene's own doneCount() against it. The count starts at 1 because foam(0) is a spare that the
// set-up parks far off the stage.
int fullFoam(ManicureView* view) {
    const treatment::ProgressCells& cells = view->treatmentFrame().cells;
    int n = 0;
    for (int i = 1; i <= cells.count(); ++i)
        if (cells.foam(i)->getTag() == kDoneTag) ++n;
    return n;
}

// Follows the scene's first seconds on the rig's clock: t0 is read after the one frame in which
// the scene enters, so 1.45 s falls just inside the start lock and 1.5 s plus two frames just past
// it.
TEST(ManicureView, SetUpLocksInputAndArmsTheSprayWhenTheFirstPageIsIn) {
    Rig rig;
    ASSERT_NE(rig.view, nullptr);
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    ASSERT_EQ(frame.tray.size(), ManicureView::kTraySpriteCount);
    for (int k = 1; k <= ManicureView::kTraySpriteCount; ++k)
        EXPECT_EQ(frame.tray.tool(k)->getPosition(), frame.tray.home(k) + Vec2(1000, 0)) << k;
    EXPECT_EQ(frame.tray.home(1), Vec2(83, 222));
    EXPECT_EQ(frame.tray.home(10), Vec2(311, 145));
    EXPECT_EQ(frame.cells.count(), ManicureView::kCellCount);
    EXPECT_EQ(frame.cells.foam(0)->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(frame.cells.foam(1)->getPosition(), Vec2(178, 228));
    EXPECT_EQ(frame.cells.foam(225)->getPosition(), Vec2(443, 648));
    // The clean hand lies exactly over the worked one and is only transparent, so the swap at the
    // end of the level needs no move, just a change of opacities.
    EXPECT_EQ(rig.view->cleanHand()->getPosition(), rig.view->hand()->getPosition());
    EXPECT_EQ(rig.view->cleanHand()->getOpacity(), 0);
    footcaretest::checkUntouchedNails(rig.view, ManicureView::kNailCount,
                                      {{"polish dirt", ManicureView::kPolishDirtTool},
                                       {"green dirt", ManicureView::kGreenDirtTool},
                                       {"nail tip", ManicureView::kClipper},
                                       {"polish", ManicureView::kPolishRemover}});
    // Out-of-range nails answer nothing.
    EXPECT_EQ(rig.view->nailLayer(6, 0), nullptr);
    // Nails run from 1 to 5, so 0 and 6 are the first numbers outside at each end; tool 5, the wax
    // strip, has no nail layers at all.
    EXPECT_EQ(rig.view->nailLayer(6, 6), nullptr);
    EXPECT_EQ(rig.view->nailLayer(5, 1), nullptr);

    rig.runTo(rig.t0 + 1.45);
    EXPECT_TRUE(frame.inputLocked());
    EXPECT_EQ(frame.tray.tool(1)->getOpacity(), treatment::kIdleOpacity);
    rig.runTo(rig.t0 + 1.5 + 2 * gametest::kFrame);
    EXPECT_FALSE(frame.inputLocked());
    EXPECT_EQ(frame.tray.tool(1)->getOpacity(), 255);
    // Tools 2 and 3 stand at their homes by now but are not armed, so a touch on them must leave
    // the held tool at 0.
    for (int k : {2, 3}) {
        rig.game->down(frame.tray.home(k));
        EXPECT_EQ(rig.view->heldTool(), 0) << k;
        rig.game->up(frame.tray.home(k));
    }
    rig.game->down(frame.tray.home(1));
    EXPECT_EQ(rig.view->heldTool(), ManicureView::kSpray);
}

// Sprays cell by cell and checks the scene's count after each move, until the move that locks the
// input, which is the sign that the step has ended.
TEST(ManicureView, TheSprayEndsAtTheTwoHundredAndFirstFullCell) {
    Rig rig;
    ManicurePlayer player(rig.harness(), rig.view);
    ASSERT_EQ(player.pickArmed(), ManicureView::kSpray);
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    // The spray works at its collider, which sits at this offset from the touch. Touching at p -
    // offset therefore puts the collider on the cell at p.
    const Vec2 offset = ManicureView::holdOf(ManicureView::kSpray).colliderOffset;
    bool ended = false;
    int before = 0;
    // The passes are capped so that a spray that never ends fails at the check below instead of
    // hanging the test.
    for (int pass = 0; pass < 60 && !ended; ++pass)
        for (Vec2 p : player.cellPoints()) {
            // Read before each move, so after the loop it holds the count from just before the
            // ending move.
            before = fullFoam(rig.view);
            player.bot.moveTo(p - offset);
            if (frame.inputLocked()) {
                ended = true;
                break;
            }
            // Reached only while the step is still open: the move that ends it also fills the
            // remaining cells, so it leaves the loop before these checks.
            ASSERT_EQ(rig.view->doneCount(), fullFoam(rig.view));
            ASSERT_LT(rig.view->doneCount(), ManicureView::kCellThreshold);
        }
    ASSERT_TRUE(ended);
    EXPECT_LT(before, ManicureView::kCellThreshold);
    // The count was below the threshold one move earlier, so a full set here shows that the ending
    // move forced the rest to full foam at once.
    EXPECT_EQ(fullFoam(rig.view), ManicureView::kCellCount);
    EXPECT_TRUE(frame.cells.foamPresent());
    // One cell of each of the 45 blocks swells.
    int swelling = 0;
    for (int i = 1; i <= frame.cells.count(); ++i)
        if (frame.cells.foam(i)->getNumberOfRunningActions() > 0) ++swelling;
    EXPECT_EQ(swelling, 45);
    player.bot.lift();
    ASSERT_TRUE(player.waitForStepAfter(0));
    EXPECT_EQ(frame.tray.tool(2)->getOpacity(), 255);
}

TEST(ManicureView, TheStripGoesOnItsArrowTheClockStopsAtOneEightyAndATapPeelsIt) {
    Rig rig;
    ManicurePlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(4));
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    // The strip on the hand and its tool in the tray are two sprites: the strip follows the finger
    // while the icon stays at home and only changes its picture.
    Sprite* strip = rig.view->strip();
    Sprite* icon = frame.tray.tool(ManicureView::kWaxStrip);

    // Released away from the arrow: back to the tray and parked, still armed.
    ASSERT_EQ(player.pickArmed(), ManicureView::kWaxStrip);
    EXPECT_TRUE(rig.view->arrow()->isVisible());
    player.bot.moveTo({500, 700});
    EXPECT_EQ(strip->getPosition(), Vec2(500, 700));
    EXPECT_EQ(icon->getPosition(), frame.tray.home(ManicureView::kWaxStrip));
    EXPECT_EQ(icon->pictureName(), "ManicureToolMove_5.png");
    player.bot.lift();
    rig.game->advance(0.8);
    // The strip is parked far off the stage rather than hidden, so its position tells whether it
    // is in use.
    EXPECT_EQ(strip->getPosition(), Vec2(100000, 100000));
    EXPECT_FALSE(rig.view->arrow()->isVisible());
    EXPECT_EQ(icon->getOpacity(), 255);
    EXPECT_EQ(icon->pictureName(), "ManicureToolPenal_5.png");

    // Laid on the arrow: the strip settles and the clock opens.
    ASSERT_TRUE(player.layStrip());
    EXPECT_EQ(strip->getPosition(), Vec2(277, 432));
    EXPECT_EQ(icon->pictureName(), "ManicureToolMove_5.png");
    EXPECT_EQ(icon->getOpacity(), treatment::kIdleOpacity);
    // The base for the clock's timing, read once layStrip() has returned.
    const double opened = rig.game->now();
    // Every touch is ignored while the clock is up.
    rig.game->advance(1.0);
    rig.game->tap(testsupport::GameHarness::worldCenter(strip));
    EXPECT_EQ(rig.view->currentStep(), 4);
    // The close is expected 0.5 + 181 * 0.05 = 9.55 s after the opening, so a limit of 12 s leaves
    // room without hiding a clock that never stops.
    ASSERT_TRUE(rig.game->waitUntil([&] { return !frame.clock.isOpen(); }, 12));
    // The ticking starts 0.5 s after the open; the 181st tick closes it.
    EXPECT_NEAR(rig.game->now() - opened, 0.5 + 181 * 0.05, 0.05);
    EXPECT_EQ(frame.clock.hand()->getRotation(), 180);
    // The closing tick is not counted: ticks() stays at 180, and the hand has turned one degree
    // for each counted tick.
    EXPECT_EQ(frame.clock.ticks(), 180);
    EXPECT_EQ(rig.view->waxCream()->getOpacity(), 0);
    // The clock's close alone does not make the strip ready; the done tag comes within the next
    // 0.75 s, and the tap that peels it is made only after that.
    EXPECT_NE(strip->getTag(), kDoneTag);
    rig.game->advance(0.75);
    EXPECT_EQ(strip->getTag(), kDoneTag);

    // The peel: hair gone, the strip animates away and the next page comes.
    rig.game->tap(testsupport::insideFrame(testsupport::GameHarness::worldCenter(strip)));
    EXPECT_FALSE(rig.view->hair()->isVisible());
    // The tap takes the done tag back and locks the input, so the strip no longer counts as ready
    // while it animates away.
    EXPECT_EQ(strip->getTag(), 0);
    EXPECT_TRUE(frame.inputLocked());
    ASSERT_TRUE(player.waitForStepAfter(4, 2));
    EXPECT_FALSE(strip->isVisible());
}

TEST(ManicureView, TheHandShiftsForTheClipperWhichFliesToEachNailUnderItsLock) {
    Rig rig;
    ManicurePlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(7));
    const treatment::TreatmentFrame& frame = rig.view->treatmentFrame();
    ASSERT_TRUE(rig.game->waitUntil([&] { return frame.tray.isActive(ManicureView::kClipper); }, 5));
    // For the clipper the hand sits 200 lower, at 250 instead of 450, and its nail layers go with
    // it: the remover's layer of nail 3 is at 795 here and at 995 once the hand is back up. The
    // clean hand stays at 450.
    EXPECT_EQ(rig.view->hand()->getPosition(), Vec2(320, 250));
    EXPECT_EQ(rig.view->cleanHand()->getPosition(), Vec2(320, 450));
    EXPECT_EQ(rig.view->nailLayer(ManicureView::kClipper, 1)->getPosition(), Vec2(45, 637));
    EXPECT_EQ(rig.view->nailLayer(ManicureView::kPolishRemover, 3)->getPosition(), Vec2(350, 795));
    EXPECT_EQ(rig.view->nailLayer(ManicureView::kGreenDirtTool, 3)->getPosition(), Vec2(343, 935));

    ASSERT_EQ(player.pickArmed(), ManicureView::kClipper);
    EXPECT_EQ(footcaretest::glowing(rig.view, 5), 5);
    Sprite* tip = rig.view->nailLayer(ManicureView::kClipper, 2);
    const Vec2 tipAt = tip->getPosition();
    const Vec2 offset = ManicureView::holdOf(ManicureView::kClipper).colliderOffset;
    player.bot.moveTo(tipAt - offset);
    // The base for the clipper's times, read right after the move that clips the nail.
    const double clipped = rig.game->now();
    EXPECT_EQ(tip->getTag(), kDoneTag);
    EXPECT_FALSE(rig.view->glows().hint(2)->isVisible());
    EXPECT_TRUE(rig.view->glows().hint(1)->isVisible());
    player.bot.lift();
    // The clipper flies to the nail's point.
    rig.game->advance(0.25);
    EXPECT_EQ(frame.tray.tool(ManicureView::kClipper)->getPosition(), ManicureView::nailPoint(2));
    // Armed again 4.2 s after the clip, input open at 4.5 s.
    // (It stays at 255 while it works: it is home, and hops again at 4.2 s.)
    Sprite* clipper = frame.tray.tool(ManicureView::kClipper);
    // Each wait runs to a moment counted from the clip, so the time already spent on the lift and
    // the flight is taken off and does not add up.
    rig.game->advance(clipped + 4.15 - rig.game->now());
    EXPECT_EQ(clipper->getPosition(), frame.tray.home(ManicureView::kClipper));
    EXPECT_EQ(clipper->pictureName(), "ManicureToolPenal_8.png");
    rig.game->advance(0.1);
    // The hop is what shows the re-arming, since the opacity is 255 before and after it. From 4.2
    // s to 4.5 s the tool is armed while the input is still locked, so both are checked.
    EXPECT_GT(clipper->getNumberOfRunningActions(), 0);
    EXPECT_EQ(clipper->getOpacity(), 255);
    EXPECT_TRUE(frame.tray.isActive(ManicureView::kClipper));
    EXPECT_TRUE(frame.inputLocked());
    rig.game->advance(clipped + 4.5 + 2 * gametest::kFrame - rig.game->now());
    EXPECT_FALSE(frame.inputLocked());
    EXPECT_EQ(tip->getOpacity(), 0);
    EXPECT_FALSE(tip->isVisible());
    // The cut tip ends 297 below where it was clipped, 3 up and 300 down, transparent and hidden.
    EXPECT_NEAR(tip->getPosition().y, tipAt.y + 3 - 300, kTimeTolerance);
    EXPECT_EQ(rig.view->doneCount(), 1);
    EXPECT_EQ(rig.view->heldTool(), 0);

    // The rest, then the polish remover: its page brings the hand back up.
    ASSERT_TRUE(player.clipNails());
    ASSERT_EQ(rig.view->currentStep(), 8);
    ASSERT_TRUE(player.playStep());
    // playStep() returns as soon as the step number has grown, so the test waits for the next tool
    // to be armed before it reads the hand's place.
    ASSERT_TRUE(rig.game->waitUntil([&] { return frame.tray.isActive(ManicureView::kFinalRub); }, 5));
    EXPECT_EQ(rig.view->hand()->getPosition(), Vec2(320, 450));
    EXPECT_EQ(rig.view->nailLayer(ManicureView::kPolishRemover, 3)->getPosition(), Vec2(350, 995));
}

// Both rows run in one scene and must stand in step order, because the steps only go forward. With
// one of five nails cleared, releasing the step 5 tool leaves no glow, while releasing the remover
// leaves the other four.
TEST(ManicureView, ThePolishRemoverPraisesAtEveryNailAndKeepsItsGlowsOnARelease) {
    Rig rig;
    ManicurePlayer player(rig.harness(), rig.view);
    footcaretest::checkNailRubs(
        rig, player, ManicureView::kNailCount,
        {{5, ManicureView::kPolishDirtTool, false, 0}, {8, ManicureView::kPolishRemover, true, 4}});
}

} // namespace
