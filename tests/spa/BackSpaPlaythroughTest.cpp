// Level 7 from the title to the next level with real touches only: the
// title's play button, the level map's next arrow six times and its play
// button, the loading scene, then every phase of the back spa, and at its
// end the panel's level-end operations and the next button; on the default
// frame and on a wide landscape one.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "navigation/SettingPanel.h"
#include "spa/BackSpaView.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/BackSpaPlayer.h"

using eng::Node;
using eng::Sprite;

namespace {

class BackSpaPlaythrough : public ::testing::TestWithParam<eng::Size> {};

TEST_P(BackSpaPlaythrough, FromTheMapToTheNextLevel) {
    gametest::Game game(gametest::LaunchOptions{GetParam(), {}, {}});
    testsupport::GameHarness& h = *game;
    ASSERT_TRUE(h.launched());

    BackSpaView* view = spatest::openBackSpaFromTitle(h);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LevelInt, 7);
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("IsViewDone_7"));

    const size_t levelStart = h.mark();
    spatest::BackSpaPlayer player(h, view);
    for (int phase = 0; phase < 11; ++phase) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        ASSERT_EQ(view->currentPhase(), phase);
        ASSERT_TRUE(player.playStep());
    }
    ASSERT_EQ(view->currentPhase(), 11);

    // The last tray phase sends the bottle away; 1 s after it starts the
    // level ends, once: the fan opens, the level is stored, the next button shows.
    const size_t mark = h.mark();
    SettingPanel* panel = view->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(h.waitUntil([&] { return h.count("store", "set IsViewDone_7 true", mark) > 0; }, 3));
    std::vector<double> pages;
    for (const eng::TraceEvent& e : h.since(levelStart))
        if (e.kind == "effect" && e.details.rfind("play Panel Entry.mp3", 0) == 0) pages.push_back(e.time);
    // Six page changes and the hand's entry.
    ASSERT_EQ(pages.size(), 7u);
    EXPECT_NEAR(game.timeOf("store", "set IsViewDone_7 true", mark) - pages.back(), 1.0,
                gametest::kTimeTolerance);
    EXPECT_EQ(h.count("store", "set IsViewDone_7 true", mark), 1u);
    EXPECT_GT(h.count("effect", "play Kids Cheering Sound Effect.mp3", mark), 0u);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("IsViewDone_7"));
    ASSERT_NE(panel->nextButton, nullptr);
    EXPECT_TRUE(panel->nextButton->isVisible());
    EXPECT_EQ(h.findByPicture("SettingItem1.png")->getOpacity(), 254);
    // Every slot that came into the design area has left it to the left.
    for (int k : {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 20}) {
        EXPECT_LT(view->treatmentFrame().tray.tool(k)->getBoundingBox().maxX(), 0) << k;
    }

    // Once the fan has spun out, the next button leads to level 8.
    h.advance(1.0);
    h.tap(testsupport::GameHarness::worldCenter(panel->nextButton));
    ASSERT_TRUE(h.waitForScene("LodingScreen", 2));
    ASSERT_TRUE(h.waitForScene("MakeupView", 6));
    EXPECT_EQ(LevelInt, 8);
}

INSTANTIATE_TEST_SUITE_P(Frames, BackSpaPlaythrough,
                         ::testing::Values(eng::Size{640, 1136}, eng::Size{2340, 1080}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

} // namespace
