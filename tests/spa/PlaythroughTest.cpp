// Level 3 from the title to the next level with real touches only: the title's
// play button, the level map's next arrow twice and its play button, the
// loading scene, then every step of the face spa, and at its end the panel's
// level-end operations and the next button.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "navigation/SettingPanel.h"
#include "spa/SpaView.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/SpaPlayer.h"
#include "tests/spa/SpaRig.h"

using eng::Node;
using eng::Sprite;

namespace {

TEST(Playthrough, LevelThreeFromTheMapToTheNextLevel) {
    gametest::Game game;
    testsupport::GameHarness& h = *game;
    ASSERT_TRUE(h.launched());

    SpaView* view = spatest::openFaceSpaFromTitle(h);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LevelInt, 3);
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("IsViewDone_3"));

    const size_t levelStart = h.mark();
    spatest::SpaPlayer player(h, view);
    for (int step = 0; step < 18; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(view->currentStep(), step);
        ASSERT_TRUE(player.playStep());
    }
    ASSERT_EQ(view->currentStep(), 18);

    // The last page change ends the level 1 s after it starts.
    const size_t mark = h.mark();
    SettingPanel* panel = view->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(h.waitUntil([&] { return h.count("store", "set IsViewDone_3 true", mark) > 0; }, 3));
    const std::vector<std::string> lines = h.traceLines(mark);
    auto indexOf = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    // Eight page changes, the last one bringing no tools; the level ends when
    // its last tool has moved, 1 s after it started.
    std::vector<double> pages;
    for (const eng::TraceEvent& e : h.since(levelStart))
        if (e.kind == "effect" && e.details.rfind("play Panel Entry.mp3", 0) == 0) pages.push_back(e.time);
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_NEAR(game.timeOf("store", "set IsViewDone_3 true", mark) - pages.back(), 1.0,
                gametest::kTimeTolerance);
    const int stored = indexOf("store set IsViewDone_3 true");
    const int cheer = indexOf("effect play Kids Cheering Sound Effect.mp3");
    ASSERT_GE(stored, 0);
    EXPECT_GT(cheer, stored);
    EXPECT_EQ(h.count("store", "set IsViewDone_3 true", mark), 1u);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("IsViewDone_3"));
    // The fan opened before the level was stored, and the next button shows.
    ASSERT_NE(panel->nextButton, nullptr);
    EXPECT_TRUE(panel->nextButton->isVisible());
    Node* settingButton = h.findByPicture("SettingItem1.png");
    ASSERT_NE(settingButton, nullptr);
    EXPECT_EQ(settingButton->getOpacity(), 254);
    // Every tray sprite has left the screen.
    for (Sprite* tool : view->treatmentFrame().tray.sprites()) {
        if (tool && tool->isVisible()) {
            EXPECT_LT(tool->getWorldBoundingBox().maxX(), 0) << tool->pictureName();
        }
    }

    // Once the fan has spun out, the next button leads to level 4.
    h.advance(1.0);
    h.tap(testsupport::GameHarness::worldCenter(panel->nextButton));
    ASSERT_TRUE(h.waitForScene("LodingScreen", 2));
    ASSERT_TRUE(h.waitForScene("PadicureFrentView", 6));
    EXPECT_EQ(LevelInt, 4);
}

} // namespace
