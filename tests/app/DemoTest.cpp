// The demo application driven through the game-test harness.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/DemoApp.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/GameHarness.h"

namespace {

using testsupport::GameHarness;
using testsupport::HarnessOptions;

// The helpers are checked against each other here because the cases below rely on them to find
// their targets.
TEST(Demo, LaunchesItsSceneWithMusic) {
    GameHarness game(demo::makeDemoApplication);
    ASSERT_TRUE(game.launched());
    EXPECT_EQ(game.count("scene"), 1u);
    ASSERT_NE(game.find("scene"), nullptr);
    EXPECT_EQ(game.find("scene")->details, "DemoLayer");
    EXPECT_EQ(game.count("music", "play demo_music.mp3 loop=1"), 1u);
    EXPECT_EQ(eng::Director::getInstance()->getOpenGLView()->getResolutionPolicy(),
              eng::ResolutionPolicy::FixedWidth);
    EXPECT_EQ(eng::Director::getInstance()->getAnimationInterval(), 1.0f / 60);
    // Every search helper finds the button.
    eng::Node* button = game.findByName("button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(game.findByPicture(demo::kButtonPicture), button);
    EXPECT_EQ(game.findByTag(1), button);
    EXPECT_EQ(game.findByClass("DemoLayer"), button->getParent());
    EXPECT_EQ(game.findByType<demo::DemoLayer>(), button->getParent());
    // The cast result converts to bool, so a node of a class derived from Sprite counts too.
    EXPECT_EQ(game.findAll([](const eng::Node* n) { return dynamic_cast<const eng::Sprite*>(n); }).size(),
              4u);
    EXPECT_EQ(game.findByName("nothing"), nullptr);
    // The exact match lets later cases tap the constant without looking up the node.
    EXPECT_EQ(GameHarness::worldCenter(button), demo::kButtonPosition);
}

TEST(Demo, TouchingTheButtonPlaysTheEffectAndStoresTheKey) {
    GameHarness game(demo::makeDemoApplication);
    game.advance(0.5);
    // The mark leaves the launch's own scene and music events out of what is compared below.
    size_t mark = game.mark();
    game.tap(GameHarness::worldCenter(game.findByName("button")));
    auto events = game.since(mark);
    // This has to be an ASSERT, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, "effect");
    EXPECT_EQ(events[0].details, "play demo_click.mp3 loop=0 id=1");
    EXPECT_EQ(events[1].details, "set demoButtonPressed true");
    EXPECT_EQ(events[2].details, "flush");
    // The effect comes with the up, one frame after the down.
    EXPECT_EQ(events[0].time, eng::Runner::frameTime(32));
    EXPECT_TRUE(eng::SettingsStore::instance().getBool(demo::kPressedKey));
}

TEST(Demo, ADragThatLeavesTheButtonDoesNotPressIt) {
    GameHarness game(demo::makeDemoApplication);
    game.drag(demo::kButtonPosition, {600, 100}, 5);
    // Both counts cover the whole run, so they also show that launching plays no effect and writes
    // no key.
    EXPECT_EQ(game.count("effect"), 0u);
    EXPECT_EQ(game.count("store"), 0u);
    // A touch that begins off the button does not press it either.
    game.drag({600, 100}, demo::kButtonPosition, 3);
    EXPECT_EQ(game.count("effect"), 0u);
}

TEST(Demo, TheButtonWorksOnAWiderFrame) {
    HarnessOptions options;
    options.frame = {1080, 1920};
    GameHarness game(demo::makeDemoApplication, options);
    game.tap(demo::kButtonPosition);
    // The recorded details also carry loop and id, so this text matches only their beginning.
    EXPECT_EQ(game.count("effect", "play demo_click.mp3"), 1u);
}

TEST(Demo, ATapFadesTheBalloonOutOnce) {
    GameHarness game(demo::makeDemoApplication);
    eng::Node* balloon = game.findByName("balloon");
    ASSERT_NE(balloon, nullptr);
    game.tap(GameHarness::worldCenter(balloon));
    EXPECT_EQ(balloon->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(game.waitUntil([&] { return balloon->getOpacity() == 0; }, 1));
    // With no advance before the tap, its down falls on frame 1, and the fade is timed from there
    // rather than from the up on frame 2.
    EXPECT_NEAR(game.now(), eng::Runner::frameTime(1) + demo::kBalloonFadeSeconds, 1e-9);
    // One more frame lets the finished fade leave the action list; opacity 0 alone does not show
    // that it has gone.
    game.frames(1);
    EXPECT_EQ(balloon->getNumberOfRunningActions(), 0u);
    game.tap(GameHarness::worldCenter(balloon));
    EXPECT_EQ(balloon->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(game.count("effect"), 0u);
}

TEST(Demo, BackgroundSilencesAndForegroundRestores) {
    GameHarness game(demo::makeDemoApplication);
    game.advance(1);
    size_t mark = game.mark();
    game.runner().background();
    EXPECT_FALSE(eng::Director::getInstance()->isAnimating());
    game.runner().foreground();
    // The whole list is compared, so an extra event or another order fails. All four lines read
    // 1.000 because neither call moves the game clock.
    EXPECT_EQ(game.traceLines(mark),
              (std::vector<std::string>{"1.000 music volume 0", "1.000 effects volume 0",
                                        "1.000 music volume 1", "1.000 effects volume 1"}));
    EXPECT_TRUE(eng::Director::getInstance()->isAnimating());
}

TEST(Demo, TheBackKeyEndsTheProgram) {
    GameHarness game(demo::makeDemoApplication);
    game.advance(0.25);
    game.back();
    EXPECT_TRUE(game.ended());
    ASSERT_NE(game.find("end"), nullptr);
    // A quarter second is 15 frames and the key takes effect on the 16th: 16/60 rounds to 0.267.
    EXPECT_EQ(game.find("end")->line(), "0.267 end");
}

TEST(Demo, TheStoreFileKeepsThePress) {
    // The process id keeps runs at the same time apart; clearing the directory first removes what
    // an earlier run with the same id may have left.
    auto dir = std::filesystem::temp_directory_path() / ("demo-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        HarnessOptions options;
        options.storePath = (dir / "settings.txt").string();
        // The inner scope destroys the game before the file is read, so the comparison sees what
        // the run left on disk.
        GameHarness game(demo::makeDemoApplication, options);
        game.tap(demo::kButtonPosition);
    }
    std::ifstream in(dir / "settings.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The value traced as true is stored as 1, after a tab.
    EXPECT_EQ(text.str(), "vestrimo-settings 1\ndemoButtonPressed\t1\n");
    std::filesystem::remove_all(dir);
}

} // namespace
