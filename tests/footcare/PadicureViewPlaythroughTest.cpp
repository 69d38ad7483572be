// The further pedicure, which no level opens, created on its own and played
// with real touches only: every step from the soap bar to the final rub, and
// at its end the panel's level-end operations, which mark the level in
// LevelInt done; on the default frame and a landscape one.
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "footcare/PadicureView.h"
#include "navigation/SettingPanel.h"
#include "tests/footcare/FootcareRig.h"
#include "tests/footcare/LimbCarePlayer.h"
#include "tests/navigation/PanelTestKit.h"

using eng::Sprite;
using eng::Vec2;

namespace {

class PadicureViewPlaythrough : public ::testing::TestWithParam<eng::Size> {};

TEST_P(PadicureViewPlaythrough, CreatedOnItsOwnAndPlayedToItsLevelEnd) {
    gametest::LaunchOptions options;
    options.frame = GetParam();
    footcaretest::SceneRig<PadicureView> rig(options);
    testsupport::GameHarness& h = rig.harness();
    PadicureView* view = rig.view;
    ASSERT_NE(view, nullptr);
    const std::string doneKey = "IsViewDone_" + std::to_string(LevelInt);
    EXPECT_FALSE(eng::SettingsStore::instance().getBool(doneKey));
    const size_t levelStart = h.mark();

    footcaretest::LimbCarePlayer<PadicureView> player(h, view);
    for (int step = 0; step < PadicureView::kLastStep; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(view->currentStep(), step);
        ASSERT_TRUE(player.playStep());
    }
    ASSERT_EQ(view->currentStep(), PadicureView::kLastStep);
    // After the final rub the clean leg shows alone; the hair went with the
    // strip and the cream with the clock.
    EXPECT_EQ(view->leg()->getOpacity(), 0);
    EXPECT_EQ(view->cleanLeg()->getOpacity(), 255);
    EXPECT_FALSE(view->hair()->isVisible());
    EXPECT_EQ(view->waxCream()->getOpacity(), 0);
    EXPECT_EQ(view->dirt()->getOpacity(), 0);
    for (int tool : {PadicureView::kGreenDirtTool, PadicureView::kClipper, PadicureView::kPolishRemover})
        for (int toe = 1; toe <= PadicureView::kToeCount; ++toe)
            EXPECT_EQ(view->nailLayer(tool, toe)->getOpacity(), 0) << tool << " " << toe;
    // The unused tool never showed.
    EXPECT_FALSE(view->treatmentFrame().tray.tool(PadicureView::kUnusedTool)->isVisible());

    // The last page ends the level 1 s after it starts: stored once, the
    // cheer, the fan open and the next button shown.
    const size_t mark = h.mark();
    ASSERT_TRUE(h.waitUntil([&] { return h.count("store", "set " + doneKey + " true", mark) > 0; }, 3));
    double page = -1;
    for (const eng::TraceEvent& e : h.since(levelStart))
        if (e.kind == "effect" && e.details.rfind("play Panel Entry.mp3", 0) == 0) page = e.time;
    ASSERT_GE(page, 0);
    EXPECT_NEAR(rig.game.timeOf("store", "set " + doneKey + " true", mark) - page, 1.0,
                gametest::kTimeTolerance);
    EXPECT_GE(rig.game.timeOf("effect", "play Kids Cheering Sound Effect.mp3", mark),
              rig.game.timeOf("store", "set " + doneKey + " true", mark));
    EXPECT_EQ(h.count("store", "set " + doneKey + " true", levelStart), 1u);
    EXPECT_EQ(h.count("store", "set IsViewDone_", levelStart), 1u);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool(doneKey));
    SettingPanel* panel = view->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->nextButton->isVisible());
    EXPECT_EQ(paneltest::settingsButton(rig.game, panel)->getOpacity(), 254);
    for (Sprite* tool : view->treatmentFrame().tray.sprites()) {
        if (!tool) continue;
        EXPECT_LT(tool->getBoundingBox().maxX(), 0) << tool->pictureName();
    }

    // Once the fan has spun out, the next button leads on past LevelInt.
    const int level = LevelInt;
    h.advance(1.0);
    h.tap(testsupport::GameHarness::worldCenter(panel->nextButton));
    ASSERT_TRUE(h.waitForScene("LodingScreen", 2));
    ASSERT_TRUE(h.waitForScene(paneltest::levelSceneName(level + 1), 6));
    EXPECT_EQ(LevelInt, level + 1);
}

INSTANTIATE_TEST_SUITE_P(Frames, PadicureViewPlaythrough,
                         ::testing::Values(eng::Size{640, 1136}, eng::Size{2340, 1080}),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return info.param.width < info.param.height ? "Portrait" : "Landscape";
                         });

} // namespace
