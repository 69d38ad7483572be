#include "tests/support/DecorationBot.h"

#include <algorithm>

#include "engine/scene/Node.h"
#include "engine/scrollview/ScrollView.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TreatmentBot.h"

namespace testsupport {

namespace {

// How far the element's centre must stay from the view's edges: enough for
// a tap there to land inside the view, little enough for the last element
// of a row, which may stand out of the row's end.
constexpr float kMargin = 5;

} // namespace

bool wellInView(const eng::ScrollView* list, const eng::Node* element) {
    if (!list || !element) return false;
    const eng::Rect view = list->getViewRect();
    const eng::Vec2 c = element->getWorldBoundingBox().center();
    return c.x >= view.minX() + kMargin && c.x <= view.maxX() - kMargin && c.y >= view.minY() + kMargin &&
           c.y <= view.maxY() - kMargin;
}

DecorationBot::DecorationBot(GameHarness& game, const eng::Node* marker) : game_(game), marker_(marker) {}

bool DecorationBot::waitForInput(double maxSeconds) {
    return game_.waitUntil([this] { return inputOpen(marker_); }, maxSeconds);
}

void DecorationBot::tap(const eng::Node* node) {
    game_.tap(GameHarness::worldCenter(node));
}

void DecorationBot::drag(eng::Vec2 from, eng::Vec2 to, int moves) {
    game_.down(from);
    for (int i = 1; i <= moves; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(moves);
        game_.move(i == moves ? to : from + (to - from) * f);
    }
    game_.frames(1);
    game_.up(to);
}

bool DecorationBot::waitUntilStill(eng::ScrollView* list, double maxSeconds) {
    return game_.waitUntil([list] { return !list->isDecelerating() && !list->isAnimatingOffset(); },
                           maxSeconds);
}

bool DecorationBot::scrollIntoView(eng::ScrollView* list, const eng::Node* element) {
    if (!list || !element) return false;
    const bool horizontal = list->getDirection() == eng::ScrollView::Direction::Horizontal;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!waitUntilStill(list, 3)) return false;
        if (wellInView(list, element)) return true;
        const eng::Rect view = list->getViewRect();
        const eng::Vec2 centre = view.center();
        const eng::Vec2 at = element->getWorldBoundingBox().center();
        // Bring the element to the view's centre, at most 70 % of the view per drag.
        const float reach = 0.35f * (horizontal ? view.size.width : view.size.height);
        float delta = horizontal ? centre.x - at.x : centre.y - at.y;
        delta = std::clamp(delta, -2 * reach, 2 * reach);
        const eng::Vec2 step = horizontal ? eng::Vec2{delta, 0} : eng::Vec2{0, delta};
        drag(centre - step * 0.5f, centre + step * 0.5f);
    }
    return waitUntilStill(list, 3) && wellInView(list, element);
}

} // namespace testsupport
