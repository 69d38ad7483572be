/*
 * Plays the shopping level by sending touches to the harness and reading the view's state to
 * decide when to go on. A run collects the listed products, waits for the checkout's notes, then
 * pays them. Each drag finds its start and end in world points, checks that the view holds the
 * expected item, and lifts the finger either way. A failed step returns false and ends the run
 * there.
 */
#include "tests/makeover/ShoppingPlayer.h"

#include <cmath>

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"

namespace makeovertest {

namespace {

// The height (content layer) where a drag rolls the shelf: above the
// trolley and the arrow, below the lowest product.
constexpr float kRollY = 510;
// How far a product's centre must stay from the design area's sides.
constexpr float kSideMargin = 80;

} // namespace

ShoppingPlayer::ShoppingPlayer(testsupport::GameHarness& game, ShoppingView* view)
    : game(game), view(view), bot(game, view->levelFrame().background()) {}

eng::Vec2 ShoppingPlayer::world(eng::Vec2 content) const {
    return view->levelFrame().content()->convertToWorldSpace(content);
}

bool ShoppingPlayer::bringIntoView(int id) {
    eng::Sprite* product = view->shelfProduct(id);
    if (!product) return false;
    const eng::Layer* content = view->levelFrame().content();
    // The position is read afresh each round, once the shelf is still, since a roll may go on
    // after the finger lifts; 40 rounds without success give up.
    for (int round = 0; round < 40; ++round) {
        if (!bot.waitForInput(5) || !bot.waitUntilStill(view->shelf(), 3)) return false;
        const float x = content->convertToNodeSpace(testsupport::GameHarness::worldCenter(product)).x;
        if (x >= kSideMargin && x <= 640 - kSideMargin) return true;
        // Roll by at most 440 toward the product, keeping the touch inside
        // the design width.
        const float by = std::fmax(-440.f, std::fmin(440.f, 320.f - x));
        // A product at x = 900 gives by = -440, a drag from 540 to 100; one at x = -50 gives by =
        // 370, from 100 to 470.
        const float from = by > 0 ? 100 : 540;
        bot.drag(world({from, kRollY}), world({from + by, kRollY}), 8);
    }
    return false;
}

bool ShoppingPlayer::dropOnArrow(int id) {
    if (!bringIntoView(id) || !bot.waitForInput(5)) return false;
    const eng::Vec2 from = testsupport::GameHarness::worldCenter(view->shelfProduct(id));
    game.down(from);
    if (view->held() != id) {
        game.up(from);
        return false;
    }
    const eng::Vec2 to = testsupport::GameHarness::worldCenter(view->arrow());
    constexpr int kMoves = 8;
    for (int i = 1; i <= kMoves; ++i)
        game.move(from + (to - from) * (static_cast<float>(i) / kMoves));
    game.up(to);
    return true;
}

// k counts from 0 and is a list position, not a product id. A true drop only means the product was
// picked, so the tick is what proves it was accepted.
bool ShoppingPlayer::collect(int k) {
    if (!dropOnArrow(view->listId(k))) return false;
    eng::Sprite* tick = view->listTick(k);
    return game.waitUntil([tick] { return tick->isVisible(); }, 3);
}

bool ShoppingPlayer::waitForNotes() {
    return game.waitUntil(
        [this] {
            if (!view->billIsOpen()) return false;
            for (int n = 1; n <= ShoppingView::kNotes; ++n) {
                const eng::Sprite* note = view->note(n);
                // Opacity reaches 255 before the note has risen, so the position is checked too.
                if (!note || note->getOpacity() != 255 || note->getPosition() != ShoppingView::notePoint(n))
                    return false;
            }
            return true;
        },
        8);
}

bool ShoppingPlayer::payNote(int n, int slot) {
    eng::Sprite* note = view->note(n);
    if (!note || !bot.waitForInput(5)) return false;
    const eng::Vec2 from = testsupport::GameHarness::worldCenter(note);
    const eng::Vec2 to = testsupport::GameHarness::worldCenter(view->drawerSlot(slot));
    game.down(from);
    if (view->held() != n) {
        game.up(from);
        return false;
    }
    constexpr int kMoves = 8;
    for (int i = 1; i <= kMoves; ++i)
        game.move(from + (to - from) * (static_cast<float>(i) / kMoves));
    game.up(to);
    // Note and slot positions are both in the popup's space, so they compare directly. Opacity
    // falling back to 254 marks the landing.
    const eng::Vec2 slotPoint = view->drawerSlot(slot)->getPosition();
    return game.waitUntil(
        [note, slotPoint] { return note->getOpacity() == 254 && note->getPosition() == slotPoint; }, 2);
}

bool ShoppingPlayer::playToEnd() {
    for (int k = 0; k < ShoppingView::kListLength; ++k)
        if (!collect(k)) return false;
    if (!waitForNotes()) return false;
    // Notes count from 1, and a note's kind is also its slot number.
    for (int n = 1; n <= ShoppingView::kNotes; ++n)
        if (!payNote(n, view->noteKind(n))) return false;
    return true;
}

} // namespace makeovertest
