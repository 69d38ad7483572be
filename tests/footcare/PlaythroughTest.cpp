// Level 4 from the title to the next level with real touches only: the
// title's play button, the level map's next arrow three times and its play
// button, the loading scene, every step of the first pedicure scene, the
// hand-over, every step of the second, and at its end the panel's level-end
// operations and the next button; on the default frame and a landscape one.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "navigation/SettingPanel.h"
#include "tests/footcare/PadicurePlayer.h"
#include "tests/shell/GameTestKit.h"

using eng::Node;
using eng::Sprite;

namespace {

class Playthrough : public ::testing::TestWithParam<eng::Size> {};

TEST_P(Playthrough, LevelFourFromTheMapToTheNextLevel) {
    gametest::LaunchOptions options;
    options.frame = GetParam();
    gametest::Game game(options);
    testsupport::GameHarness& h = *game;
    ASSERT_TRUE(h.launched());

    PadicureFrentView* first = footcaretest::openPedicureFromTitle(h);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LevelInt, 4);
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("IsViewDone_4"));
    const size_t levelStart = h.mark();

    footcaretest::FrentPlayer frent(h, first);
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE("first scene, step " + std::to_string(step));
        ASSERT_EQ(first->currentStep(), step);
        ASSERT_TRUE(frent.playStep());
    }
    ASSERT_TRUE(h.waitForScene("PadicureView1", 3));
    // The first scene made no level-end call.
    EXPECT_EQ(h.count("store", "set IsViewDone_4", levelStart), 0u);
    h.advance(0.6); // the end of the fade
    auto* second = gametest::runningLayer<PadicureView1>(h);
    ASSERT_NE(second, nullptr);

    footcaretest::View1Player player(h, second);
    for (int step = 0; step < 10; ++step) {
        SCOPED_TRACE("second scene, step " + std::to_string(step));
        ASSERT_EQ(second->currentStep(), step);
        ASSERT_TRUE(player.playStep());
    }
    ASSERT_EQ(second->currentStep(), 10);

    // The last page ends the level 1 s after it starts: stored once, the
    // cheer after it, the fan open and the next button shown.
    const size_t mark = h.mark();
    ASSERT_TRUE(h.waitUntil([&] { return h.count("store", "set IsViewDone_4 true", mark) > 0; }, 3));
    // The last page started as the polish remover's chain ended.
    double page = -1;
    for (const eng::TraceEvent& e : h.since(levelStart))
        if (e.kind == "effect" && e.details.rfind("play Panel Entry.mp3", 0) == 0) page = e.time;
    ASSERT_GE(page, 0);
    EXPECT_NEAR(game.timeOf("store", "set IsViewDone_4 true", mark) - page, 1.0, gametest::kTimeTolerance);
    EXPECT_GE(game.timeOf("effect", "play Kids Cheering Sound Effect.mp3", mark),
              game.timeOf("store", "set IsViewDone_4 true", mark));
    EXPECT_EQ(h.count("store", "set IsViewDone_4 true", levelStart), 1u);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("IsViewDone_4"));
    SettingPanel* panel = second->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->nextButton->isVisible());
    Node* settingButton = h.findByPicture("SettingItem1.png");
    ASSERT_NE(settingButton, nullptr);
    EXPECT_EQ(settingButton->getOpacity(), 254);
    // Every tool has left the design area (a wide frame still shows the last).
    for (Sprite* tool : second->treatmentFrame().tray.sprites())
        if (tool) {
            EXPECT_LT(tool->getBoundingBox().maxX(), 0) << tool->pictureName();
            EXPECT_EQ(tool->getOpacity(), 254) << tool->pictureName();
        }

    // Once the fan has spun out, the next button leads to level 5.
    h.advance(1.0);
    h.tap(testsupport::GameHarness::worldCenter(panel->nextButton));
    ASSERT_TRUE(h.waitForScene("LodingScreen", 2));
    ASSERT_TRUE(h.waitForScene("ManicureView", 6));
    EXPECT_EQ(LevelInt, 5);
}

INSTANTIATE_TEST_SUITE_P(Frames, Playthrough, ::testing::Values(eng::Size{640, 1136}, eng::Size{2340, 1080}),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return info.param.width < info.param.height ? "Portrait" : "Landscape";
                         });

} // namespace
