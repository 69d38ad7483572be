#include "tests/footcare/PadicurePlayer.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/shell/GameTestKit.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;

namespace footcaretest {

namespace {

void tapPicture(testsupport::GameHarness& game, const std::string& picture) {
    Node* node = game.findByPicture(picture);
    ASSERT_NE(node, nullptr) << picture;
    game.tap(testsupport::GameHarness::worldCenter(node));
}

std::vector<Sprite*> frentTools(PadicureFrentView* view) {
    std::vector<Sprite*> tools = view->treatmentFrame().tray.sprites();
    tools.resize(PadicureFrentView::kToolCount + 1);
    return tools;
}

} // namespace

PadicureFrentView* openPedicureFromTitle(testsupport::GameHarness& game) {
    EXPECT_TRUE(game.waitForScene("MainScreen", 2));
    game.advance(3);
    tapPicture(game, "MainScreenPlayBtn.png");
    if (!game.waitForScene("LevelScreen", 5)) return nullptr;
    game.advance(1.5);
    for (int i = 0; i < 3; ++i) {
        tapPicture(game, "LevelScreenNext.png");
        game.advance(1.5);
    }
    EXPECT_NE(game.findByPicture("LevelIcon_4.png"), nullptr);
    tapPicture(game, "LevelScreenPlay.png");
    if (!game.waitForScene("PadicureFrentView", 5)) return nullptr;
    return gametest::runningLayer<PadicureFrentView>(game);
}

FrentPlayer::FrentPlayer(testsupport::GameHarness& g, PadicureFrentView* v)
    : game(g), view(v), bot(g, v->treatmentFrame().background(), frentTools(v)) {}

std::vector<Vec2> FrentPlayer::cellPoints() const {
    std::vector<Vec2> points;
    const auto& foam = view->treatmentFrame().cells.foamCells();
    for (size_t i = 1; i < foam.size(); ++i)
        points.push_back(foam[i]->getPosition());
    return points;
}

int FrentPlayer::pickArmed() {
    Sprite* tool = bot.waitForArmedTool(15);
    if (!tool) return 0;
    bot.pickUp(tool);
    return view->heldTool();
}

bool FrentPlayer::waitForStepAfter(int step, double maxSeconds) {
    return game.waitUntil([&] { return view->currentStep() > step; }, maxSeconds);
}

bool FrentPlayer::playTo(int target) {
    while (view->currentStep() < target)
        if (!playStep()) return false;
    return true;
}

bool FrentPlayer::playStep() {
    const int step = view->currentStep();
    const int tool = pickArmed();
    if (tool != step + 1) return false;
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    auto ended = [&] { return frame.inputLocked() || view->currentStep() != step; };
    bool done = false;
    if (tool == 6) {
        Node* leg = game.findByPicture("PadicureBLag_1.png");
        done = bot.rub(leg->getPosition(), 400, ended);
    } else {
        done = bot.sweep(cellPoints(), PadicureFrentView::holdOf(tool).colliderOffset, ended, 200);
    }
    bot.lift();
    return done && waitForStepAfter(step);
}

} // namespace footcaretest
