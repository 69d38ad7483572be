/*
 * Plays the two pedicure scenes through simulated touches, so that a test can start from a chosen
 * step. In both players playTo repeats playStep until the view reports the target step, and a
 * typical step picks the armed tool, makes its gesture until the scene locks input or moves on,
 * lifts, and waits for the next step. Steps count from 0 and tools from 1, so step n normally uses
 * tool n + 1. Progress is read from the view, and a failure comes back as false or 0 for the test
 * to assert.
 */
#include "tests/footcare/PadicurePlayer.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/shell/GameTestKit.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;

namespace footcaretest {

namespace {

std::vector<Sprite*> frentTools(PadicureFrentView* view) {
    std::vector<Sprite*> tools = view->treatmentFrame().tray.sprites();
    // Slot 0 is kept so that an index equals its tool number. Sprites past the last tool are cut
    // off, so the bot does not take them for tools.
    tools.resize(PadicureFrentView::kToolCount + 1);
    return tools;
}

} // namespace

PadicureFrentView* openPedicureFromTitle(testsupport::GameHarness& game) {
    if (!testsupport::openLevelFromTitle(game, 4, "PadicureFrentView")) return nullptr;
    return gametest::runningLayer<PadicureFrentView>(game);
}

FrentPlayer::FrentPlayer(testsupport::GameHarness& g, PadicureFrentView* v)
    : game(g), view(v), bot(g, v->treatmentFrame().background(), frentTools(v)) {}

std::vector<Vec2> FrentPlayer::cellPoints() const {
    std::vector<Vec2> points;
    const auto& foam = view->treatmentFrame().cells.foamCells();
    // Cell 0 is skipped: it is not one of the counted cells.
    for (size_t i = 1; i < foam.size(); ++i)
        points.push_back(foam[i]->getPosition());
    return points;
}

// Returns the tool the view says it holds, not the sprite that was touched, so a touch the scene
// ignored also shows. 0 means that nothing was armed within 15 s or that the pick failed.
int FrentPlayer::pickArmed() {
    Sprite* tool = bot.waitForArmedTool(15);
    if (!tool) return 0;
    bot.pickUp(tool);
    return view->heldTool();
}

bool FrentPlayer::waitForStepAfter(int step, double maxSeconds) {
    return game.waitUntil([&] { return view->currentStep() > step; }, maxSeconds);
}

// Only goes forward: a target already reached or passed returns true without a touch, and the
// first failed step stops the run.
bool FrentPlayer::playTo(int target) {
    while (view->currentStep() < target)
        if (!playStep()) return false;
    return true;
}

bool FrentPlayer::playStep() {
    const int step = view->currentStep();
    const int tool = pickArmed();
    if (tool != step + 1) return false;
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    // Either sign ends the gesture. The lock comes first when a step's threshold is met, and the
    // step number follows later.
    auto ended = [&] { return frame.inputLocked() || view->currentStep() != step; };
    bool done = false;
    // The lotion works on the leg as a whole, so rubbing one spot is enough. The other tools have
    // to pass over the cells, with the collider's offset taken off each point.
    if (tool == 6) {
        Node* leg = game.findByPicture("PadicureBLag_1.png");
        done = bot.rub(leg->getPosition(), 400, ended);
    } else {
        done = bot.sweep(cellPoints(), PadicureFrentView::holdOf(tool).colliderOffset, ended, 200);
    }
    bot.lift();
    // A gesture that never ended fails at once instead of waiting for a step that will not come.
    return done && waitForStepAfter(step);
}

namespace {

std::vector<Sprite*> view1Tools(PadicureView1* view) {
    return view->treatmentFrame().tray.sprites();
}

} // namespace

View1Player::View1Player(testsupport::GameHarness& g, PadicureView1* v)
    : game(g), view(v), bot(g, v->treatmentFrame().background(), view1Tools(v)) {}

// Both ends are included and numbering starts at 1. The sweeps pass the full cell count, the wax
// strip only the marker count.
std::vector<Vec2> View1Player::foamPoints(int first, int last) const {
    std::vector<Vec2> points;
    for (int i = first; i <= last; ++i)
        points.push_back(view->treatmentFrame().cells.foam(i)->getPosition());
    return points;
}

// An open clock counts as closed input even if the background accepts touches, so the player waits
// it out.
bool View1Player::inputOpen() const {
    return testsupport::inputOpen(view->treatmentFrame().background()) && !view->isClockOpen();
}

int View1Player::pickArmed() {
    Sprite* tool = nullptr;
    game.waitUntil(
        [&] {
            // The tool is reset to null while input is closed, so one that is already armed is not
            // touched during a lock. The wait's own result is not needed, as a null tool says the
            // same.
            tool = inputOpen() ? testsupport::armedTool(bot.tray()) : nullptr;
            return tool != nullptr;
        },
        15);
    if (!tool) return 0;
    bot.pickUp(tool);
    return view->heldTool();
}

bool View1Player::waitForStepAfter(int step, double maxSeconds) {
    return game.waitUntil([&] { return view->currentStep() > step; }, maxSeconds);
}

// An empty ready means that open input is enough. True says only that the tap was sent, not that
// the scene acted on it.
bool View1Player::tapWhenOpen(const Node* node, const std::function<bool()>& ready, double maxSeconds) {
    if (!game.waitUntil([&] { return inputOpen() && (!ready || ready()); }, maxSeconds)) return false;
    game.tap(testsupport::insideFrame(testsupport::GameHarness::worldCenter(node)));
    return true;
}

bool View1Player::playTo(int target) {
    while (view->currentStep() < target)
        if (!playStep()) return false;
    return true;
}

bool View1Player::sweepStep(int tool) {
    const int step = view->currentStep();
    if (pickArmed() != tool) return false;
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    const bool ended = bot.sweep(
        foamPoints(1, PadicureView1::kCellCount), PadicureView1::holdOf(tool).colliderOffset,
        [&] { return frame.inputLocked() || view->currentStep() != step; }, 200);
    bot.lift();
    return ended && waitForStepAfter(step);
}

// Each bandage needs its own pick. The step number does not change here, so success is the clock
// opening after the last one.
bool View1Player::placeBandages() {
    for (int k = 1; k <= PadicureView1::kInjuryCount; ++k) {
        if (pickArmed() != 4) return false;
        const Node* arrow = view->treatmentFrame().arrow(1);
        // The hold ends by itself once the bandage is placed, which stops the loop early. Shifting
        // 1 unit left and right makes each move a real change of position.
        for (int i = 0; i < 30 && view->heldTool() == 4; ++i)
            bot.moveTo(arrow->getPosition() + Vec2(i % 2 ? 1.f : -1.f, 0));
        bot.lift();
        if (view->heldTool() != 0) return false;
    }
    return game.waitUntil([&] { return view->isClockOpen(); }, 3);
}

bool View1Player::tapOffBandages() {
    for (int i = 1; i <= PadicureView1::kInjuryCount; ++i) {
        Sprite* bandage = view->bandage(i);
        // The wait also covers the clock, since inputOpen() stays false until it has closed. The
        // done tag then says that this bandage can come off.
        if (!tapWhenOpen(
                bandage, [&] { return bandage->getTag() == treatment::kDoneTag; }, 20))
            return false;
    }
    return true;
}

// The rubbing hand is a sprite of its own, so full opacity marks it ready instead of the
// armed-tool search. It does not wait for a new step, because stripWax() finishes the same one.
bool View1Player::rubWax() {
    Sprite* hand = view->rubHandSprite();
    if (!game.waitUntil([&] { return inputOpen() && hand->getOpacity() == 255; }, 10)) return false;
    bot.pickUp(hand);
    if (view->heldTool() != PadicureView1::kRubHandId) return false;
    const Node* cream = game.findByPicture("PadicureWaxCream.png");
    const bool ended =
        bot.rub(cream->getPosition(), 300, [&] { return view->treatmentFrame().inputLocked(); });
    bot.lift();
    return ended;
}

bool View1Player::stripWax() {
    const int step = view->currentStep();
    if (pickArmed() != 6) return false;
    const bool ended = bot.sweep(
        foamPoints(1, PadicureView1::kMarkerCount), PadicureView1::holdOf(6).colliderOffset,
        [&] { return view->currentStep() != step || view->treatmentFrame().inputLocked(); }, 50);
    bot.lift();
    return ended && waitForStepAfter(step);
}

bool View1Player::rubNails(int tool) {
    const int step = view->currentStep();
    if (pickArmed() != tool) return false;
    const Vec2 offset = PadicureView1::holdOf(tool).colliderOffset;
    // One hold serves all the nails. Each rub stops at its own nail's done tag, and the lift comes
    // only after the last.
    for (int nail = 1; nail <= PadicureView1::kNailCount; ++nail) {
        Sprite* layer = view->nailLayer(tool, nail);
        bot.rub(layer->getPosition() - offset, 300, [&] { return layer->getTag() == treatment::kDoneTag; });
        if (layer->getTag() != treatment::kDoneTag) return false;
    }
    bot.lift();
    return waitForStepAfter(step);
}

bool View1Player::cutNails() {
    const int step = view->currentStep();
    const Vec2 offset = PadicureView1::holdOf(9).colliderOffset;
    // Unlike the rubbing tools, the cutter is picked up and released for each nail, and one move
    // onto the tip must cut it. The next pickArmed() waits until the tool is armed again.
    for (int nail = 1; nail <= PadicureView1::kNailCount; ++nail) {
        if (pickArmed() != 9) return false;
        Sprite* tip = view->nailLayer(9, nail);
        bot.moveTo(tip->getPosition() - offset);
        bot.lift();
        if (tip->getTag() != treatment::kDoneTag) return false;
    }
    return waitForStepAfter(step, 10);
}

bool View1Player::playStep() {
    const int step = view->currentStep();
    switch (step) {
    case 0:
    case 1:
    case 2:
        return sweepStep(step + 1);
    case 3:
        return placeBandages() && tapOffBandages() && waitForStepAfter(step);
    case 4: {
        if (pickArmed() != 5) return false;
        const Node* arrow = view->treatmentFrame().arrow(1);
        const Vec2 offset = PadicureView1::holdOf(5).colliderOffset;
        // Works like the bandages, but takes this tool's collider offset off the arrow's position.
        // The loop ends when the view lets go of tool 5.
        for (int i = 0; i < 30 && view->heldTool() == 5; ++i)
            bot.moveTo(arrow->getPosition() - offset + Vec2(i % 2 ? 1.f : -1.f, 0));
        bot.lift();
        return waitForStepAfter(step);
    }
    case 5:
        // Step 5 has two parts, the hand rub and then tool 6. The && keeps the strip from starting
        // on wax that was not rubbed.
        return rubWax() && stripWax();
    case 6:
    case 7:
    case 9:
        return rubNails(step + 1);
    case 8:
        return cutNails();
    default:
        // A step past the last one fails, which also stops playTo() from looping on a target that
        // does not exist.
        return false;
    }
}

} // namespace footcaretest
