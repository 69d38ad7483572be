/*
 * Plays the makeover levels with simulated touches, so a test reaches a state by the same input a
 * player would give. A category is picked first and an item chosen second, because choosing reads
 * the frame's current category. Steps wait for open input, tap, then read the scene back; a false
 * result means a wait ran out or the state did not follow. The picks differ in how a thumb is
 * brought within reach: waiting for it, scrolling, swiping pages or pressing a strip button.
 */
#include "tests/makeover/MakeoverPlayers.h"

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"

#include <algorithm>

namespace makeovertest {

DecorationPlayer::DecorationPlayer(testsupport::GameHarness& game, const decoration::DecorationFrame& frame)
    : game(game), frame(frame), bot(game, frame.background()) {}

// A true result shows only that the item is current now, so it also comes back when the item was
// current before the tap.
bool DecorationPlayer::choose(int item) {
    const int c = frame.currentCategory;
    eng::Sprite* sprite = frame.item(c, item);
    if (!sprite || !bot.waitForInput(5) || !bot.scrollIntoView(frame.itemList(c), sprite)) return false;
    // Scrolling comes between the first wait and the tap, so input is checked again.
    if (!bot.waitForInput(5)) return false;
    bot.tap(sprite);
    return frame.currentItem == item;
}

DressupPlayer::DressupPlayer(testsupport::GameHarness& game, DressupView* view)
    : DecorationPlayer(game, view->decorationFrame()), view(view) {}

bool DressupPlayer::pick(int category) {
    eng::Sprite* thumb = frame.thumb(category);
    if (!thumb || !bot.waitForInput(5)) return false;
    // Input can open while lower thumbs are still at scale 0, so open input alone does not make
    // this thumb touchable.
    if (!game.waitUntil([thumb] { return thumb->getScale() >= 1; }, 3)) return false;
    bot.tap(thumb);
    return frame.currentCategory == category;
}

bool DressupPlayer::playToEnd() {
    return DecorationPlayer::playToEnd([this](int c) { return pick(c); });
}

DennerPlayer::DennerPlayer(testsupport::GameHarness& game, DennerView* view)
    : DecorationPlayer(game, view->decorationFrame()), view(view) {}

bool DennerPlayer::pick(int category) {
    eng::Sprite* thumb = frame.thumb(category);
    if (!thumb || !bot.waitForInput(5) || !bot.scrollIntoView(view->strip(), thumb)) return false;
    if (!bot.waitForInput(5)) return false;
    bot.tap(thumb);
    return frame.currentCategory == category;
}

bool DennerPlayer::playToEnd() {
    return DecorationPlayer::playToEnd([this](int c) { return pick(c); });
}

MakeupPlayer::MakeupPlayer(testsupport::GameHarness& game, MakeupView* view)
    : DecorationPlayer(game, view->decorationFrame()), view(view) {}

eng::Vec2 MakeupPlayer::thumbTapPoint(int category) const {
    const eng::Rect thumb = frame.thumb(category)->getWorldBoundingBox();
    const eng::Rect area = view->barArea()->getWorldBoundingBox();
    // The overlap of both boxes in height: a thumb from 100 to 220 and an area from 80 to 200 give
    // 100 and 200, so the tap lands at 150.
    const float low = std::max(thumb.minY(), area.minY()), high = std::min(thumb.maxY(), area.maxY());
    // The thumb's middle across, on a bar at rest on its page.
    return {thumb.center().x, (low + high) / 2};
}

void MakeupPlayer::swipe(float fromX, float toX) {
    // 20 units above the hit area's lower edge, or above world height 0 when that edge lies below
    // it.
    const float y = std::max(view->barArea()->getWorldBoundingBox().minY(), 0.f) + 20;
    bot.drag({fromX, y}, {toX, y});
}

bool MakeupPlayer::turnTo(int page) {
    const eng::Rect area = view->barArea()->getWorldBoundingBox();
    // Pages run from 0 to 3, so three turns reach any page and the fourth is a spare. Each swipe
    // covers 300 units, beyond the 200 that turn a page.
    for (int turn = 0; turn < 4 && view->page() != page; ++turn) {
        if (!bot.waitForInput(5)) return false;
        if (view->page() < page)
            swipe(area.maxX() - 60, area.maxX() - 60 - 300);
        else
            swipe(area.minX() + 60, area.minX() + 60 + 300);
    }
    if (!bot.waitForInput(5)) return false;
    // The bar's last move ends with the lock of the release.
    return view->page() == page && view->bar()->getPositionX() == view->pageX(page);
}

bool MakeupPlayer::pick(int category) {
    if (!turnTo(MakeupView::thumbPage(category))) return false;
    // No wait is needed here, since turnTo succeeds only after input has opened and the bar rests
    // on its page.
    game.tap(thumbTapPoint(category));
    return frame.currentCategory == category;
}

bool MakeupPlayer::playToEnd() {
    return DecorationPlayer::playToEnd([this](int c) { return pick(c); });
}

NailPlayer::NailPlayer(testsupport::GameHarness& game, NailVIew* view)
    : DecorationPlayer(game, view->decorationFrame()), view(view) {}

bool NailPlayer::pick(int category) {
    eng::Sprite* thumb = frame.thumb(category);
    // The view test and the button states below are read only once the strip has stopped.
    if (!thumb || !bot.waitForInput(5) || !bot.waitUntilStill(view->strip(), 3)) return false;
    if (!testsupport::wellInView(view->strip(), thumb)) {
        // The strip shows its first or its last thumbs; the other end's button is the active one.
        eng::Sprite* button =
            view->nextButton()->getOpacity() == NailVIew::kActive ? view->nextButton() : view->prevButton();
        bot.tap(button);
        if (!bot.waitForInput(3) || !bot.waitUntilStill(view->strip(), 3)) return false;
        if (!testsupport::wellInView(view->strip(), thumb)) return false;
    }
    bot.tap(thumb);
    return frame.currentCategory == category;
}

bool NailPlayer::tapNail(int nail) {
    if (!bot.waitForInput(5)) return false;
    // The colour layer is the touch target in every category, whichever layer the choice changes.
    bot.tap(view->nailLayer(NailVIew::kColour, nail));
    if (!bot.waitForInput(3)) return false;
    return view->marker(frame.currentCategory)->getTag() == decoration::kDoneTag;
}

bool NailPlayer::playToEnd() {
    for (int c = 1; c <= NailVIew::kCategories; ++c) {
        if (!pick(c) || !choose(itemFor(c))) return false;
        // Choosing an item alone does not set these categories' markers. Category 2 taps nail 1
        // and category 5 nail 4, so no two share a nail and painting cannot take off another's
        // glitter.
        if (c >= NailVIew::kColour && c <= NailVIew::kStones && !tapNail(c - 1)) return false;
    }
    const eng::Node* done = frame.doneNode();
    return game.waitUntil([done] { return done->getTag() == decoration::kDoneTag; }, 3);
}

} // namespace makeovertest
