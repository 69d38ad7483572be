// The game launched headless with a decoration level's scene opened straight
// away, as the loading scene opens it, with the level's player ready.
#pragma once

#include "tests/makeover/MakeoverPlayers.h"
#include "tests/navigation/PanelTestKit.h"

namespace makeovertest {

template <class View, class Player, int Level> struct DecorationRig {
    explicit DecorationRig(eng::Size frameSize = {640, 1136})
        : game(gametest::LaunchOptions{frameSize, {}, {}}), level(paneltest::openLevel(game, Level)),
          view(gametest::runningLayer<View>(*game)), frame(view->decorationFrame()), player(*game, view) {}
    testsupport::GameHarness& h() { return *game; }
    // Runs to `t` seconds after the scene entered.
    void at(double t) { gametest::advanceTo(game, level.t0 + t); }
    // Picks `category` and waits until its list takes taps.
    void open(int category) {
        ASSERT_TRUE(player.pick(category));
        ASSERT_TRUE(player.bot.waitForInput(3));
    }

    gametest::Game game;
    paneltest::OpenedLevel level;
    View* view;
    const decoration::DecorationFrame& frame;
    Player player;
};

using Dressup = DecorationRig<DressupView, DressupPlayer, 10>;
using Denner = DecorationRig<DennerView, DennerPlayer, 11>;

} // namespace makeovertest
