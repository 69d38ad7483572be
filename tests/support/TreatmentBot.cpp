/*
 * Plays one finger on a scene, turning points of the content layer into the world points that the
 * game harness takes. The marker serves twice: its running actions tell whether input is locked,
 * and its parent defines the local space. A hold goes pickUp, then moveTo, sweep or rub, then
 * lift, with last_ carrying the finger's position from one call to the next.
 */
#include "tests/support/TreatmentBot.h"

#include <utility>

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "tests/support/GameHarness.h"

namespace testsupport {

eng::Sprite* armedTool(const std::vector<eng::Sprite*>& tray) {
    const int k = armedToolIndex(tray);
    return k > 0 ? tray[static_cast<size_t>(k)] : nullptr;
}

// The scan starts at 1, which leaves 0 free to mean that no tool is armed; the first match wins if
// several are opaque.
int armedToolIndex(const std::vector<eng::Sprite*>& tray) {
    for (size_t k = 1; k < tray.size(); ++k)
        if (tray[k] && tray[k]->getOpacity() == 255) return static_cast<int>(k);
    return 0;
}

bool inputOpen(const eng::Node* marker) {
    return marker && marker->getNumberOfRunningActions() == 0;
}

eng::Vec2 worldOf(const eng::Node* node, eng::Vec2 local) {
    const eng::Node* parent = node ? node->getParent() : nullptr;
    return parent ? parent->convertToWorldSpace(local) : local;
}

// The clamp is done in frame pixels, where the edges are known: with a frame 640 wide, a pixel x
// of 700 becomes 639. The inner max keeps the upper bound from falling below 0 for an empty frame,
// which std::clamp does not allow.
eng::Vec2 insideFrame(eng::Vec2 world) {
    const eng::View* view = eng::Director::getInstance()->getOpenGLView();
    if (!view) return world;
    const eng::Size frame = view->getFrameSize();
    eng::Vec2 pixel = view->worldToFrame(world);
    pixel.x = std::clamp(pixel.x, 0.f, std::max(0.f, frame.width - 1));
    pixel.y = std::clamp(pixel.y, 0.f, std::max(0.f, frame.height - 1));
    return view->frameToWorld(pixel);
}

TreatmentBot::TreatmentBot(GameHarness& game, const eng::Node* marker, std::vector<eng::Sprite*> tray)
    : game_(game), marker_(marker), tray_(std::move(tray)) {}

bool TreatmentBot::waitForInput(double maxSeconds) {
    return game_.waitUntil([this] { return inputOpen(marker_); }, maxSeconds);
}

eng::Sprite* TreatmentBot::waitForArmedTool(double maxSeconds) {
    eng::Sprite* tool = nullptr;
    game_.waitUntil(
        [&] {
            // The tool is set anew at each check, so one armed while input is still locked is not
            // returned after a timeout.
            tool = inputOpen(marker_) ? armedTool(tray_) : nullptr;
            return tool != nullptr;
        },
        maxSeconds);
    return tool;
}

void TreatmentBot::pickUp(const eng::Node* tool) {
    const eng::Vec2 world = GameHarness::worldCenter(tool);
    last_ = marker_->getParent()->convertToNodeSpace(world);
    game_.down(world);
    down_ = true;
}

void TreatmentBot::moveTo(eng::Vec2 local) {
    const eng::Vec2 world = insideFrame(worldOf(marker_, local));
    // The clamped point is stored, not the requested one, so that lift releases at the edge where
    // the finger really is.
    last_ = marker_->getParent()->convertToNodeSpace(world);
    game_.move(world);
}

void TreatmentBot::lift() {
    game_.up(worldOf(marker_, last_));
    down_ = false;
}

bool TreatmentBot::sweep(const std::vector<eng::Vec2>& targets, eng::Vec2 colliderOffset,
                         const std::function<bool()>& done, int maxPasses) {
    for (int pass = 0; pass < maxPasses; ++pass) {
        for (eng::Vec2 target : targets) {
            // The counter runs on across passes and calls, so repeated moves to one target still
            // change position. With target x 100 and offset x 10 the finger goes to 91, then 89.
            const float wiggle = (jitter_++ % 2 == 0) ? 1.f : -1.f;
            moveTo(target - colliderOffset + eng::Vec2{wiggle, 0});
            if (done && done()) return true;
        }
    }
    return done && done();
}

bool TreatmentBot::rub(eng::Vec2 local, int moves, const std::function<bool()>& done) {
    for (int i = 0; i < moves; ++i) {
        const float wiggle = (jitter_++ % 2 == 0) ? 3.f : -3.f;
        moveTo(local + eng::Vec2{wiggle, 0});
        if (done && done()) return true;
    }
    // This last check also covers zero moves; without a done function the result is false.
    return done && done();
}

} // namespace testsupport
