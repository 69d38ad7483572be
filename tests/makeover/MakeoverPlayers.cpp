#include "tests/makeover/MakeoverPlayers.h"

#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"

namespace makeovertest {

DecorationPlayer::DecorationPlayer(testsupport::GameHarness& game, const decoration::DecorationFrame& frame)
    : game(game), frame(frame), bot(game, frame.background()) {}

bool DecorationPlayer::choose(int item) {
    const int c = frame.currentCategory;
    eng::Sprite* sprite = frame.item(c, item);
    if (!sprite || !bot.waitForInput(5) || !bot.scrollIntoView(frame.itemList(c), sprite)) return false;
    if (!bot.waitForInput(5)) return false;
    bot.tap(sprite);
    return frame.currentItem == item;
}

DressupPlayer::DressupPlayer(testsupport::GameHarness& game, DressupView* view)
    : DecorationPlayer(game, view->decorationFrame()), view(view) {}

bool DressupPlayer::pick(int category) {
    eng::Sprite* thumb = frame.thumb(category);
    if (!thumb || !bot.waitForInput(5)) return false;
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

} // namespace makeovertest
