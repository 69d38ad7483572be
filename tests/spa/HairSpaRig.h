// The game launched headless with the hair spa opened straight away.
#pragma once

#include "engine/director/Director.h"
#include "spa/HairSpaView.h"
#include "tests/shell/GameTestKit.h"

namespace spatest {

struct HairSpaRig {
    explicit HairSpaRig(gametest::LaunchOptions options = {}) : game(std::move(options)) {
        LevelInt = 2;
        eng::Director::getInstance()->replaceScene(HairSpaView::createScene());
        game->frames(1);
        // The scene entered in this frame: its clocks start here.
        t0 = game->now();
        view = gametest::runningLayer<HairSpaView>(*game);
    }
    testsupport::GameHarness& harness() { return *game; }
    const treatment::TreatmentFrame& frame() const { return view->treatmentFrame(); }
    void runTo(double t) {
        if (t > game->now()) game->advance(t - game->now());
    }
    gametest::Game game;
    HairSpaView* view = nullptr;
    double t0 = 0;
};

} // namespace spatest
