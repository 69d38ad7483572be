/*
 * Drives a limb-care scene through its steps by touch and reports whether each one took effect.
 * playStep maps the scene's current step to one of the shared moves, which pick up the armed tool,
 * work it over cells, nails or a target, and then wait for the scene's step counter to grow. The
 * scene itself holds all progress, so a move reads the counter before the touch that can advance
 * it, and playTo can start from any step.
 */
#include "tests/footcare/LimbCarePlayer.h"

#include "engine/scene/Sprite.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;

namespace footcaretest {

namespace {

// The tray's tools, without the props after them.
template <class View> std::vector<Sprite*> trayTools(View* view) {
    // A copy, so cutting it leaves the scene's own tray whole. Entry 0 stays, which keeps a tool's
    // number equal to its index.
    std::vector<Sprite*> tools = view->treatmentFrame().tray.sprites();
    tools.resize(View::kToolCount + 1);
    return tools;
}

} // namespace

template <class View>
LimbCarePlayer<View>::LimbCarePlayer(testsupport::GameHarness& g, View* v)
    : game(g), view(v), bot(g, v->treatmentFrame().background(), trayTools<View>(v)) {}

template <class View> bool LimbCarePlayer<View>::inputOpen() const {
    return !view->treatmentFrame().inputLocked();
}

template <class View> int LimbCarePlayer<View>::pickArmed() {
    Sprite* tool = nullptr;
    // Looked up anew on each poll, and null while input is locked, so a tool armed too early is
    // not grabbed.
    game.waitUntil(
        [&] {
            tool = inputOpen() ? testsupport::armedTool(bot.tray()) : nullptr;
            return tool != nullptr;
        },
        15);
    if (!tool) return 0;
    bot.pickUp(tool);
    // The number comes from the scene, not from the sprite chosen, so callers comparing it also
    // learn whether the pick-up took hold.
    return view->heldTool();
}

// The step must be read before the action: read afterwards, it may already have grown, and this
// would wait for one step too many.
template <class View> bool LimbCarePlayer<View>::waitForStepAfter(int step, double maxSeconds) {
    return game.waitUntil([&] { return view->currentStep() > step; }, maxSeconds);
}

template <class View> std::vector<Vec2> LimbCarePlayer<View>::cellPoints() const {
    std::vector<Vec2> points;
    const auto& foam = view->treatmentFrame().cells.foamCells();
    // Cells count from 1; with no entry past index 0 the result is empty.
    for (size_t i = 1; i < foam.size(); ++i)
        points.push_back(foam[i]->getPosition());
    return points;
}

// True at once, with no touch, when the scene is already at or past the target.
template <class View> bool LimbCarePlayer<View>::playTo(int target) {
    while (view->currentStep() < target)
        if (!playStep()) return false;
    return true;
}

template <class View> bool LimbCarePlayer<View>::sweepCells(int tool) {
    const int step = view->currentStep();
    if (pickArmed() != tool) return false;
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    // Either sign ends the sweep: input locks or the step moves on. If neither comes, the result
    // is false without a further wait for the step.
    const bool ended = bot.sweep(
        cellPoints(), View::holdOf(tool).colliderOffset,
        [&] { return frame.inputLocked() || view->currentStep() != step; }, 200);
    bot.lift();
    return ended && waitForStepAfter(step);
}

template <class View> bool LimbCarePlayer<View>::rubOver(int tool, const Node* target) {
    const int step = view->currentStep();
    if (pickArmed() != tool) return false;
    // The tool is held off by its collider's offset so that the collider meets the target: with
    // target (320, 450) and offset (10, -20) the tool goes to (310, 470).
    const bool ended = bot.rub(target->getPosition() - View::holdOf(tool).colliderOffset, 400,
                               [&] { return view->treatmentFrame().inputLocked(); });
    bot.lift();
    return ended && waitForStepAfter(step);
}

template <class View> bool LimbCarePlayer<View>::layStrip() {
    if (pickArmed() != View::kWaxStrip) return false;
    const Node* arrow = view->arrow();
    // Rocks one unit left and right of the arrow, since i = 0 gives -1 and i = 1 gives +1, until
    // the scene takes the strip from the hand, for at most 30 moves.
    for (int i = 0; i < 30 && view->heldTool() == View::kWaxStrip; ++i)
        bot.moveTo(arrow->getPosition() + Vec2(i % 2 ? 1.f : -1.f, 0));
    bot.lift();
    return view->heldTool() == 0 && game.waitUntil([&] { return view->treatmentFrame().clock.isOpen(); }, 3);
}

template <class View> bool LimbCarePlayer<View>::peelStrip() {
    Sprite* strip = view->strip();
    if (!game.waitUntil([&] { return inputOpen() && strip->getTag() == treatment::kDoneTag; }, 15))
        return false;
    // Laying the strip leaves the step to be finished here, so the count is taken just before the
    // tap.
    const int step = view->currentStep();
    game.tap(testsupport::insideFrame(testsupport::GameHarness::worldCenter(strip)));
    return waitForStepAfter(step, 5);
}

template <class View> bool LimbCarePlayer<View>::rubNails(int tool) {
    const int step = view->currentStep();
    if (pickArmed() != tool) return false;
    const Vec2 offset = View::holdOf(tool).colliderOffset;
    // One pick-up serves all nails; each layer must carry the done tag before the tool moves to
    // the next.
    for (int nail = 1; nail <= treatment::LimbCare::kNailCount; ++nail) {
        Sprite* layer = view->nailLayer(tool, nail);
        bot.rub(layer->getPosition() - offset, 300, [&] { return layer->getTag() == treatment::kDoneTag; });
        if (layer->getTag() != treatment::kDoneTag) return false;
    }
    bot.lift();
    return waitForStepAfter(step);
}

template <class View> bool LimbCarePlayer<View>::clipNails() {
    const int step = view->currentStep();
    const Vec2 offset = View::holdOf(View::kClipper).colliderOffset;
    for (int nail = 1; nail <= treatment::LimbCare::kNailCount; ++nail) {
        // Unlike rubbing, each clip ends with a lift, so the clipper has to be armed and picked up
        // again for every nail.
        if (pickArmed() != View::kClipper) return false;
        Sprite* tip = view->nailLayer(View::kClipper, nail);
        bot.moveTo(tip->getPosition() - offset);
        bot.lift();
        if (tip->getTag() != treatment::kDoneTag) return false;
    }
    return waitForStepAfter(step, 10);
}

template <> bool LimbCarePlayer<ManicureView>::playStep() {
    const int step = view->currentStep();
    switch (step) {
    case 0:
    case 1:
    case 2:
        // Tools are numbered from 1 and steps from 0, so step 2 takes tool 3.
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

// The nail steps differ from the manicure's: clipping comes at step 6, not 7, so tools here are
// named, not derived from the step.
template <> bool LimbCarePlayer<PadicureView>::playStep() {
    const int step = view->currentStep();
    switch (step) {
    case 0:
    case 1:
    case 2:
        return sweepCells(step + 1);
    case 3:
        return rubOver(PadicureView::kWaxCream, view->waxCream());
    case 4:
        return layStrip() && peelStrip();
    case 5:
        return rubNails(PadicureView::kGreenDirtTool);
    case 6:
        return clipNails();
    case 7:
        return rubNails(PadicureView::kPolishRemover);
    case 8:
        return rubOver(PadicureView::kFinalRub, view->cleanLeg());
    default:
        return false;
    }
}

// The member templates are defined only in this file and the header declares these instantiations
// extern, so another scene type would need its own pair of lines and its own playStep.
template class LimbCarePlayer<ManicureView>;
template class LimbCarePlayer<PadicureView>;

} // namespace footcaretest
