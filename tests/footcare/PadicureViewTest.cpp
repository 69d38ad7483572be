// The further pedicure on the headless engine, created on its own and driven
// by real touches: the set-up and its 1-based tables, the thresholds of the
// soap, the shower and the towel, the towel's own box, the strip on its arrow,
// the clock's close and the peel, the clipper found by its collider alone and
// its flight under the lock, and the praise and glows of the toe tools.
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "footcare/PadicureView.h"
#include "tests/footcare/FootcareRig.h"
#include "tests/footcare/LimbCarePlayer.h"
#include "tests/footcare/NailRubChecks.h"
#include "tests/navigation/PanelTestKit.h"
#include "treatment/TouchRules.h"
#include "treatment/TreatmentParams.h"

using eng::Rect;
using eng::Sprite;
using eng::Vec2;
using gametest::kTimeTolerance;
using treatment::kDoneTag;
using treatment::kIdleOpacity;
using Player = footcaretest::LimbCarePlayer<PadicureView>;
using Rig = footcaretest::SceneRig<PadicureView>;

namespace {

int glowing(PadicureView* view) {
    return footcaretest::glowing(view, PadicureView::kToeCount);
}

TEST(PadicureView, SetUpBuildsItsTablesFromOneAndArmsTheSoapWhenTheFirstPageIsIn) {
    Rig rig;
    ASSERT_NE(rig.view, nullptr);
    PadicureView* view = rig.view;
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    ASSERT_EQ(frame.tray.size(), PadicureView::kTraySpriteCount);
    EXPECT_EQ(frame.tray.tool(0), nullptr);
    EXPECT_EQ(frame.tray.tool(PadicureView::kTraySpriteCount + 1), nullptr);
    for (int k = 1; k <= PadicureView::kTraySpriteCount; ++k)
        EXPECT_EQ(frame.tray.tool(k)->getPosition(), frame.tray.home(k) + Vec2(1000, 0)) << k;
    EXPECT_EQ(frame.tray.home(1), Vec2(93, 149));
    EXPECT_EQ(frame.tray.home(PadicureView::kFinalRub), Vec2(311, 145));
    // The unused tool waits hidden at the wax cream's home; the prop is never idle.
    Sprite* unused = frame.tray.tool(PadicureView::kUnusedTool);
    EXPECT_FALSE(unused->isVisible());
    EXPECT_EQ(frame.tray.home(PadicureView::kUnusedTool), frame.tray.home(PadicureView::kWaxCream));
    EXPECT_EQ(frame.tray.tool(PadicureView::kProp)->getOpacity(), 255);
    EXPECT_EQ(frame.tray.tool(PadicureView::kWaxCream)->getLocalZOrder(), 1);

    // Cells lie 20 below their table points, each drop on its foam; cell 0
    // stays at the origin.
    ASSERT_EQ(frame.cells.count(), PadicureView::kCellCount);
    ASSERT_EQ(PadicureView::cellPoints().size(), size_t(PadicureView::kCellCount));
    EXPECT_EQ(frame.cells.foam(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(frame.cells.drop(0)->getPosition(), Vec2(0, 0));
    for (int i = 1; i <= PadicureView::kCellCount; ++i) {
        const Vec2 point = PadicureView::cellPoints()[size_t(i - 1)];
        ASSERT_EQ(frame.cells.foam(i)->getPosition(), point - Vec2(0, 20)) << i;
        ASSERT_EQ(frame.cells.drop(i)->getPosition(), frame.cells.foam(i)->getPosition()) << i;
        ASSERT_GE(point.x, 100) << i;
        ASSERT_LE(point.x, 560) << i;
        ASSERT_GE(point.y, 363) << i;
        ASSERT_LE(point.y, 1135) << i;
    }
    EXPECT_EQ(frame.cells.foam(1)->getPosition(), Vec2(116, 349));
    EXPECT_EQ(frame.cells.foam(320)->getPosition(), Vec2(221, 905));

    footcaretest::checkUntouchedNails(view, PadicureView::kToeCount,
                                      {{"green dirt", PadicureView::kGreenDirtTool},
                                       {"nail tip", PadicureView::kClipper},
                                       {"polish", PadicureView::kPolishRemover}});
    // Toes 1..5 answer; slot 0, toe 6 and a tool without toe layers do not.
    EXPECT_EQ(view->nailLayer(PadicureView::kClipper, 1)->getPosition(), Vec2(503, 528));
    EXPECT_EQ(view->nailLayer(PadicureView::kGreenDirtTool, 5)->getPosition(), Vec2(168, 435));
    EXPECT_EQ(view->nailLayer(PadicureView::kClipper, 0), nullptr);
    EXPECT_EQ(view->nailLayer(PadicureView::kClipper, 6), nullptr);
    EXPECT_EQ(view->nailLayer(PadicureView::kUnusedTool, 1), nullptr);
    EXPECT_EQ(view->nailLayer(0, 1), nullptr);
    EXPECT_EQ(view->nailLayer(11, 1), nullptr);
    EXPECT_EQ(PadicureView::toePoint(1), Vec2(521, 439));
    EXPECT_EQ(PadicureView::toePoint(5), Vec2(187, 255));
    EXPECT_EQ(PadicureView::toePoint(0), Vec2());
    EXPECT_EQ(PadicureView::toePoint(6), Vec2());

    // Locked for 1.5 s; the soap is armed as its page arrives.
    rig.runTo(rig.t0 + 1.45);
    EXPECT_TRUE(frame.inputLocked());
    EXPECT_EQ(frame.tray.tool(1)->getOpacity(), kIdleOpacity);
    rig.runTo(rig.t0 + 1.5 + 2 * gametest::kFrame);
    EXPECT_FALSE(frame.inputLocked());
    EXPECT_EQ(frame.tray.tool(1)->getOpacity(), 255);
    for (int k : {2, 3}) {
        rig.game->down(frame.tray.home(k));
        EXPECT_EQ(view->heldTool(), 0) << k;
        rig.game->up(frame.tray.home(k));
    }
    rig.game->down(frame.tray.home(1));
    EXPECT_EQ(view->heldTool(), PadicureView::kSoap);
    EXPECT_EQ(frame.tray.tool(1)->pictureName(), "ManicureToolMove_1.png");
}

// One cleansing step: which cells a move finishes and how many are done.
struct CleanseRow {
    const char* name;
    int step, tool, threshold;
    // A cell that the next hit finishes.
    std::function<bool(const treatment::ProgressCells&, int)> ready;
    // The cells done so far.
    std::function<bool(const treatment::ProgressCells&, int)> done;
    // The cell's sprite the rule tests.
    std::function<Sprite*(const treatment::ProgressCells&, int)> cell;
    // The box that does the work: the towel's own, else the collider's.
    bool towelBox;
};

TEST(PadicureView, TheSoapShowerAndTowelEndAtTheirOwnThresholds) {
    auto foam = [](const treatment::ProgressCells& c, int i) { return c.foam(i); };
    auto drop = [](const treatment::ProgressCells& c, int i) { return c.drop(i); };
    const CleanseRow rows[] = {
        {"soap", 0, PadicureView::kSoap, 226,
         [](const auto& c, int i) {
             return c.foam(i)->getTag() != kDoneTag && c.foam(i)->getOpacity() > 200;
         },
         [](const auto& c, int i) { return c.foam(i)->getTag() == kDoneTag; }, foam, false},
        {"shower", 1, PadicureView::kShower, 221,
         [](const auto& c, int i) { return c.foam(i)->getTag() == kDoneTag && c.foam(i)->getOpacity() < 21; },
         [](const auto& c, int i) { return c.foam(i)->getTag() != kDoneTag; }, foam, false},
        {"towel", 2, PadicureView::kTowel, 221,
         [](const auto& c, int i) { return c.drop(i)->getTag() == kDoneTag && c.drop(i)->getOpacity() < 21; },
         [](const auto& c, int i) { return c.drop(i)->getTag() != kDoneTag; }, drop, true},
    };
    Rig rig;
    PadicureView* view = rig.view;
    Player player(rig.harness(), view);
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    const treatment::ProgressCells& cells = frame.cells;
    for (const CleanseRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(player.playTo(row.step));
        ASSERT_EQ(player.pickArmed(), row.tool);
        const treatment::HoldParams hold = PadicureView::holdOf(row.tool);
        const eng::Size colliderSize = frame.collider()->getContentSize() * hold.colliderScale;
        const eng::Size towelSize = frame.tray.tool(row.tool)->getContentSize();
        // The box that works the cells with the finger at `finger` (the
        // clamped touch point).
        auto workBox = [&](Vec2 finger) {
            return row.towelBox ? treatment::boxAround(finger, towelSize)
                                : treatment::boxAround(finger + hold.colliderOffset, colliderSize);
        };
        auto readyUnder = [&](const Rect& box) {
            int n = 0;
            for (int i = 1; i <= cells.count(); ++i)
                if (row.ready(cells, i) && treatment::boxesMeet(box, treatment::boxOf(row.cell(cells, i))))
                    ++n;
            return n;
        };
        // Close to the threshold, a move that finishes exactly one cell (or,
        // failing that, none while it works one still open).
        auto singleMove = [&]() -> std::optional<Vec2> {
            std::optional<Vec2> none;
            for (int i = 1; i <= cells.count(); ++i) {
                if (row.done(cells, i)) continue;
                const Vec2 finger = row.cell(cells, i)->getPosition() - hold.colliderOffset;
                if (finger.x < 1 || finger.x > 639 || finger.y < 1 || finger.y > *hold.yClamp) continue;
                const int ready = readyUnder(workBox(finger));
                if (ready == 1) return finger;
                if (ready == 0 && !none) none = finger;
            }
            return none;
        };
        const std::vector<Vec2> sweep = player.cellPoints();
        size_t next = 0;
        bool ended = false;
        bool dirtWentAtOnce = false;
        for (int move = 0; move < 30000 && !ended; ++move) {
            const int before = view->doneCount();
            std::optional<Vec2> finger;
            if (before >= row.threshold - 15) finger = singleMove();
            if (!finger)
                finger = sweep[next++ % sweep.size()] - hold.colliderOffset + Vec2(move % 2 ? 1.f : -1.f, 0);
            std::vector<Rect> readyBoxes;
            for (int i = 1; i <= cells.count(); ++i)
                if (row.ready(cells, i)) readyBoxes.push_back(treatment::boxOf(row.cell(cells, i)));
            player.bot.moveTo(*finger);
            const Rect worked = workBox(frame.session.touchPoint());
            int finishing = 0;
            for (const Rect& box : readyBoxes)
                if (treatment::boxesMeet(worked, box)) ++finishing;
            if (row.tool == PadicureView::kShower && before == 0 && finishing > 0)
                dirtWentAtOnce = view->dirt()->getOpacity() == 0 && view->dirt()->getTag() == kDoneTag;
            if (frame.inputLocked()) {
                ended = true;
                // The step ends in the move that finishes its threshold's
                // cell, and not before.
                EXPECT_EQ(finishing, 1);
                EXPECT_EQ(before, row.threshold - 1);
                break;
            }
            // Every other move counts exactly the cells it finished.
            ASSERT_EQ(view->doneCount(), before + finishing) << "move " << move;
            int done = 0;
            for (int i = 1; i <= cells.count(); ++i)
                if (row.done(cells, i)) ++done;
            ASSERT_EQ(view->doneCount(), done);
            ASSERT_LT(done, row.threshold);
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(view->doneCount(), 0);
        if (row.tool == PadicureView::kShower) {
            EXPECT_TRUE(dirtWentAtOnce);
        }
        if (row.tool == PadicureView::kSoap) {
            // Every cell is foamed; one of each of the 63 blocks swells, and
            // cells 316..320 never do, pass after pass.
            EXPECT_TRUE(cells.foamPresent());
            for (int pulse = 0; pulse < 3; ++pulse) {
                int swelling = 0;
                for (int i = 1; i <= cells.count(); ++i)
                    if (cells.foam(i)->getNumberOfRunningActions() > 0) ++swelling;
                EXPECT_EQ(swelling, 63);
                for (int i = 316; i <= 320; ++i)
                    EXPECT_EQ(cells.foam(i)->getNumberOfRunningActions(), 0) << i;
                rig.game->advance(1.0);
            }
        }
        player.bot.lift();
        ASSERT_TRUE(player.waitForStepAfter(row.step));
    }
    EXPECT_FALSE(cells.foamPresent());
    // The shower stays drawn above the leg after its step; the towel does not.
    EXPECT_EQ(frame.tray.tool(PadicureView::kShower)->getGlobalZOrder(), 1);
    EXPECT_EQ(frame.tray.tool(PadicureView::kTowel)->getGlobalZOrder(), 0);
}

TEST(PadicureView, TheTowelDriesUnderItsOwnPictureFiveAMove) {
    Rig rig;
    PadicureView* view = rig.view;
    Player player(rig.harness(), view);
    ASSERT_TRUE(player.playTo(2));
    ASSERT_EQ(player.pickArmed(), PadicureView::kTowel);
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    // A low drop, with the finger below it: inside the towel's 150-high
    // picture, outside the collider's 132-high box.
    Sprite* drop = frame.cells.drop(3);
    const Vec2 at = drop->getPosition();
    const Vec2 finger = at - Vec2(0, 84);
    player.bot.moveTo(finger);
    const Rect towel = treatment::boxOf(frame.tray.tool(PadicureView::kTowel));
    ASSERT_TRUE(treatment::boxesMeet(towel, treatment::boxOf(drop)));
    ASSERT_FALSE(treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(drop)));
    EXPECT_EQ(drop->getOpacity(), 250);
    player.bot.moveTo(finger + Vec2(1, 0));
    EXPECT_EQ(drop->getOpacity(), 245);
    // 255 down by 5 to 20, then dry: 48 moves.
    int moves = 2;
    while (drop->getTag() == kDoneTag && moves < 60) {
        player.bot.moveTo(finger + Vec2(moves % 2 ? 1.f : -1.f, 0));
        ++moves;
    }
    EXPECT_EQ(moves, 48);
    EXPECT_EQ(drop->getOpacity(), 0);
}

TEST(PadicureView, TheStripGoesOnItsArrowTheClockClosesAtOneEightyAndATapPeelsIt) {
    Rig rig;
    PadicureView* view = rig.view;
    Player player(rig.harness(), view);
    ASSERT_TRUE(player.playTo(4));
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    Sprite* strip = view->strip();
    Sprite* icon = frame.tray.tool(PadicureView::kWaxStrip);

    // Released away from the arrow: back to the tray and parked, still armed.
    ASSERT_EQ(player.pickArmed(), PadicureView::kWaxStrip);
    EXPECT_TRUE(view->arrow()->isVisible());
    player.bot.moveTo({500, 600});
    EXPECT_EQ(strip->getPosition(), Vec2(500, 600));
    EXPECT_EQ(icon->getPosition(), frame.tray.home(PadicureView::kWaxStrip));
    EXPECT_EQ(icon->pictureName(), "ManicureToolMove_5.png");
    player.bot.lift();
    rig.game->advance(0.8);
    EXPECT_EQ(strip->getPosition(), Vec2(100000, 100000));
    EXPECT_FALSE(view->arrow()->isVisible());
    EXPECT_EQ(icon->getOpacity(), 255);
    EXPECT_EQ(icon->pictureName(), "ManicureToolPenal_5.png");

    // Laid on the arrow: the strip settles on the leg and the clock opens.
    const size_t laid = rig.game->mark();
    ASSERT_TRUE(player.layStrip());
    EXPECT_EQ(strip->getPosition(), Vec2(333, 875));
    EXPECT_EQ(icon->pictureName(), "ManicureToolMove_5.png");
    EXPECT_EQ(icon->getOpacity(), kIdleOpacity);
    EXPECT_EQ(rig.game->count("effect", "play puzzlePut.mp3", laid), 1u);
    const double opened = rig.game->now();
    // The panel stays hidden and every touch is ignored while the clock is up.
    EXPECT_FALSE(paneltest::settingsButton(rig.game, view->panel())->isVisible());
    rig.game->advance(1.0);
    rig.game->tap(testsupport::GameHarness::worldCenter(strip));
    EXPECT_EQ(view->currentStep(), 4);
    EXPECT_TRUE(strip->isVisible());
    ASSERT_TRUE(rig.game->waitUntil([&] { return !frame.clock.isOpen(); }, 12));
    // The ticking starts 0.5 s after the open; the 181st tick closes it and
    // still counts: the hand ends at 181 (the manicure's stays at 180).
    EXPECT_NEAR(rig.game->now() - opened, 0.5 + 181 * 0.05, 0.05);
    EXPECT_EQ(frame.clock.hand()->getRotation(), 181);
    EXPECT_EQ(frame.clock.ticks(), 181);
    EXPECT_EQ(rig.game->count("effect", "play pop up Window close.mp3", laid), 1u);
    EXPECT_TRUE(paneltest::settingsButton(rig.game, view->panel())->isVisible());
    EXPECT_EQ(view->waxCream()->getOpacity(), 0);
    EXPECT_TRUE(frame.inputLocked());
    // A tap before the hint hand shows does nothing.
    rig.game->advance(0.7 - 3 * gametest::kFrame);
    EXPECT_NE(strip->getTag(), kDoneTag);
    rig.game->tap(testsupport::insideFrame(testsupport::GameHarness::worldCenter(strip)));
    EXPECT_TRUE(view->hair()->isVisible());
    rig.game->advance(0.1);
    EXPECT_EQ(strip->getTag(), kDoneTag);
    EXPECT_TRUE(frame.hintHand.sprite()->isVisible());
    EXPECT_EQ(frame.hintHand.sprite()->getPosition(), Vec2(332, 845));

    // The peel: hair gone, the strip animates away and the next page arms
    // the green-dirt remover; the unused tool stays hidden and idle.
    rig.game->tap(testsupport::insideFrame(testsupport::GameHarness::worldCenter(strip)));
    EXPECT_FALSE(view->hair()->isVisible());
    EXPECT_EQ(strip->getTag(), 0);
    EXPECT_FALSE(frame.hintHand.sprite()->isVisible());
    EXPECT_TRUE(frame.inputLocked());
    ASSERT_TRUE(player.waitForStepAfter(4, 2));
    EXPECT_FALSE(strip->isVisible());
    ASSERT_TRUE(rig.game->waitUntil([&] { return frame.tray.isActive(PadicureView::kGreenDirtTool); }, 3));
    Sprite* unused = frame.tray.tool(PadicureView::kUnusedTool);
    EXPECT_FALSE(unused->isVisible());
    EXPECT_EQ(unused->getOpacity(), kIdleOpacity);
}

TEST(PadicureView, TheClipperFindsATipByItsColliderAloneAndFliesToEachToeUnderItsLock) {
    Rig rig;
    PadicureView* view = rig.view;
    Player player(rig.harness(), view);
    ASSERT_TRUE(player.playTo(6));
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    ASSERT_EQ(player.pickArmed(), PadicureView::kClipper);
    EXPECT_EQ(frame.tray.tool(PadicureView::kClipper)->pictureName(), "PadicureToolMove_8.png");
    EXPECT_EQ(glowing(view), 5);
    Sprite* tip = view->nailLayer(PadicureView::kClipper, 2);
    const Vec2 tipAt = tip->getPosition();
    // The finger on the tip itself: the collider, 60 above it, misses.
    player.bot.moveTo(tipAt);
    EXPECT_NE(tip->getTag(), kDoneTag);
    EXPECT_FALSE(frame.inputLocked());
    const Vec2 offset = PadicureView::holdOf(PadicureView::kClipper).colliderOffset;
    player.bot.moveTo(tipAt - offset);
    const double clipped = rig.game->now();
    EXPECT_EQ(tip->getTag(), kDoneTag);
    EXPECT_FALSE(view->glows().hint(2)->isVisible());
    EXPECT_TRUE(view->glows().hint(1)->isVisible());
    // Lifting the finger during the clip changes nothing.
    player.bot.lift();
    EXPECT_EQ(view->heldTool(), PadicureView::kClipper);
    Sprite* clipper = frame.tray.tool(PadicureView::kClipper);
    rig.game->advance(0.25);
    EXPECT_EQ(clipper->getPosition(), PadicureView::toePoint(2));
    // Three clips nudge the tip 1 down each, then it falls 300.
    rig.game->advance(clipped + 3.1 - rig.game->now());
    EXPECT_NEAR(tip->getPosition().y, tipAt.y - 3, kTimeTolerance);
    rig.game->advance(clipped + 4.15 - rig.game->now());
    EXPECT_EQ(clipper->getPosition(), frame.tray.home(PadicureView::kClipper));
    EXPECT_EQ(clipper->pictureName(), "ManicureToolPenal_8.png");
    EXPECT_EQ(view->heldTool(), 0);
    rig.game->advance(0.1);
    EXPECT_TRUE(frame.tray.isActive(PadicureView::kClipper));
    EXPECT_TRUE(frame.inputLocked());
    rig.game->advance(clipped + 4.5 + 2 * gametest::kFrame - rig.game->now());
    EXPECT_FALSE(frame.inputLocked());
    EXPECT_EQ(tip->getOpacity(), 0);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_NEAR(tip->getPosition().y, tipAt.y - 3 - 300, kTimeTolerance);
    EXPECT_EQ(view->doneCount(), 1);
    EXPECT_EQ(view->currentStep(), 6);

    // A new pick glows over the four toes left; the fifth clip arms the
    // polish remover.
    ASSERT_EQ(player.pickArmed(), PadicureView::kClipper);
    EXPECT_EQ(glowing(view), 4);
    player.bot.lift();
    rig.game->advance(0.8);
    ASSERT_TRUE(player.clipNails());
    EXPECT_EQ(view->currentStep(), 7);
    EXPECT_EQ(clipper->getOpacity(), kIdleOpacity);
    EXPECT_EQ(view->doneCount(), 0);
    EXPECT_TRUE(frame.tray.isActive(PadicureView::kPolishRemover));
}

TEST(PadicureView, ThePolishRemoverPraisesAtEveryToeAndKeepsItsGlowsOnARelease) {
    Rig rig;
    Player player(rig.harness(), rig.view);
    footcaretest::checkNailRubs(
        rig, player, PadicureView::kToeCount,
        {{5, PadicureView::kGreenDirtTool, false, 0}, {7, PadicureView::kPolishRemover, true, 4}});
}

} // namespace
