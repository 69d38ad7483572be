// The game launched headless with the face spa opened straight away.
#pragma once

#include "engine/director/Director.h"
#include "spa/SpaView.h"
#include "tests/shell/GameTestKit.h"

namespace spatest {

struct SpaRig {
    explicit SpaRig(gametest::LaunchOptions options = {}) : game(std::move(options)) {
        LevelInt = 3;
        eng::Director::getInstance()->replaceScene(SpaView::createScene());
        game->frames(1);
        // The scene entered in this frame: its clocks start here.
        t0 = game->now();
        view = gametest::runningLayer<SpaView>(*game);
    }
    testsupport::GameHarness& harness() { return *game; }
    const treatment::TreatmentFrame& frame() const { return view->treatmentFrame(); }
    void runTo(double t) {
        if (t > game->now()) game->advance(t - game->now());
    }
    gametest::Game game;
    SpaView* view = nullptr;
    double t0 = 0;
};

} // namespace spatest
