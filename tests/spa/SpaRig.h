// The game launched headless with a treatment level's scene opened straight
// away (LevelRig), and the face spa's rig (SpaRig).
#pragma once

#include "engine/director/Director.h"
#include "spa/SpaView.h"
#include "tests/shell/GameTestKit.h"

namespace spatest {

template <class View, int Level> struct LevelRig {
    explicit LevelRig(gametest::LaunchOptions options = {}) : game(std::move(options)) {
        LevelInt = Level;
        eng::Director::getInstance()->replaceScene(View::createScene());
        game->frames(1);
        // The scene entered in this frame: its clocks start here.
        t0 = game->now();
        view = gametest::runningLayer<View>(*game);
    }
    testsupport::GameHarness& harness() { return *game; }
    const treatment::TreatmentFrame& frame() const { return view->treatmentFrame(); }
    void runTo(double t) {
        if (t > game->now()) game->advance(t - game->now());
    }
    gametest::Game game;
    View* view = nullptr;
    double t0 = 0;
};

using SpaRig = LevelRig<SpaView, 3>;

} // namespace spatest
