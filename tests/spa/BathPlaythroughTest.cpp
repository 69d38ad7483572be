// Level 1 from the title to the next level with real touches only, on the
// design frame, a tall phone and a landscape frame: the title's play button,
// the level map's play button, the loading scene, then every step of the
// bath, and at its end the panel's level-end operations and the next button.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "navigation/SettingPanel.h"
#include "spa/BathSpaView.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/BathPlayer.h"

namespace {

class BathPlaythrough : public ::testing::TestWithParam<eng::Size> {};

TEST_P(BathPlaythrough, FromTheMapToTheNextLevel) {
    gametest::Game game(gametest::LaunchOptions{GetParam(), {}, {}});
    testsupport::GameHarness& h = *game;
    ASSERT_TRUE(h.launched());

    BathSpaView* view = spatest::openBathFromTitle(h);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LevelInt, 1);
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("IsViewDone_1"));

    spatest::BathPlayer player(h, view);
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(view->currentStep(), step);
        ASSERT_TRUE(player.playStep());
    }
    ASSERT_EQ(view->currentStep(), 12);
    const size_t mark = h.mark();
    ASSERT_TRUE(player.playStep());
    ASSERT_TRUE(h.waitUntil([&] { return h.count("store", "set IsViewDone_1 true", mark) > 0; }, 3));
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("IsViewDone_1"));
    EXPECT_EQ(h.count("store", "set IsViewDone_1 true", mark), 1u);

    SettingPanel* panel = view->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(h.waitUntil([&] { return panel->nextButton->isVisible(); }, 3));
    h.advance(1.0);
    h.tap(testsupport::GameHarness::worldCenter(panel->nextButton));
    ASSERT_TRUE(h.waitForScene("LodingScreen", 2));
    ASSERT_TRUE(h.waitForScene("HairSpaView", 6));
    EXPECT_EQ(LevelInt, 2);
}

INSTANTIATE_TEST_SUITE_P(Frames, BathPlaythrough,
                         ::testing::Values(eng::Size{640, 1136}, eng::Size{1080, 2340},
                                           eng::Size{2340, 1080}),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

} // namespace
