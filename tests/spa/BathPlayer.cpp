/*
 * Drives the bath level through touches and reports each gesture as a bool, giving up at the first
 * wait or pick that fails. playToEnd repeats playStep, which reads the view's current step and
 * hands it to placeSlice, carryToArrow, rubStep or slicesOff. Progress lives in the view, so a
 * player can be built at whatever step the scene has reached.
 */
#include "tests/spa/BathPlayer.h"

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/shell/GameTestKit.h"
#include "treatment/TreatmentParams.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;

namespace spatest {

namespace {

// The pickable things in the handler's order, by tool id (0 unused).
std::vector<Sprite*> pickables(BathSpaView* view) {
    std::vector<Sprite*> sprites{nullptr};
    // The index must equal the tool id, so kMaskShower gets a null placeholder: it is picked
    // through the same zone as kShower.
    for (int tool = BathSpaView::kBottle; tool <= BathSpaView::kHoney; ++tool)
        sprites.push_back(tool == BathSpaView::kMaskShower ? nullptr : view->pickSprite(tool));
    return sprites;
}

} // namespace

BathSpaView* openBathFromTitle(testsupport::GameHarness& game) {
    if (!testsupport::openLevelFromTitle(game, 1, "BathSpaView")) return nullptr;
    return gametest::runningLayer<BathSpaView>(game);
}

// To bring the collider onto a point, the finger goes to the point minus this offset: for the
// shower, a cell at (323, 606) needs the finger at (493, 486).
Vec2 bathColliderOffset(int tool) {
    switch (tool) {
    case BathSpaView::kShower:
    case BathSpaView::kMaskShower:
        return {-170, 120};
    case BathSpaView::kHoney:
        return {-90, 50};
    default:
        return {0, 0};
    }
}

// The view must not be null: its background and props are read here.
BathPlayer::BathPlayer(testsupport::GameHarness& g, BathSpaView* v)
    : game(g), view(v), bot(g, v->background(), pickables(v)) {}

std::vector<Vec2> BathPlayer::cellPoints() const {
    std::vector<Vec2> points;
    const auto& foam = view->treatmentFrame().cells.foamCells();
    for (size_t i = 1; i < foam.size(); ++i)
        points.push_back(foam[i]->getPosition());
    return points;
}

bool BathPlayer::waitForStepAfter(int step, double maxSeconds) {
    return game.waitUntil([&] { return view->currentStep() > step; }, maxSeconds);
}

bool BathPlayer::waitForDue(const Sprite* sprite, double maxSeconds) {
    return game.waitUntil(
        [&] { return testsupport::inputOpen(view->background()) && sprite->getOpacity() == 255; },
        maxSeconds);
}

bool BathPlayer::playToEnd() {
    // Each successful step below 12 has waited for the counter to grow, so the loop advances; step
    // 12 has its own end condition and is played once.
    while (view->currentStep() < 12)
        if (!playStep()) return false;
    return playStep();
}

bool BathPlayer::placeSlice(int slice, int eye) {
    if (!waitForDue(view->cucumberDish())) return false;
    bot.pickUp(view->dishSlice(slice));
    if (view->heldTool() != 100 + slice) return false;
    // The eyes' squares overlap: aim beside the target, away from the other
    // eye, so that only this one is met.
    const Vec2 to = view->eyeTarget(eye) + Vec2{eye == 1 ? -25.f : 25.f, 0};
    // Eye 1 at (475, 890) is approached at (450, 890), eye 2 at (540, 885) at (565, 885).
    bot.moveTo(to);
    bot.lift();
    // Settled once the slice in hand is let go.
    return game.waitUntil([&] { return view->heldTool() == 0; }, 3);
}

bool BathPlayer::playStep() {
    const int step = view->currentStep();
    switch (step) {
    case 0:
        return placeSlice(1, 1) && placeSlice(2, 2) && waitForStepAfter(step, 3);
    case 1:
        return carryToArrow(BathSpaView::kBottle, step);
    case 2:
        return carryToArrow(BathSpaView::kFlowerBowl, step);
    case 3:
        return rubStep(BathSpaView::kSoap, step);
    case 4:
    case 7:
    case 10:
        return rubStep(BathSpaView::kShower, step);
    case 5:
    case 8:
    case 11:
        return rubStep(BathSpaView::kTowel, step);
    case 6:
        return rubStep(BathSpaView::kCream, step);
    case 9:
        return rubStep(BathSpaView::kHoney, step);
    case 12:
        return slicesOff();
    default:
        return false;
    }
}

bool BathPlayer::carryToArrow(int tool, int step) {
    Sprite* prop = view->pickSprite(tool);
    if (!waitForDue(prop)) return false;
    bot.pickUp(prop);
    if (view->heldTool() != tool) return false;
    Sprite* arrow = view->arrow();
    // The arrow is animated, so its position is read again for each move; meeting it empties the
    // hand and ends the loop.
    for (int i = 0; i < 30 && view->heldTool() == tool; ++i)
        bot.moveTo(arrow->getPosition());
    bot.lift();
    return view->heldTool() == 0 && waitForStepAfter(step, 8);
}

bool BathPlayer::rubStep(int tool, int step) {
    Sprite* prop = view->pickSprite(tool);
    if (!waitForDue(prop)) return false;
    bot.pickUp(prop);
    // The held id may differ from the requested one: the shower becomes kMaskShower in the mask
    // rinses. Only an empty hand is a failure.
    const int held = view->heldTool();
    if (held == 0) return false;
    const bool ended = bot.sweep(
        cellPoints(), bathColliderOffset(held), [&] { return view->heldTool() == 0; }, 200);
    // Lift even after a failed sweep, so no touch stays down.
    bot.lift();
    return ended && waitForStepAfter(step);
}

bool BathPlayer::slicesOff() {
    for (int slice = 1; slice <= 2; ++slice) {
        Sprite* onEye = view->eyeSlice(slice);
        const bool ready = game.waitUntil(
            [&] {
                return testsupport::inputOpen(view->background()) && onEye->getOpacity() == 255 &&
                       onEye->getTag() == treatment::kDoneTag;
            },
            10);
        if (!ready) return false;
        bot.pickUp(onEye);
        bot.lift();
        // The tag clears at the tap, while the slice stays visible during its fall.
        if (onEye->getTag() != 0) return false;
    }
    return game.waitUntil([&] { return !view->eyeSlice(2)->isVisible() && !view->eyeSlice(1)->isVisible(); },
                          3);
}

} // namespace spatest
