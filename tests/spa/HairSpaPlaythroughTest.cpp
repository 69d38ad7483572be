// Level 2 from the title to the next level with real touches only: the
// title's play button, the level map's next arrow and its play button, the
// loading scene, then every step of the hair spa, and at its end the panel's
// level-end operations and the next button; on a portrait and a landscape
// frame.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "navigation/SettingPanel.h"
#include "spa/HairSpaView.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/HairSpaPlayer.h"

using eng::Node;
using eng::Sprite;

namespace {

class HairSpaPlaythrough : public ::testing::TestWithParam<eng::Size> {};

TEST_P(HairSpaPlaythrough, FromTheMapToTheNextLevel) {
    gametest::Game game(gametest::LaunchOptions{GetParam(), {}, {}});
    testsupport::GameHarness& h = *game;
    ASSERT_TRUE(h.launched());

    HairSpaView* view = spatest::openHairSpaFromTitle(h);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LevelInt, 2);
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("IsViewDone_2"));

    const size_t levelStart = h.mark();
    spatest::HairSpaPlayer player(h, view);
    for (int step = 0; step < HairSpaView::kLastStep; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(view->currentStep(), step);
        ASSERT_TRUE(player.playStep());
    }
    ASSERT_EQ(view->currentStep(), HairSpaView::kLastStep);
    EXPECT_EQ(view->hair()->pictureName(), "SpaHairChacrterHair_4.png");

    // The last page change ends the level 1 s after it starts.
    const size_t mark = h.mark();
    SettingPanel* panel = view->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(h.waitUntil([&] { return h.count("store", "set IsViewDone_2 true", mark) > 0; }, 3));
    // The last entry sound is the page change of step 12's.
    double lastEntry = -1;
    for (const eng::TraceEvent& e : h.since(levelStart))
        if (e.kind == "effect" && e.details.rfind("play Panel Entry.mp3", 0) == 0) lastEntry = e.time;
    EXPECT_NEAR(game.timeOf("store", "set IsViewDone_2 true", mark) - lastEntry, 1.0,
                gametest::kTimeTolerance);
    const std::vector<std::string> lines = h.traceLines(mark);
    auto indexOf = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    const int stored = indexOf("store set IsViewDone_2 true");
    ASSERT_GE(stored, 0);
    EXPECT_GT(indexOf("effect play Kids Cheering Sound Effect.mp3"), stored);
    EXPECT_EQ(h.count("store", "set IsViewDone_2 true", mark), 1u);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("IsViewDone_2"));
    ASSERT_NE(panel->nextButton, nullptr);
    EXPECT_TRUE(panel->nextButton->isVisible());
    // Every tray tool but the bin has left to the left, the bin too.
    for (int k = 1; k <= HairSpaView::kToolCount; ++k)
        EXPECT_LT(view->tool(k)->getPosition().x, 0) << k;

    // Once the fan has spun out, the next button leads to level 3.
    h.advance(1.0);
    h.tap(testsupport::GameHarness::worldCenter(panel->nextButton));
    ASSERT_TRUE(h.waitForScene("LodingScreen", 2));
    ASSERT_TRUE(h.waitForScene("SpaView", 6));
    EXPECT_EQ(LevelInt, 3);
}

INSTANTIATE_TEST_SUITE_P(Frames, HairSpaPlaythrough,
                         ::testing::Values(eng::Size{640, 1136}, eng::Size{2340, 1080}),
                         [](const auto& info) {
                             return info.param.width < info.param.height ? "Portrait" : "Landscape";
                         });

} // namespace
