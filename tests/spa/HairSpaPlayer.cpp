/*
 * Drives the hair spa by touch and reports each outcome as a bool, stopping at the first failure
 * without a retry. playStep reads the step number from the view, picks the gesture for it, and the
 * gesture waits for its target to be ready before touching. Success is read back from the view: an
 * input lock during a drag or rub means the goal was hit, and a grown step number means the step
 * is over.
 */
#include "tests/spa/HairSpaPlayer.h"

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/SpaPlayer.h"
#include "treatment/TreatmentParams.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;
using testsupport::GameHarness;

namespace spatest {

namespace {

std::vector<Sprite*> toolSprites(HairSpaView* view) {
    // A copy indexed by tool number; blanking an entry instead of erasing it keeps the other
    // numbers in place.
    std::vector<Sprite*> tools = view->treatmentFrame().tray.sprites();
    // The bin is never picked.
    tools[1] = nullptr;
    return tools;
}

} // namespace

// Callers subtract this from the target so that the collider, not the finger, lands there: with
// tool 6 and a target at (300, 160) the finger goes to (320, 80).
Vec2 hairColliderOffset(int id) {
    switch (id) {
    case 3:
    case 5:
        return {-170, 120};
    case 6:
        return {-20, 80};
    case 7:
        return {-130, -30};
    case 8:
        return {-160, 210};
    case 9:
        return {0, 130};
    default:
        return {0, 0};
    }
}

HairSpaView* openHairSpaFromTitle(GameHarness& game) {
    if (!openLevelFromTitle(game, 2, "HairSpaView")) return nullptr;
    return gametest::runningLayer<HairSpaView>(game);
}

// The initialisers dereference the view, so check openHairSpaFromTitle's result for null first.
HairSpaPlayer::HairSpaPlayer(GameHarness& g, HairSpaView* v)
    : game(g), view(v), bot(g, v->treatmentFrame().background(), toolSprites(v)) {}

bool HairSpaPlayer::waitForStepAfter(int step, double maxSeconds) {
    return game.waitUntil([&] { return view->currentStep() > step; }, maxSeconds);
}

bool HairSpaPlayer::playTo(int target) {
    while (view->currentStep() < target)
        if (!playStep()) return false;
    return true;
}

bool HairSpaPlayer::tapWhenArmed(const Node* node, double maxSeconds) {
    // Both conditions must hold in the same poll, or the tap could fall into a lock.
    const bool armed = game.waitUntil(
        [&] { return node->getTag() == treatment::kDoneTag && bot.waitForInput(0); }, maxSeconds);
    if (!armed) return false;
    game.tap(GameHarness::worldCenter(node));
    return true;
}

int HairSpaPlayer::pickArmed() {
    Sprite* tool = bot.waitForArmedTool(15);
    if (!tool) return 0;
    bot.pickUp(tool);
    return view->heldTool();
}

bool HairSpaPlayer::binPiece(int k) {
    Sprite* piece = view->dirtPiece(k);
    const bool ready = game.waitUntil(
        [&] {
            // Idle pieces have opacity 254 and ignore touches; 255 marks them ready.
            return piece->getOpacity() == 255 && testsupport::inputOpen(view->treatmentFrame().background());
        },
        5);
    if (!ready) return false;
    bot.pickUp(piece);
    // Pieces are held under kHandId + k, so piece 3 reads as 103.
    if (view->heldTool() != HairSpaView::kHandId + k) return false;
    return dragOntoArrow(view->heldTool());
}

bool HairSpaPlayer::dragOntoArrow(int id) {
    // A few moves towards the arrow; the goal locks input on the way.
    const Vec2 aim = view->arrow()->getPosition() - hairColliderOffset(id);
    // The hand's own id would fall through to tool(id), so this takes tray tools and dirt pieces
    // only.
    const Vec2 at = id > HairSpaView::kHandId ? view->dirtPiece(id - HairSpaView::kHandId)->getPosition()
                                              : view->tool(id)->getPosition();
    for (int i = 1; i <= 8 && !view->treatmentFrame().inputLocked(); ++i)
        bot.moveTo(at + (aim - at) * (static_cast<float>(i) / 8));
    // Read before the lift, because letting go can lock input too and a miss would then pass for a
    // hit.
    const bool reached = view->treatmentFrame().inputLocked();
    bot.lift();
    return reached;
}

bool HairSpaPlayer::tapLice() {
    if (!game.waitUntil([&] { return view->isLicePopupOpen(); }, 3)) return false;
    for (int k = 1; k <= HairSpaView::kLiceCount; ++k) {
        Sprite* louse = view->louse(k);
        // One touch can take two overlapping lice, so a later one may already be done.
        if (louse->getTag() == treatment::kDoneTag) continue;
        // Alive, grown and input open.
        const bool ready = game.waitUntil(
            [&] {
                // Louse 4 stops growing at 0.65, so a threshold from there up would time out.
                return louse->getScale() > 0.6f &&
                       testsupport::inputOpen(view->treatmentFrame().background());
            },
            5);
        if (!ready) return false;
        game.tap(GameHarness::worldCenter(louse));
        if (louse->getTag() != treatment::kDoneTag) return false;
    }
    return true;
}

bool HairSpaPlayer::playStep() {
    const int step = view->currentStep();
    switch (step) {
    case 0:
        return tapWhenArmed(view->hair()) && waitForStepAfter(step);
    case 1:
        // The pieces still on the hair.
        for (int k = 1; k <= HairSpaView::kDirtCount; ++k)
            if (view->dirtPiece(k)->isVisible() && !binPiece(k)) return false;
        return waitForStepAfter(step);
    case 2:
        return tapWhenArmed(view->tapHit()) && waitForStepAfter(step);
    case 3:
        return shampooStep(step);
    case 4:
    case 5:
    case 6: {
        const int tool = pickArmed();
        // Steps 4, 5 and 6 use tools 3, 4 and 5.
        if (tool != step - 1) return false;
        return rubStep(view->hairFoam()->getPosition(), tool, step);
    }
    case 7:
        if (pickArmed() != 6 || !dragOntoArrow(6)) return false;
        return tapLice() && waitForStepAfter(step);
    case 8:
        return tapWhenArmed(view->cap()) && waitForStepAfter(step);
    case 9:
    case 10:
    case 11: {
        const int tool = pickArmed();
        if (tool != step - 2) return false;
        return rubStep(view->hairOverlay()->getPosition(), tool, step);
    }
    default:
        return false;
    }
}

bool HairSpaPlayer::shampooStep(int step) {
    if (pickArmed() != 2 || !dragOntoArrow(2)) return false;
    Sprite* hand = view->hand();
    const bool handReady = game.waitUntil(
        [&] {
            // Besides being armed, the hand must have stopped moving, so that the pick-up meets it
            // where it was read.
            return hand->getOpacity() == 255 && hand->getNumberOfRunningActions() == 0 &&
                   testsupport::inputOpen(view->treatmentFrame().background());
        },
        6);
    if (!handReady) return false;
    bot.pickUp(hand);
    if (view->heldTool() != HairSpaView::kHandId) return false;
    return rubStep(view->hairFoam()->getPosition(), HairSpaView::kHandId, step);
}

bool HairSpaPlayer::rubStep(Vec2 aim, int id, int step) {
    const bool ended =
        bot.rub(aim - hairColliderOffset(id), 600, [&] { return view->treatmentFrame().inputLocked(); });
    bot.lift();
    return ended && waitForStepAfter(step);
}

} // namespace spatest
