/*
 * Plays the back spa by touch, turning each phase into the gestures that finish it. playStep picks
 * the armed tool, sweeps it over the cells, rubs it on one spot or carries it to a target, and
 * then waits for the view's phase to grow. The view locks its input when a gesture has done its
 * work, so most gestures run until they see that lock. Positions are read from the live nodes, and
 * failures come back as false or 0 for the caller to assert on.
 */
#include "tests/spa/BackSpaPlayer.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/shell/GameTestKit.h"
#include "treatment/TreatmentParams.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;

namespace spatest {

namespace {

std::vector<Sprite*> traySlots(BackSpaView* view) {
    return view->treatmentFrame().tray.sprites();
}

} // namespace

BackSpaView* openBackSpaFromTitle(testsupport::GameHarness& game) {
    if (!testsupport::openLevelFromTitle(game, 7, "BackSpaView")) return nullptr;
    return gametest::runningLayer<BackSpaView>(game);
}

// Subtract the offset from a target to find where the finger must go: for tool 5 to hit (300, 500)
// the finger goes to (450, 620).
Vec2 BackSpaPlayer::colliderOffset(int tool) {
    switch (tool) {
    case 2:
        return {-150, 120};
    case 4:
        return {0, 100};
    case 5:
        return {-150, -120};
    case 13:
        return {-120, -20};
    default:
        return {0, 0};
    }
}

// The bot gets the background and tray sprites here, so the view must be fully built first and
// must outlive the player.
BackSpaPlayer::BackSpaPlayer(testsupport::GameHarness& g, BackSpaView* v)
    : game(g), view(v), bot(g, v->treatmentFrame().background(), traySlots(v)) {}

std::vector<Vec2> BackSpaPlayer::cellPoints() const {
    std::vector<Vec2> points;
    const auto& foam = view->treatmentFrame().cells.foamCells();
    // Cell 0 is left out because it is never placed on the back; it stays at (0, 0).
    for (size_t i = 1; i < foam.size(); ++i)
        points.push_back(foam[i]->getPosition());
    return points;
}

bool BackSpaPlayer::inputOpen() const {
    return !view->treatmentFrame().inputLocked();
}

// Returns what the view says is held after the touch, not the tool aimed at, so a pick the view
// refused gives 0.
int BackSpaPlayer::pickArmed() {
    Sprite* tool = bot.waitForArmedTool(15);
    if (!tool) return 0;
    bot.pickUp(tool);
    return view->heldTool();
}

bool BackSpaPlayer::waitForPhaseAfter(int phase, double maxSeconds) {
    return game.waitUntil([&] { return view->currentPhase() > phase; }, maxSeconds);
}

// True at once if the phase is already at or past the target. A failed step ends the loop, so it
// cannot run forever.
bool BackSpaPlayer::playTo(int target) {
    while (view->currentPhase() < target)
        if (!playStep()) return false;
    return true;
}

bool BackSpaPlayer::playStep() {
    const int phase = view->currentPhase();
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    switch (phase) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
    case 7: {
        const int tool = pickArmed();
        return tool != 0 && sweepStep(tool, phase);
    }
    case 4: {
        if (pickArmed() != 5) return false;
        Node* water = game.findByPicture("BackSpaWaterImg_1.png");
        // The offset is taken off so that the collider, not the finger, lands on the water.
        return rubStep(5, water->getPosition() - colliderOffset(5), phase);
    }
    case 5: {
        if (pickArmed() != 6) return false;
        Node* water = game.findByPicture("BackSpaWaterImg_1.png");
        return rubStep(6, water->getPosition(), phase);
    }
    case 8:
        for (int k = 1; k <= BackSpaView::kItemCount; ++k)
            if (!layItem(k)) return false;
        return tapOffItems() && waitForPhaseAfter(phase);
    case 9:
        return placeMassager() && massage() && waitForPhaseAfter(phase);
    case 10:
        // Longer than the default 5 s because a clock of over 9 s runs between the rubbing and the
        // next phase.
        return pourLotion() && rubLotion() && waitForPhaseAfter(phase, 15);
    default:
        (void)frame;
        return false;
    }
}

bool BackSpaPlayer::sweepStep(int tool, int phase) {
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    // The lock appears before the phase changes, so the phase test only matters if the lock was
    // missed.
    const bool ended = bot.sweep(
        cellPoints(), colliderOffset(tool),
        [&] { return frame.inputLocked() || view->currentPhase() != phase; }, 60);
    bot.lift();
    return ended && waitForPhaseAfter(phase);
}

bool BackSpaPlayer::rubStep(int tool, Vec2 aim, int phase) {
    (void)tool;
    const bool ended = bot.rub(aim, 600, [&] { return view->treatmentFrame().inputLocked(); });
    bot.lift();
    return ended && waitForPhaseAfter(phase);
}

bool BackSpaPlayer::layItem(int k) {
    if (pickArmed() != 15) return false;
    Sprite* target = view->item(k);
    // The view lets go of the tool itself once the item is laid, which ends the loop; 60 moves is
    // the limit if it never does.
    for (int i = 0; i < 60 && view->heldTool() == 15; ++i)
        bot.moveTo(target->getPosition());
    bot.lift();
    return target->getTag() == 5;
}

bool BackSpaPlayer::tapOffItems() {
    for (int k = 1; k <= BackSpaView::kItemCount; ++k) {
        Sprite* item = view->item(k);
        // The first wait also covers the clock, which must close before the items get their done
        // tag. Later ones wait for input to open again after the tap before.
        const bool ready =
            game.waitUntil([&] { return item->getTag() == treatment::kDoneTag && inputOpen(); }, 15);
        if (!ready) return false;
        bot.pickUp(item);
        bot.lift();
        if (item->getTag() != 0) return false;
    }
    return true;
}

bool BackSpaPlayer::placeMassager() {
    if (pickArmed() != 16) return false;
    Sprite* massager = view->treatmentFrame().tray.tool(16);
    Sprite* arrow = view->treatmentFrame().arrow(1);
    for (int i = 0; i < 60 && inputOpen(); ++i)
        bot.moveTo(arrow->getPosition());
    // Hold on until it lies on the arrow, then let go.
    if (!game.waitUntil([&] { return massager->getTag() == 20; }, 2)) return false;
    bot.lift();
    return true;
}

bool BackSpaPlayer::massage() {
    Sprite* massager = view->treatmentFrame().tray.tool(16);
    if (!bot.waitForInput(3)) return false;
    bot.pickUp(massager);
    if (view->heldTool() != 16) return false;
    Node* dirt = game.findByPicture("BackSpaBhoomDurt.png");
    const bool ended =
        bot.rub(dirt->getPosition(), 400, [&] { return view->treatmentFrame().inputLocked(); });
    bot.lift();
    return ended;
}

bool BackSpaPlayer::pourLotion() {
    if (pickArmed() != 20) return false;
    Sprite* arrow = view->treatmentFrame().arrow(1);
    for (int i = 0; i < 60 && inputOpen(); ++i)
        bot.moveTo(arrow->getPosition());
    bot.lift();
    // The loop ends either by the lock or by running out of moves, so a lock is what proves the
    // bottle reached the arrow.
    return !inputOpen();
}

bool BackSpaPlayer::rubLotion() {
    Sprite* hand = view->lotionHand();
    // Opacity 255 marks the hand as armed and no running actions means it has finished sliding in;
    // touching it earlier would miss or be ignored.
    const bool ready = game.waitUntil(
        [&] { return hand->getOpacity() == 255 && hand->getNumberOfRunningActions() == 0 && inputOpen(); },
        5);
    if (!ready) return false;
    bot.pickUp(hand);
    if (view->heldTool() != BackSpaView::kHandId) return false;
    Node* cream = game.findByPicture("BodyLotionCream.png");
    const bool ended =
        bot.rub(cream->getPosition(), 400, [&] { return view->treatmentFrame().inputLocked(); });
    bot.lift();
    return ended;
}

} // namespace spatest
