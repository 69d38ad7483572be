// The whole row of levels: each level opened from the level map with a real
// press on play, finished (a level with a player in tests/support/
// LevelPlayers.h by playing it with real touches, the others through their
// panel's three level-end operations, as a scene calls them at its end), and
// left with a real press on the next button; the loading scene's 3.3 s way to
// the next level, and the wrap from level 11 back to level 1 with every done
// key cleared.
#include <gtest/gtest.h>

#include "navigation/LevelScreen.h"
#include "tests/navigation/PanelTestKit.h"
#include "tests/support/LevelPlayers.h"

using gametest::Game;
using gametest::kTimeTolerance;
using namespace paneltest;

namespace {

std::string sceneName(Game& game) {
    return game->scene() ? game->scene()->sceneName() : "";
}

// The level map with `level` in the middle, once its buttons take input.
void openMap(Game& game, int level) {
    LevelInt = level;
    eng::Director::getInstance()->replaceScene(LevelScreen::createScene());
    game->frames(1);
    ASSERT_EQ(sceneName(game), "LevelScreen");
    game->advance(1.1);
}

TEST(LevelRow, EveryLevelLeadsToTheNextAndTheRowStartsAgain) {
    Game game;
    auto& store = eng::SettingsStore::instance();
    for (int level = 1; level <= 11; ++level) {
        SCOPED_TRACE(levelSceneName(level));
        openMap(game, level);
        if (HasFatalFailure()) return;

        // Play: the level's done key is cleared and the loading scene opens it.
        size_t mark = game->mark();
        press(game, game->findByPicture("LevelScreenPlay.png"));
        ASSERT_TRUE(
            game->waitUntil([&] { return game->count("scene", levelSceneName(level), mark) == 1; }, 3));
        EXPECT_NE(game->find("store", "set IsViewDone_" + std::to_string(level) + " false", mark), nullptr);
        EXPECT_EQ(LevelInt, level);
        game->advance(2); // the fade, and the panel's start lock

        // The level's end, on the panel the scene made.
        SettingPanel* panel = panelOf(game);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getParent(), game->scene()->getChildren().front());
        EXPECT_FALSE(panel->nextButton->isVisible());
        if (const testsupport::LevelPlayer* play = testsupport::levelPlayer(level)) {
            ASSERT_TRUE((*play)(*game)) << "the level's player did not reach its end";
            // A level of two scenes ends on the second one's panel.
            panel = panelOf(game);
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(panel->nextButton->isVisible());
        } else {
            panel->OpenSettingPanel();
            panel->ViewComplete();
            panel->EnableNextButton();
        }
        EXPECT_TRUE(store.getBool(viewDoneKey(level)));
        game->advance(1); // the fan is out

        // Next, with a real press.
        mark = game->mark();
        press(game, panel->nextButton);
        ASSERT_EQ(clicks(game, mark), 1u);
        const double pressed = game.timeOf("effect", "play sound_30.mp3", mark);
        EXPECT_TRUE(IsFullAd);
        ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "LodingScreen", mark) == 1; }, 1));
        const double loading = game.timeOf("scene", "LodingScreen", mark);
        EXPECT_NEAR(loading - pressed, 0.4, kTimeTolerance);

        const int next = level == 11 ? 1 : level + 1;
        ASSERT_TRUE(
            game->waitUntil([&] { return game->count("scene", levelSceneName(next), mark) == 1; }, 4));
        EXPECT_NEAR(game.timeOf("scene", levelSceneName(next), mark) - loading, 3.3, kTimeTolerance);
        EXPECT_EQ(LevelInt, next);
        EXPECT_FALSE(IsFullAd);
        EXPECT_EQ(game.sdkCalls(mark), (std::vector<std::string>{"hideBanner", "bannerAdTop",
                                                                 "rectangleBannerHide", "interstitialAd"}));
        for (int done = 1; done <= 11; ++done)
            EXPECT_EQ(store.getBool(viewDoneKey(done)), level < 11 && done <= level) << done;
        game->advance(0.6); // the end of the fade
    }
    EXPECT_EQ(sceneName(game), "BathSpaView");
    EXPECT_EQ(LevelInt, 1);
}

} // namespace
