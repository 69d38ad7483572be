// The game launched headless with a foot-care scene opened straight away.
#pragma once

#include "engine/director/Director.h"
#include "tests/shell/GameTestKit.h"

namespace footcaretest {

template <class View> struct SceneRig {
    explicit SceneRig(gametest::LaunchOptions options = {}) : game(std::move(options)) {
        LevelInt = 4;
        eng::Director::getInstance()->replaceScene(View::createScene());
        game->frames(1);
        // The scene entered in this frame: its clocks start here.
        t0 = game->now();
        view = gametest::runningLayer<View>(*game);
    }
    testsupport::GameHarness& harness() { return *game; }
    void runTo(double t) {
        if (t > game->now()) game->advance(t - game->now());
    }
    gametest::Game game;
    View* view = nullptr;
    double t0 = 0;
};

} // namespace footcaretest
