// The level map: what it shows, the carousel's wrap both ways, the input lock,
// play and the centre icon clearing the level's done key, and home.
#include <algorithm>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/LevelScreen.h"
#include "tests/shell/GameTestKit.h"

using gametest::advanceTo;
using gametest::Game;
using gametest::kTimeTolerance;
using gametest::LaunchOptions;
using gametest::picture;

namespace {

// Runs the level map with LevelInt at `level`, and waits for its arrows.
void openMap(Game& game, int level, bool waitForArrows = true) {
    // Set before the scene is created, because the map centres its row on this global.
    LevelInt = level;
    eng::Director::getInstance()->replaceScene(LevelScreen::createScene());
    // A replaced scene takes over on the next frame; before that, scene() would still give the old
    // one.
    game->frames(1);
    ASSERT_EQ(game->scene()->sceneName(), "LevelScreen");
    // The arrows are in place 1.0 s after the start, a 0.5 s wait and a 0.5 s slide, so 1.1 s
    // leaves a small margin.
    if (waitForArrows) game->advance(1.1);
}

// Returns the icons sorted by their x position, so index 0 is the left one, 1 the centre and 2 the
// right, whatever order they have among their parent's children. The tests rely on this both for
// positions and for tapping the centre icon.
std::vector<eng::Sprite*> icons(Game& game) {
    std::vector<eng::Sprite*> out;
    for (eng::Node* n : game->findAll([](const eng::Node* n) {
             auto* s = dynamic_cast<const eng::Sprite*>(n);
             // A match at position 0 is a starts-with test; rfind with that limit does not search
             // the rest of the name.
             return s && s->pictureName().rfind("LevelIcon_", 0) == 0;
         }))
        out.push_back(static_cast<eng::Sprite*>(n));
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->getPositionX() < b->getPositionX(); });
    return out;
}

// The levels shown left to right, read from the icons' pictures.
std::vector<int> shown(Game& game) {
    // The prefix "LevelIcon_" is 10 characters long, so "LevelIcon_11.png" leaves "11.png", and
    // stoi stops at the dot and gives 11.
    std::vector<int> levels;
    for (eng::Sprite* s : icons(game))
        levels.push_back(std::stoi(s->pictureName().substr(10)));
    return levels;
}

std::string titlePicture(Game& game) {
    eng::Node* n = game->findNode([](const eng::Node* n) {
        auto* s = dynamic_cast<const eng::Sprite*>(n);
        return s && s->pictureName().rfind("LevelScreenText_", 0) == 0;
    });
    // An empty result means no title was found, which then fails the comparison in the calling
    // test instead of dereferencing null.
    return n ? static_cast<eng::Sprite*>(n)->pictureName() : "";
}

// The expected row with its wrap at both ends: around(1) is 11, 1, 2 and around(11) is 10, 11, 1.
std::vector<int> around(int level) {
    return {level == 1 ? 11 : level - 1, level, level == 11 ? 1 : level + 1};
}

struct LayoutCase {
    const char* name;
    eng::Size frame;
    int level;
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelMapLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LevelMapLayout, ShowsTheLevelAroundLevelInt) {
    const LayoutCase& c = GetParam();
    Game game(LaunchOptions{c.frame, {}, {}});
    // Does not wait for the arrows, because their arrival is timed further down.
    openMap(game, c.level, false);
    EXPECT_EQ(shown(game), around(c.level));
    std::vector<eng::Sprite*> row = icons(game);
    ASSERT_EQ(row.size(), 3u);
    // Neighbouring icons stand 534 units apart: -222, 312, 846. One carousel step moves the row by
    // that same distance.
    EXPECT_EQ(row[0]->getPosition(), eng::Vec2(-222, 538));
    EXPECT_EQ(row[1]->getPosition(), eng::Vec2(312, 538));
    EXPECT_EQ(row[2]->getPosition(), eng::Vec2(846, 538));
    EXPECT_EQ(titlePicture(game), "LevelScreenText_" + std::to_string(c.level) + ".png");

    eng::Node* title = game->findByPicture(titlePicture(game));
    EXPECT_EQ(title->getPosition(), eng::Vec2(310, 965));
    EXPECT_EQ(title->getLocalZOrder(), 2);
    eng::Node* content = title->getParent();
    EXPECT_EQ(content->getPosition(), eng::Vec2(GameLayerPositionX, GameLayerPositionY));
    eng::Node* background = picture(game, "LevelScreenBg.png");
    EXPECT_EQ(background->getParent(), content);
    // Added after the icons, so drawn over them.
    for (eng::Sprite* icon : row)
        EXPECT_GT(background->getOrderOfArrival(), icon->getOrderOfArrival());
    EXPECT_EQ(picture(game, "LevelScreenPlay.png")->getPosition(), eng::Vec2(310, 120));

    auto* stars = game->findByType<eng::ParticleSystem>();
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->definitionFile(), "LevelScreenPartical.plist");
    EXPECT_EQ(stars->getPosition(), eng::Vec2(320, 538));
    EXPECT_EQ(stars->getLocalZOrder(), 50);
    // The star effect is loaded but idle; choosing a level is what starts it.
    EXPECT_FALSE(stars->isActive());

    // The arrows arrive after 0.5 s, in 0.5 s; home slides in from the left.
    eng::Node* next = picture(game, "LevelScreenNext.png");
    eng::Node* previous = picture(game, "LevelScreenPrv.png");
    eng::Node* home = picture(game, "SettingHome.png");
    // Times below count from here, one frame after the scene took over, with the slides still at
    // their starting points.
    const double start = game->now();
    // Both arrows start 800 units outside their final places: 590 + 800 = 1390 for next, 48 - 800
    // = -752 for previous.
    EXPECT_EQ(next->getPosition(), eng::Vec2(1390, 540));
    EXPECT_EQ(previous->getPosition(), eng::Vec2(-752, 540));
    // Subtracting the layer's offset cancels the shift of the content, so the button rests 55
    // units from the visible edge on any frame. The further 500 is the distance it still has to
    // slide.
    EXPECT_NEAR(home->getPositionX(), 55 - GameLayerPositionX - 500, 0.01);
    // The offset is added here and once more by the content's own position. On a visible height of
    // 1136 plus twice the offset that keeps the button 1136 - 930 = 206 units below the top.
    EXPECT_NEAR(home->getPositionY(), 930 + GameLayerPositionY, 0.01);
    advanceTo(game, start + 0.5);
    // At 0.5 s the home button has arrived while the arrows are only about to leave, which
    // separates the two timings.
    EXPECT_EQ(next->getPosition(), eng::Vec2(1390, 540));
    EXPECT_NEAR(home->getPositionX(), 55 - GameLayerPositionX, 0.01);
    advanceTo(game, start + 0.75);
    // Halfway through the arrows' slide 400 of the 800 units are done: 1390 - 400 = 990 and -752 +
    // 400 = -352.
    EXPECT_NEAR(next->getPositionX(), 990, 0.5);
    EXPECT_NEAR(previous->getPositionX(), -352, 0.5);
    advanceTo(game, start + 1.0);
    EXPECT_EQ(next->getPosition(), eng::Vec2(590, 540));
    EXPECT_EQ(previous->getPosition(), eng::Vec2(48, 540));
    // 55 units from the visible area's left edge and 206 below its top.
    eng::Rect world = home->getWorldBoundingBox();
    EXPECT_NEAR(world.midX(), 55, 0.01);
    EXPECT_NEAR(eng::Director::getInstance()->getVisibleSize().height - world.midY(), 206, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, LevelMapLayout,
    ::testing::Values(LayoutCase{"First", {640, 1136}, 1}, LayoutCase{"Last", {640, 1136}, 11},
                      LayoutCase{"Middle", {640, 1136}, 6}, LayoutCase{"Tablet", {1536, 2048}, 3},
                      LayoutCase{"TallPhone", {1080, 2340}, 9}, LayoutCase{"Landscape", {2340, 1080}, 11}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Presses next or previous and waits until the map takes input again.
void press(Game& game, const char* arrow) {
    game->tap(game->worldCenter(picture(game, arrow)));
    // Slightly longer than the 1.2 s during which the map ignores input, so a following press is
    // accepted.
    game->advance(1.25);
}

TEST(LevelMapCarousel, WrapsBothWays) {
    Game game;
    openMap(game, 11);
    press(game, "LevelScreenNext.png");
    EXPECT_EQ(shown(game), (std::vector<int>{11, 1, 2}));
    EXPECT_EQ(titlePicture(game), "LevelScreenText_1.png");
    EXPECT_EQ(LevelInt, 1);

    press(game, "LevelScreenPrv.png");
    EXPECT_EQ(shown(game), (std::vector<int>{10, 11, 1}));
    EXPECT_EQ(titlePicture(game), "LevelScreenText_11.png");
    EXPECT_EQ(LevelInt, 11);

    // Two steps back from 11 centre level 9, this time without crossing the wrap.
    press(game, "LevelScreenPrv.png");
    press(game, "LevelScreenPrv.png");
    EXPECT_EQ(shown(game), (std::vector<int>{8, 9, 10}));
    EXPECT_EQ(LevelInt, 9);
}

TEST(LevelMapCarousel, AnyRunOfPressesStaysWithinTheRow) {
    Game game;
    openMap(game, 3);
    // A separate model of the centred level, stepped with the same wrap rule and compared with the
    // map after each press.
    int expected = 3;
    // Twelve steps forward (a full turn and one), then thirteen back.
    std::vector<const char*> presses(12, "LevelScreenNext.png");
    presses.insert(presses.end(), 13, "LevelScreenPrv.png");
    for (const char* arrow : presses) {
        // Converted to a string first, because comparing two char pointers would compare addresses
        // and not text.
        bool next = std::string(arrow) == "LevelScreenNext.png";
        expected = next ? (expected == 11 ? 1 : expected + 1) : (expected == 1 ? 11 : expected - 1);
        press(game, arrow);
        SCOPED_TRACE(std::string(arrow) + " to " + std::to_string(expected));
        // ASSERT stops at the first wrong step; after it the model and the map would disagree on
        // each later press as well.
        ASSERT_EQ(LevelInt, expected);
        ASSERT_EQ(shown(game), around(expected));
        ASSERT_EQ(titlePicture(game), "LevelScreenText_" + std::to_string(expected) + ".png");
    }
    // From 3, twelve steps forward reach 15, which wraps to 4; thirteen back give -9, which wraps
    // to 2.
    EXPECT_EQ(expected, 2);
    // One sound for each of the 12 + 13 presses, so none was swallowed by the input lock.
    EXPECT_EQ(game->count("effect", "play Other button.mp3"), 25u);
}

TEST(LevelMapCarousel, SlideTimeline) {
    struct Case {
        const char* arrow;
        float shift; // where the icons go
        std::vector<int> after;
    };
    // Both directions start from level 4 in a new Game, so the second timeline carries nothing
    // over from the first. The sign of the shift is the direction in which the icons travel.
    for (const Case& c :
         {Case{"LevelScreenNext.png", -534, {4, 5, 6}}, Case{"LevelScreenPrv.png", 534, {2, 3, 4}}}) {
        SCOPED_TRACE(c.arrow);
        Game game;
        openMap(game, 4);
        // These pointers are used through the whole slide. The same three sprites return to their
        // starting places with new pictures, so they must not be looked up again for the position
        // checks.
        std::vector<eng::Sprite*> row = icons(game);
        eng::Node* play = picture(game, "LevelScreenPlay.png");
        eng::Node* title = game->findByPicture(titlePicture(game));
        size_t mark = game->mark();
        game->tap(game->worldCenter(picture(game, c.arrow)));
        // Measured from the logged click sound, the moment the press took effect, and not from the
        // call to tap.
        const double t0 = game.timeOf("effect", "play Other button.mp3", mark);
        ASSERT_GT(t0, 0);
        EXPECT_FALSE(play->isVisible()); // hidden at once

        advanceTo(game, t0 + 0.2);
        EXPECT_NEAR(picture(game, c.arrow)->getScale(), 0.9f, 0.01);
        advanceTo(game, t0 + 0.55);
        EXPECT_NEAR(title->getScale(), 0.5f, 0.01);
        // The checks fit a linear slide from 0.4 s to 0.9 s: 0.3 of the way at 0.55 s and 0.5 at
        // 0.65 s. For next, the left icon is then at -222 - 160.2 = -382.2 and later at -489.
        EXPECT_NEAR(row[0]->getPositionX(), -222 + c.shift * 0.3f, 0.5);
        advanceTo(game, t0 + 0.65);
        EXPECT_NEAR(row[0]->getPositionX(), -222 + c.shift * 0.5f, 0.5);
        EXPECT_NEAR(row[1]->getPositionX(), 312 + c.shift * 0.5f, 0.5);
        EXPECT_NEAR(row[2]->getPositionX(), 846 + c.shift * 0.5f, 0.5);
        EXPECT_EQ(shown(game).size(), 3u);
        advanceTo(game, t0 + 0.75);
        // The title's picture changes while its scale is 0, so the swap is not seen.
        EXPECT_FLOAT_EQ(title->getScale(), 0);
        EXPECT_EQ(titlePicture(game), "LevelScreenText_" + std::to_string(c.after[1]) + ".png");
        EXPECT_FALSE(play->isVisible());

        // Just after the slide's end. The icons have jumped back to their starting places and show
        // the new levels, which looks the same as the finished slide, and play is back.
        advanceTo(game, t0 + 0.92);
        EXPECT_EQ(row[0]->getPosition(), eng::Vec2(-222, 538));
        EXPECT_EQ(row[1]->getPosition(), eng::Vec2(312, 538));
        EXPECT_EQ(row[2]->getPosition(), eng::Vec2(846, 538));
        EXPECT_EQ(shown(game), c.after);
        EXPECT_TRUE(play->isVisible());
        EXPECT_NEAR(title->getScale(), 0.0f, 0.05);
        // The title grows back after the slide: about half size at 1.15 s, and full size by 1.45
        // s.
        advanceTo(game, t0 + 1.15);
        EXPECT_NEAR(title->getScale(), 0.5f, 0.01);
        advanceTo(game, t0 + 1.45);
        EXPECT_FLOAT_EQ(title->getScale(), 1);
    }
}

TEST(LevelMapCarousel, SecondPressWithin1_2sIsIgnored) {
    Game game;
    openMap(game, 5);
    eng::Vec2 next = game->worldCenter(picture(game, "LevelScreenNext.png"));
    game->tap(next);
    const double t0 = game.timeOf("effect", "play Other button.mp3");
    // Close to the end of the lock but inside it. The next arrow and home are both tried, since
    // the lock has to cover more than the button that set it.
    advanceTo(game, t0 + 1.1);
    game->tap(next);
    game->tap(game->worldCenter(picture(game, "SettingHome.png")));
    EXPECT_EQ(game->count("effect", "play Other button.mp3"), 1u);
    EXPECT_EQ(game->count("effect", "play particle 1.mp3"), 0u);
    // One step from 5, so the accepted press moved the level and the ignored one did not.
    EXPECT_EQ(LevelInt, 6);

    advanceTo(game, t0 + 1.25);
    game->tap(next);
    EXPECT_EQ(game->count("effect", "play Other button.mp3"), 2u);
    game->advance(1);
    EXPECT_EQ(LevelInt, 7);
}

struct ChooseCase {
    const char* name;
    int level;
    const char* nextPresses; // "N" per next press before choosing
    bool byIcon;             // the centre icon instead of play
    int chosen;
};
void PrintTo(const ChooseCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelMapChoice : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(LevelMapChoice, ClearsTheDoneKeyAndOpensTheLoadingScene) {
    const ChooseCase& c = GetParam();
    // Each done key starts as true, so that the clearing of one, and the survival of the rest, can
    // be seen.
    std::map<std::string, bool> stored;
    for (int level = 1; level <= 11; ++level)
        stored[viewDoneKey(level)] = true;
    stored["isGameLaunchFirstTime"] = true;
    stored["isMusicOn"] = true;
    stored["isSoundOn"] = true;
    Game game(LaunchOptions{{640, 1136}, stored, {}});
    openMap(game, c.level);
    // One press per character: "NN" from level 10 goes to 11 and wraps to 1, the level the case
    // expects to be chosen.
    for (const char* p = c.nextPresses; *p; ++p)
        press(game, "LevelScreenNext.png");

    size_t mark = game->mark();
    // Looked up after the slides, because the carousel changes which level the centre icon shows.
    eng::Node* target = c.byIcon ? icons(game)[1] : picture(game, "LevelScreenPlay.png");
    game->tap(game->worldCenter(target));
    const double t0 = game.timeOf("effect", "play Sparkle_4.mp3", mark);
    ASSERT_GT(t0, 0);
    EXPECT_EQ(LevelInt, c.chosen); // at once
    auto* stars = game->findByType<eng::ParticleSystem>();
    // The effect was restarted exactly once, by this choice.
    EXPECT_EQ(stars->resetCount(), 1);
    EXPECT_TRUE(stars->isActive());

    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "LodingScreen", mark) == 1; }, 2));
    EXPECT_NEAR(game.timeOf("scene", "LodingScreen", mark) - t0, 0.4, kTimeTolerance);
    std::vector<std::string> store;
    for (const auto& e : game->since(mark))
        if (e.kind == "store") store.push_back(e.details);
    // Compared as an exact list: one key is cleared and then flushed, and no further write is
    // accepted between the tap and the loading scene.
    EXPECT_EQ(store, (std::vector<std::string>{"set " + viewDoneKey(c.chosen) + " false", "flush"}));
    for (int level = 1; level <= 11; ++level)
        EXPECT_EQ(eng::SettingsStore::instance().getBool(viewDoneKey(level)), level != c.chosen) << level;

    // So the loading scene goes into the level.
    game->advance(0.6);
    // The whole list is compared, so a banner call in this span would fail the test as well as a
    // missing interstitial.
    EXPECT_EQ(game.sdkCalls(mark), std::vector<std::string>{"interstitialAd"});
}

INSTANTIATE_TEST_SUITE_P(Choices, LevelMapChoice,
                         ::testing::Values(ChooseCase{"Play", 5, "", false, 5},
                                           ChooseCase{"CentreIcon", 8, "", true, 8},
                                           ChooseCase{"PlayAfterSlides", 10, "NN", false, 1}),
                         [](const ::testing::TestParamInfo<ChooseCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LevelMapHome, ReturnsToTheTitle) {
    Game game;
    openMap(game, 9);
    size_t mark = game->mark();
    game->tap(game->worldCenter(picture(game, "SettingHome.png")));
    const double t0 = game.timeOf("effect", "play particle 1.mp3", mark);
    ASSERT_GT(t0, 0);
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "MainScreen", mark) == 1; }, 2));
    EXPECT_NEAR(game.timeOf("scene", "MainScreen", mark) - t0, 0.7, kTimeTolerance);
    // Going home moves the row from level 9 back to its first level.
    EXPECT_EQ(LevelInt, 1);
    // No store event may follow the tap: leaving the map, unlike choosing a level, clears no done
    // key.
    EXPECT_EQ(game->count("store", "", mark), 0u);
}

} // namespace
