// Level 5 from the title to the next level with real touches only: the
// title's play button, the level map's next arrow four times and its play
// button, the loading scene, every step of the manicure, and at its end the
// panel's level-end operations and the next button; on the default frame and
// a landscape one.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "navigation/SettingPanel.h"
#include "tests/footcare/ManicurePlayer.h"
#include "tests/shell/GameTestKit.h"

using eng::Node;
using eng::Sprite;

namespace {

class ManicurePlaythrough : public ::testing::TestWithParam<eng::Size> {};

TEST_P(ManicurePlaythrough, LevelFiveFromTheMapToTheNextLevel) {
    gametest::LaunchOptions options;
    options.frame = GetParam();
    gametest::Game game(options);
    testsupport::GameHarness& h = *game;
    ASSERT_TRUE(h.launched());

    ManicureView* view = footcaretest::openManicureFromTitle(h);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LevelInt, 5);
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("IsViewDone_5"));
    const size_t levelStart = h.mark();

    footcaretest::ManicurePlayer player(h, view);
    for (int step = 0; step < ManicureView::kLastStep; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(view->currentStep(), step);
        ASSERT_TRUE(player.playStep());
    }
    ASSERT_EQ(view->currentStep(), ManicureView::kLastStep);
    // After the final rub the clean hand shows alone, back at its place.
    EXPECT_EQ(view->hand()->getOpacity(), 0);
    EXPECT_EQ(view->cleanHand()->getOpacity(), 255);
    EXPECT_EQ(view->hand()->getPosition(), (eng::Vec2{320, 450}));
    EXPECT_FALSE(view->hair()->isVisible());
    EXPECT_EQ(view->waxCream()->getOpacity(), 0);
    for (int tool : {6, 7, 8, 9})
        for (int nail = 1; nail <= ManicureView::kNailCount; ++nail)
            EXPECT_EQ(view->nailLayer(tool, nail)->getOpacity(), 0) << tool << " " << nail;

    // The last page ends the level 1 s after it starts, once.
    const size_t mark = h.mark();
    ASSERT_TRUE(h.waitUntil([&] { return h.count("store", "set IsViewDone_5 true", mark) > 0; }, 3));
    double page = -1;
    for (const eng::TraceEvent& e : h.since(levelStart))
        if (e.kind == "effect" && e.details.rfind("play Panel Entry.mp3", 0) == 0) page = e.time;
    ASSERT_GE(page, 0);
    EXPECT_NEAR(game.timeOf("store", "set IsViewDone_5 true", mark) - page, 1.0, gametest::kTimeTolerance);
    EXPECT_EQ(h.count("store", "set IsViewDone_5 true", levelStart), 1u);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("IsViewDone_5"));
    SettingPanel* panel = view->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->nextButton->isVisible());
    for (Sprite* tool : view->treatmentFrame().tray.sprites()) {
        if (!tool) continue;
        EXPECT_LT(tool->getBoundingBox().maxX(), 0) << tool->pictureName();
    }

    // Once the fan has spun out, the next button leads to level 6.
    h.advance(1.0);
    h.tap(testsupport::GameHarness::worldCenter(panel->nextButton));
    ASSERT_TRUE(h.waitForScene("LodingScreen", 2));
    ASSERT_TRUE(h.waitForScene("NailVIew", 6));
    EXPECT_EQ(LevelInt, 6);
}

INSTANTIATE_TEST_SUITE_P(Frames, ManicurePlaythrough,
                         ::testing::Values(eng::Size{640, 1136}, eng::Size{2340, 1080}),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return info.param.width < info.param.height ? "Portrait" : "Landscape";
                         });

} // namespace
