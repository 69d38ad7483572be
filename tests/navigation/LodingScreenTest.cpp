// The loading scene: the way into a level, the way on to the next level and
// the way back to the map, with their times; the level table; the wrap after
// level 11.
#include <ostream>

#include <gtest/gtest.h>

#include "engine/progress/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "navigation/LodingScreen.h"
#include "tests/shell/GameTestKit.h"

using gametest::advanceTo;
using gametest::Game;
using gametest::kTimeTolerance;
using gametest::LaunchOptions;
using gametest::picture;

namespace {

// Expected times are written as differences from t0 and trace counts start at mark, so entries
// left by the launch, such as its own bannerAdTop, do not upset them.
struct Opened {
    double t0;   // when the loading scene entered
    size_t mark; // the trace from just before it was made
};

// Opens the loading scene the way the panel does (no transition), with the
// level's done key and IsFullAd as given.
Opened openLoading(Game& game, int level, bool done, bool fullAd) {
    // The two flags choose the way out of the scene: done false opens the level itself, done true
    // with fullAd true goes on to the next level, and done true with fullAd false returns to the
    // map. They are set before the scene is created.
    LevelInt = level;
    IsFullAd = fullAd;
    // Taken before the done key is written, so a trace read from this mark holds one store entry
    // that belongs to the helper.
    size_t mark = game->mark();
    eng::SettingsStore::instance().setBool(viewDoneKey(level), done);
    eng::Director::getInstance()->replaceScene(LodingScreen::createScene());
    // One frame lets the replacement happen; the running scene and its trace entry are read right
    // after it.
    game->frames(1);
    EXPECT_EQ(game->scene()->sceneName(), "LodingScreen");
    return {game.timeOf("scene", "LodingScreen", mark), mark};
}

struct LevelRow {
    int level;
    const char* scene;
    const char* background;
};

// The strings are compared as they stand with scene names in the trace and picture names in the
// scene, so an odd spelling must not be tidied here alone.
const LevelRow kLevelTable[] = {
    {1, "BathSpaView", "SpaView_Bg.png"},
    {2, "HairSpaView", "HairViewBg.png"},
    {3, "SpaView", "SSpaViewBg.png"},
    {4, "PadicureFrentView", "PadicureViewBG.png"},
    {5, "ManicureView", "ManicureBg.png"},
    {6, "NailVIew", "NailViewBG.png"},
    {7, "BackSpaView", "BackSpaViewBG.png"},
    {8, "MakeupView", "MakeupViewBG.png"},
    {9, "ShoppingView", "ShoppingBg_0.png"},
    {10, "DressupView", "DressupViewBg.png"},
    {11, "DennerView", "DennerViewMainItem_9_0.png"},
};

TEST(LoadingIntoALevel, AsksForAnInterstitialThenOpensTheLevel) {
    Game game;
    game->advance(1);
    const auto [t0, mark] = openLoading(game, 3, false, false);

    // The layout of the way in.
    EXPECT_EQ(picture(game, "LodingScreenBg.png")->getPosition(), eng::Vec2(320, 568));
    // The title is shown on the way into a level; on the way to the next level the same node is
    // hidden.
    eng::Node* title = picture(game, "MainScreenTitleL.png");
    EXPECT_EQ(title->getPosition(), eng::Vec2(320, 784));
    EXPECT_TRUE(title->isVisible());
    eng::Node* icon = picture(game, "LodingScreenIcon.png");
    EXPECT_EQ(icon->getPosition(), eng::Vec2(320, 450));
    auto* fill = game->findByType<eng::ProgressTimer>();
    ASSERT_NE(fill, nullptr);
    // The fill is a child of the icon, so half of the icon's content size puts it at the icon's
    // centre whatever the picture's size.
    EXPECT_EQ(fill->getParent(), icon);
    EXPECT_EQ(fill->getSprite()->pictureName(), "LodingScreenIcon_1.png");
    EXPECT_EQ(fill->getPosition(),
              eng::Vec2(icon->getContentSize().width / 2, icon->getContentSize().height / 2));
    // A bar with its midpoint at the bottom and a change rate of 0 across and 1 up keeps its full
    // width and grows upwards.
    EXPECT_EQ(fill->getType(), eng::ProgressTimer::Type::Bar);
    EXPECT_EQ(fill->getMidpoint(), eng::Vec2(0, 0));
    EXPECT_EQ(fill->getBarChangeRate(), eng::Vec2(0, 1));
    EXPECT_FLOAT_EQ(fill->getPercentage(), 0);
    // The node is kept by pointer because its picture changes while it walks; a later search for
    // LodingS_1.png would miss it during the other three pictures.
    auto* walker = dynamic_cast<eng::Sprite*>(game->findByPicture("LodingS_1.png"));
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->getPosition(), eng::Vec2(327, 304));
    // Samples lie 0.2 s apart and the fifth meets the first picture again, which fits a cycle of 4
    // x 0.2 = 0.8 s. Starting at 0.1 s keeps each sample away from a picture change.
    for (const auto& [t, frame] : std::vector<std::pair<double, const char*>>{{0.1, "LodingS_1.png"},
                                                                              {0.3, "LodingS_2.png"},
                                                                              {0.5, "LodingS_3.png"},
                                                                              {0.7, "LodingS_4.png"},
                                                                              {0.9, "LodingS_1.png"}}) {
        advanceTo(game, t0 + t);
        EXPECT_EQ(walker->pictureName(), frame) << t;
    }

    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "SpaView", mark) == 1; }, 3));
    EXPECT_EQ(game.sdkCalls(mark), std::vector<std::string>{"interstitialAd"});
    // The advert is requested at 0.5 s and the level enters a full second later, so the request
    // does not coincide with the scene change.
    EXPECT_NEAR(game.timeOf("java", Game::sdkCall("interstitialAd"), mark) - t0, 0.5, kTimeTolerance);
    EXPECT_NEAR(game.timeOf("scene", "SpaView", mark) - t0, 1.5, kTimeTolerance);
    EXPECT_EQ(LevelInt, 3);
    EXPECT_EQ(game->count("store", "", mark), 1u); // only the test's own write
}

TEST(LoadingIntoALevel, LevelTableOpensEachLevelsScene) {
    // On a tall frame, so the level's content layer shows the offset.
    Game game(LaunchOptions{{1080, 2340}, {}, {}});
    // One game runs through all the levels, so each round takes its own mark; without it the scene
    // count would also see earlier rounds.
    for (const LevelRow& row : kLevelTable) {
        SCOPED_TRACE(row.scene);
        size_t mark = game->mark();
        openLoading(game, row.level, false, false);
        ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", row.scene, mark) == 1; }, 3));
        game->advance(0.6); // the end of the fade
        eng::Node* background = game->findByPicture(row.background);
        ASSERT_NE(background, nullptr);
        // The background keeps the centre of a 640 x 1136 layout (640 / 2 = 320, 1136 / 2 = 568);
        // the offset for the tall frame sits on its parent alone.
        EXPECT_EQ(background->getPosition(), eng::Vec2(320, 568));
        EXPECT_EQ(background->getParent()->getPosition(), eng::Vec2(0, GameLayerPositionY));
        EXPECT_EQ(LevelInt, row.level);
    }
}

TEST(LoadingIntoALevel, NothingOutsideTheTable) {
    // The values are the neighbours of the table's two ends, 0 and 12, and a negative one. The
    // call is made before a Game exists, and the answer is null rather than a fallback level.
    for (int level : {0, 12, -1})
        EXPECT_EQ(LodingScreen::createLevelScene(level), nullptr) << level;
    Game game;
    openLoading(game, 12, false, false);
    // Twice the 1.5 s a valid level needs, so a late scene change would show. The advert is still
    // requested although no level can open.
    game->advance(3);
    EXPECT_EQ(game->scene()->sceneName(), "LodingScreen");
    // Read without a mark, so the launch's bannerAdTop comes first in the list.
    EXPECT_EQ(game.sdkCalls(), (std::vector<std::string>{"bannerAdTop", "interstitialAd"}));
}

// The name becomes part of the test's name, so it must be unique within the suite and hold no
// spaces or punctuation.
struct NextCase {
    const char* name;
    int finished;
    int next;
    const char* scene;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NextCase; without it a failure would print the struct as raw bytes.
void PrintTo(const NextCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadingToTheNextLevel : public ::testing::TestWithParam<NextCase> {};

TEST_P(LoadingToTheNextLevel, WaitsThenAdvances) {
    const NextCase& c = GetParam();
    Game game;
    game->advance(1);
    const auto [t0, mark] = openLoading(game, c.finished, true, true);
    EXPECT_EQ(game.sdkCalls(mark), std::vector<std::string>{"hideBanner"}); // at once
    EXPECT_FALSE(picture(game, "MainScreenTitleL.png")->isVisible());
    EXPECT_EQ(picture(game, "LodingScreenIcon.png")->getPosition(), eng::Vec2(305, 285));
    EXPECT_EQ(picture(game, "LodingS_1.png")->getPosition(), eng::Vec2(315, 150));

    // Just short of the 3 s wait: the hideBanner from the start must still be the one call made.
    advanceTo(game, t0 + 2.9);
    EXPECT_EQ(game.sdkCalls(mark).size(), 1u);
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", c.scene, mark) == 1; }, 2));
    // The order counts as well as the set: the banner calls come as the wait ends, and the advert
    // follows 0.3 s later together with the next scene.
    EXPECT_EQ(game.sdkCalls(mark), (std::vector<std::string>{"hideBanner", "bannerAdTop",
                                                             "rectangleBannerHide", "interstitialAd"}));
    EXPECT_NEAR(game.timeOf("java", Game::sdkCall("bannerAdTop"), mark) - t0, 3.0, kTimeTolerance);
    EXPECT_NEAR(game.timeOf("java", Game::sdkCall("interstitialAd"), mark) - t0, 3.3, kTimeTolerance);
    EXPECT_NEAR(game.timeOf("scene", c.scene, mark) - t0, 3.3, kTimeTolerance);
    EXPECT_EQ(LevelInt, c.next);
    // The flag went in as true, so false here shows that the loading scene itself clears it.
    EXPECT_FALSE(IsFullAd);
    // The next level's own done key is not touched on the way in.
    EXPECT_FALSE(eng::SettingsStore::instance().contains(viewDoneKey(c.next)));
}

INSTANTIATE_TEST_SUITE_P(Levels, LoadingToTheNextLevel,
                         ::testing::Values(NextCase{"AfterTheBath", 1, 2, "HairSpaView"},
                                           NextCase{"AfterThePedicure", 4, 5, "ManicureView"},
                                           NextCase{"AfterTheDressUp", 10, 11, "DennerView"}),
                         [](const ::testing::TestParamInfo<NextCase>& info) {
                             // Gives names such as
                             // Levels/LoadingToTheNextLevel.WaitsThenAdvances/AfterTheBath in
                             // place of a bare index.
                             return std::string(info.param.name);
                         });

// A plain TEST can share the name because the parameterised suite is registered with the prefix
// Levels/ and so counts as a different suite.
TEST(LoadingToTheNextLevel, AfterLevel11TheRowStartsAgain) {
    Game game;
    for (int level = 1; level <= 11; ++level)
        eng::SettingsStore::instance().setBool(viewDoneKey(level), true);
    const auto [t0, opened] = openLoading(game, 11, true, true);
    // A second mark, taken after opening, keeps the helper's own write of key 11 out of the store
    // entries compared below; t0 still comes from the opening.
    size_t mark = game->mark();
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "BathSpaView", mark) == 1; }, 4));
    EXPECT_NEAR(game.timeOf("scene", "BathSpaView", mark) - t0, 3.3, kTimeTolerance);

    std::vector<std::string> store, expected;
    for (const auto& e : game->since(mark))
        if (e.kind == "store") store.push_back(e.details);
    // Each key is written and flushed by itself in rising order, so 11 levels give exactly 22
    // entries, from "set" for level 1 to "flush" for level 11.
    for (int level = 1; level <= 11; ++level) {
        expected.push_back("set " + viewDoneKey(level) + " false");
        expected.push_back("flush");
    }
    EXPECT_EQ(store, expected);
    for (int level = 1; level <= 11; ++level)
        EXPECT_FALSE(eng::SettingsStore::instance().getBool(viewDoneKey(level))) << level;
    // Level 11 leads to 1 and not to 12, for which createLevelScene has no scene.
    EXPECT_EQ(LevelInt, 1);
    EXPECT_FALSE(IsFullAd);
}

TEST(LoadingBackToTheMap, WaitsTenSecondsAndKeepsTheLevel) {
    Game game;
    game->advance(1);
    const auto [t0, mark] = openLoading(game, 6, true, false);
    auto* fill = game->findByType<eng::ProgressTimer>();
    ASSERT_NE(fill, nullptr);
    // The icon fills in 2 s, waits 1 s, empties at once and waits 1 s.
    for (const auto& [t, percent] : std::vector<std::pair<double, float>>{
             {1, 50}, {2, 100}, {2.5, 100}, {3.05, 0}, {3.5, 0}, {5, 50}, {9, 50}}) {
        advanceTo(game, t0 + t);
        // One round takes 2 + 1 + 0 + 1 = 4 s, so 5 s and 9 s both fall 1 s into a round, halfway
        // through the 2 s fill, at 50. The sample at 3.05 s lies just past the sudden drop.
        EXPECT_NEAR(fill->getPercentage(), percent, 1) << t;
    }
    advanceTo(game, t0 + 9.95);
    EXPECT_EQ(game.sdkCalls(mark), std::vector<std::string>{"hideBanner"});
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "LevelScreen", mark) == 1; }, 1));
    // Unlike the way to the next level, the way back requests no interstitialAd.
    EXPECT_EQ(game.sdkCalls(mark),
              (std::vector<std::string>{"hideBanner", "bannerAdTop", "rectangleBannerHide"}));
    EXPECT_NEAR(game.timeOf("java", Game::sdkCall("bannerAdTop"), mark) - t0, 10.0, kTimeTolerance);
    EXPECT_NEAR(game.timeOf("scene", "LevelScreen", mark) - t0, 10.3, kTimeTolerance);
    EXPECT_EQ(LevelInt, 6);
    game->advance(0.6);
    // The picture number follows LevelInt, so the map opens at level 6, the one just finished.
    eng::Node* title = game->findByPicture("LevelScreenText_6.png");
    EXPECT_NE(title, nullptr);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool(viewDoneKey(6)));
}

TEST(LoadingScene, TouchesDoNothing) {
    Game game;
    const auto [t0, opened] = openLoading(game, 2, false, false);
    // Taken after opening, because the helper's store write would otherwise break the check that
    // touches write nothing.
    size_t mark = game->mark();
    // The first three points are the places of the icon, the title and the walker; the last is
    // near a corner.
    for (eng::Vec2 p : {eng::Vec2{320, 450}, eng::Vec2{320, 784}, eng::Vec2{327, 304}, eng::Vec2{10, 10}}) {
        game->tap(p);
        game->drag(p, {p.x + 50, p.y + 50}, 3);
    }
    for (const auto& e : game->since(mark)) {
        EXPECT_NE(e.kind, "effect") << e.details;
        EXPECT_NE(e.kind, "store") << e.details;
        EXPECT_NE(e.kind, "url") << e.details;
    }
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "HairSpaView", mark) == 1; }, 3));
    // The usual 1.5 s for the way in: touches neither hurry nor delay it.
    EXPECT_NEAR(game.timeOf("scene", "HairSpaView", mark) - t0, 1.5, kTimeTolerance);
}

} // namespace
