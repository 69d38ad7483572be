/*
 * Plays the spa's steps with bot touches. playStep reads the view's current step and sends steps 0
 * to 11 to rubStep and the later ones to their own gestures. A gesture picks the armed tool, moves
 * it until the scene locks input or the target is done, lifts the finger and waits for the step
 * number to grow. The step has to be read before the gesture starts, because the wait compares
 * against that old value. A wrong tool or a wait that runs out comes back as false and stops
 * playTo.
 */
#include "tests/spa/SpaPlayer.h"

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

std::vector<Sprite*> traySprites(SpaView* view) {
    return view->treatmentFrame().tray.sprites();
}

// Only the tools (1..19) are ever armed; the bot looks at those.
std::vector<Sprite*> toolSprites(SpaView* view) {
    // Entry 0 is kept, so a tool's number is still its index in the shortened list.
    std::vector<Sprite*> tools = traySprites(view);
    tools.resize(SpaView::kToolCount + 1);
    return tools;
}

} // namespace

SpaView* openFaceSpaFromTitle(testsupport::GameHarness& game) {
    if (!openLevelFromTitle(game, 3, "SpaView")) return nullptr;
    return gametest::runningLayer<SpaView>(game);
}

// Add the offset to the finger to get the collider; subtract it from a target to get the finger.
// Tools without a case have the collider at the finger itself.
Vec2 colliderOffset(int tool) {
    switch (tool) {
    case 2:
    case 5:
    case 8:
    case 11:
        return {-150, 120};
    case 4:
    case 7:
    case 10:
        return {0, 100};
    case 13:
        return {-135, 85};
    case 19:
        return {0, 130};
    default:
        return {0, 0};
    }
}

SpaPlayer::SpaPlayer(testsupport::GameHarness& g, SpaView* v)
    : game(g), view(v), bot(g, v->treatmentFrame().background(), toolSprites(v)) {}

std::vector<Vec2> SpaPlayer::cellPoints() const {
    std::vector<Vec2> points;
    // Cell 0 is never placed and sits at the origin, so the points start at cell 1.
    const auto& foam = view->treatmentFrame().cells.foamCells();
    for (size_t i = 1; i < foam.size(); ++i)
        points.push_back(foam[i]->getPosition());
    return points;
}

// The number comes from the view and not from the sprite the bot chose, so a touch the scene
// refused is reported as 0.
int SpaPlayer::pickArmed() {
    Sprite* tool = bot.waitForArmedTool(15);
    if (!tool) return 0;
    bot.pickUp(tool);
    return view->heldTool();
}

bool SpaPlayer::waitForStepAfter(int step, double maxSeconds) {
    return game.waitUntil([&] { return view->currentStep() > step; }, maxSeconds);
}

bool SpaPlayer::playTo(int target) {
    while (view->currentStep() < target)
        if (!playStep()) return false;
    return true;
}

bool SpaPlayer::playStep() {
    const int step = view->currentStep();
    if (step <= 11) {
        const int tool = pickArmed();
        if (tool == 0) return false;
        return rubStep(tool, step);
    }
    switch (step) {
    case 12:
        return hairsStep(step);
    case 13: {
        if (pickArmed() != 14) return false;
        // A circle is finished by its own tag; the lock is the second way out, since finishing the
        // last circle ends the step.
        for (const char* picture : {"SSpaEyeDUrt_1.png", "SSpaEyeDUrt_2.png"}) {
            Node* circle = game.findByPicture(picture);
            bot.rub(circle->getPosition(), 400, [&] {
                return circle->getTag() == treatment::kDoneTag || view->treatmentFrame().inputLocked();
            });
        }
        bot.lift();
        return waitForStepAfter(step);
    }
    case 14:
        return noseStripStep(step);
    case 15:
        return slicesStep(step);
    case 16: {
        Node* dirt = game.findByPicture("SSpaStrimgDurt.png");
        return fadeStep(18, dirt->getPosition(), step);
    }
    case 17: {
        // Tool 19's collider rides 130 above the finger, so the finger aims 130 below the area.
        // Tool 18 in the case above has no offset and aims straight at the dirt.
        Node* area = game.findByPicture("SSpaShopDurt.png");
        return fadeStep(19, area->getPosition() - colliderOffset(19), step);
    }
    default:
        return false;
    }
}

bool SpaPlayer::rubStep(int tool, int step) {
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    const bool ended = bot.sweep(
        cellPoints(), colliderOffset(tool),
        [&] { return frame.inputLocked() || view->currentStep() != step; }, 200);
    bot.lift();
    return ended && waitForStepAfter(step);
}

bool SpaPlayer::hairsStep(int step) {
    if (pickArmed() != 13) return false;
    std::vector<Vec2> squares;
    for (int k = 1; k <= SpaView::kBrowHairCount; ++k) {
        Node* hair = game.findByPicture("SSpaEyeBrow_" + std::to_string(k) + ".png");
        // The aim is 15 right of and 15 above the middle of the hair's box. These are collider
        // points; sweep is given the tool's offset separately.
        squares.push_back(hair->getBoundingBox().center() + Vec2{15, 15});
    }
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    const bool ended = bot.sweep(
        squares, colliderOffset(13), [&] { return frame.inputLocked(); }, 30);
    bot.lift();
    return ended && waitForStepAfter(step);
}

bool SpaPlayer::fadeStep(int tool, Vec2 aim, int step) {
    if (pickArmed() != tool) return false;
    const bool ended = bot.rub(aim, 400, [&] { return view->treatmentFrame().inputLocked(); });
    bot.lift();
    return ended && waitForStepAfter(step);
}

bool SpaPlayer::tapOffWhenReady(int tool) {
    Sprite* item = view->treatmentFrame().tray.tool(tool);
    const bool ready = game.waitUntil(
        [&] {
            // All three must hold at once: a tool at 254 or a locked scene ignores the touch, and
            // the tap would be lost.
            return item->getTag() == treatment::kTapOffTag && item->getOpacity() == 255 &&
                   testsupport::inputOpen(view->treatmentFrame().background());
        },
        15);
    if (!ready) return false;
    bot.pickUp(item);
    bot.lift();
    return true;
}

bool SpaPlayer::noseStripStep(int step) {
    if (pickArmed() != 15) return false;
    Sprite* arrow = view->treatmentFrame().arrow(1);
    // Placing the strip locks input during a move, which ends the loop. Sixty moves without that
    // fall through to the tap-off wait, which then reports the failure.
    for (int i = 0; i < 60 && view->heldTool() == 15 && !view->treatmentFrame().inputLocked(); ++i)
        bot.moveTo(arrow->getPosition());
    bot.lift();
    if (!tapOffWhenReady(15)) return false;
    return waitForStepAfter(step);
}

bool SpaPlayer::slicesStep(int step) {
    for (int k = 1; k <= 2; ++k) {
        const int tool = pickArmed();
        if (tool != 16 && tool != 17) return false;
        // Either free target will do; aim at the first one still free.
        const Vec2 target = view->sliceTarget(1).x < 10000 ? view->sliceTarget(1) : view->sliceTarget(2);
        // A taken target is parked at (100000, 100000), which is why x below 10000 means free.
        for (int i = 0; i < 60 && view->heldTool() == tool && !view->treatmentFrame().inputLocked(); ++i)
            bot.moveTo(target);
        bot.lift();
    }
    // Both slices have to come off before the step grows, so the wait comes after the second tap.
    if (!tapOffWhenReady(16) || !tapOffWhenReady(17)) return false;
    return waitForStepAfter(step);
}

} // namespace spatest
