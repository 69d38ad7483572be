#include "tests/footcare/ManicurePlayer.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/shell/GameTestKit.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;

namespace footcaretest {

namespace {

std::vector<Sprite*> manicureTools(ManicureView* view) {
    std::vector<Sprite*> tools = view->treatmentFrame().tray.sprites();
    tools.resize(ManicureView::kToolCount + 1);
    return tools;
}

} // namespace

ManicureView* openManicureFromTitle(testsupport::GameHarness& game) {
    if (!testsupport::openLevelFromTitle(game, 5, "ManicureView")) return nullptr;
    return gametest::runningLayer<ManicureView>(game);
}

ManicurePlayer::ManicurePlayer(testsupport::GameHarness& g, ManicureView* v)
    : game(g), view(v), bot(g, v->treatmentFrame().background(), manicureTools(v)) {}

bool ManicurePlayer::inputOpen() const {
    return !view->treatmentFrame().inputLocked();
}

int ManicurePlayer::pickArmed() {
    Sprite* tool = nullptr;
    game.waitUntil(
        [&] {
            tool = inputOpen() ? testsupport::armedTool(bot.tray()) : nullptr;
            return tool != nullptr;
        },
        15);
    if (!tool) return 0;
    bot.pickUp(tool);
    return view->heldTool();
}

bool ManicurePlayer::waitForStepAfter(int step, double maxSeconds) {
    return game.waitUntil([&] { return view->currentStep() > step; }, maxSeconds);
}

std::vector<Vec2> ManicurePlayer::cellPoints() const {
    std::vector<Vec2> points;
    const auto& foam = view->treatmentFrame().cells.foamCells();
    for (size_t i = 1; i < foam.size(); ++i)
        points.push_back(foam[i]->getPosition());
    return points;
}

bool ManicurePlayer::playTo(int target) {
    while (view->currentStep() < target)
        if (!playStep()) return false;
    return true;
}

bool ManicurePlayer::sweepCells(int tool) {
    const int step = view->currentStep();
    if (pickArmed() != tool) return false;
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    const bool ended = bot.sweep(
        cellPoints(), ManicureView::holdOf(tool).colliderOffset,
        [&] { return frame.inputLocked() || view->currentStep() != step; }, 200);
    bot.lift();
    return ended && waitForStepAfter(step);
}

bool ManicurePlayer::rubOver(int tool, const Node* target) {
    const int step = view->currentStep();
    if (pickArmed() != tool) return false;
    const bool ended = bot.rub(target->getPosition() - ManicureView::holdOf(tool).colliderOffset, 400,
                               [&] { return view->treatmentFrame().inputLocked(); });
    bot.lift();
    return ended && waitForStepAfter(step);
}

bool ManicurePlayer::layStrip() {
    if (pickArmed() != ManicureView::kWaxStrip) return false;
    const Node* arrow = view->arrow();
    for (int i = 0; i < 30 && view->heldTool() == ManicureView::kWaxStrip; ++i)
        bot.moveTo(arrow->getPosition() + Vec2(i % 2 ? 1.f : -1.f, 0));
    bot.lift();
    return view->heldTool() == 0 && game.waitUntil([&] { return view->treatmentFrame().clock.isOpen(); }, 3);
}

bool ManicurePlayer::peelStrip() {
    Sprite* strip = view->strip();
    if (!game.waitUntil([&] { return inputOpen() && strip->getTag() == treatment::kDoneTag; }, 15))
        return false;
    const int step = view->currentStep();
    game.tap(testsupport::insideFrame(testsupport::GameHarness::worldCenter(strip)));
    return waitForStepAfter(step, 5);
}

bool ManicurePlayer::rubNails(int tool) {
    const int step = view->currentStep();
    if (pickArmed() != tool) return false;
    const Vec2 offset = ManicureView::holdOf(tool).colliderOffset;
    for (int nail = 1; nail <= ManicureView::kNailCount; ++nail) {
        Sprite* layer = view->nailLayer(tool, nail);
        bot.rub(layer->getPosition() - offset, 300, [&] { return layer->getTag() == treatment::kDoneTag; });
        if (layer->getTag() != treatment::kDoneTag) return false;
    }
    bot.lift();
    return waitForStepAfter(step);
}

bool ManicurePlayer::clipNails() {
    const int step = view->currentStep();
    const Vec2 offset = ManicureView::holdOf(ManicureView::kClipper).colliderOffset;
    for (int nail = 1; nail <= ManicureView::kNailCount; ++nail) {
        if (pickArmed() != ManicureView::kClipper) return false;
        Sprite* tip = view->nailLayer(ManicureView::kClipper, nail);
        bot.moveTo(tip->getPosition() - offset);
        bot.lift();
        if (tip->getTag() != treatment::kDoneTag) return false;
    }
    return waitForStepAfter(step, 10);
}

bool ManicurePlayer::playStep() {
    const int step = view->currentStep();
    switch (step) {
    case 0:
    case 1:
    case 2:
        return sweepCells(step + 1);
    case 3:
        return rubOver(ManicureView::kWaxCream, view->waxCream());
    case 4:
        return layStrip() && peelStrip();
    case 5:
    case 6:
    case 8:
        return rubNails(step + 1);
    case 7:
        return clipNails();
    case 9:
        return rubOver(ManicureView::kFinalRub, view->hand());
    default:
        return false;
    }
}

} // namespace footcaretest
