// The in-level panel through real level scenes and the headless engine: its
// placement on every frame shape, the fan menu, the input locks, the sound,
// next, home and more-apps buttons, the quit popup, the praise clips and the
// level end.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "engine/action/Actions.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/null/NullAudioPlayer.h"
#include "engine/base/Random.h"
#include "engine/event/EventDispatcher.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/picture/Texture.h"
#include "engine/store/SettingsStore.h"
#include "tests/navigation/PanelTestKit.h"

using gametest::Game;
using gametest::kFrame;
using gametest::kTimeTolerance;
using gametest::LaunchOptions;
using namespace paneltest;

namespace {

constexpr float kNear = 0.05f;
// The stand-in width of the settings button (assets/pictures.tsv).
constexpr float kButtonWidth = 90;

void expectAt(const eng::Node* node, eng::Vec2 expected, const char* what) {
    ASSERT_NE(node, nullptr) << what;
    EXPECT_NEAR(node->getPositionX(), expected.x, kNear) << what;
    EXPECT_NEAR(node->getPositionY(), expected.y, kNear) << what;
}

// Presses the settings button once the panel takes input and returns when
// the press was delivered.
double pressSettings(Game& game, SettingPanel* panel) {
    size_t mark = game->mark();
    press(game, settingsButton(game, panel));
    EXPECT_EQ(clicks(game, mark), 1u);
    return game.timeOf("effect", "play sound_30.mp3", mark);
}

// The store's trace lines since `from`.
std::vector<std::string> storeLines(Game& game, size_t from) {
    std::vector<std::string> lines;
    for (const eng::TraceEvent& e : game->since(from))
        if (e.kind == "store") lines.push_back(e.details);
    return lines;
}

// ---------------------------------------------------------------------------
// Placement

struct PlacementCase {
    const char* name;
    eng::Size frame;
    eng::Vec2 home;     // H: the settings button, and where the fan starts
    eng::Vec2 fold;     // F: where the fan folds back to
    eng::Vec2 moreApps; // the hidden more-apps button
    eng::Vec2 stars;    // the level-complete stars
};
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PanelPlacement, SettingsButtonFanAndStars) {
    const PlacementCase& c = GetParam();
    Game game(LaunchOptions{c.frame, {}, {}});
    OpenedLevel level = openLevel(game, 1);
    SettingPanel* panel = level.panel;
    ASSERT_NE(panel, nullptr);

    // Not in the content layer: at the scene's origin, above the content.
    eng::Node* sceneLayer = panel->getParent();
    ASSERT_NE(sceneLayer, nullptr);
    EXPECT_EQ(sceneLayer->gameClassName(), "BathSpaView");
    EXPECT_EQ(panel->getPosition(), eng::Vec2(0, 0));
    EXPECT_EQ(panel->getLocalZOrder(), 20);

    eng::Sprite* settings = settingsButton(game, panel);
    eng::Sprite* home = homeButton(game, panel);
    eng::Sprite* sound = soundButton(game, panel);
    eng::Sprite* next = panel->nextButton;
    eng::Sprite* more = moreAppsButton(game, panel);
    ASSERT_TRUE(settings && home && sound && next && more);
    expectAt(settings, c.home, "settings");
    EXPECT_EQ(settings->getScale(), 1);
    EXPECT_EQ(settings->getOpacity(), 255);
    EXPECT_EQ(settings->getLocalZOrder(), 5);
    struct Fan {
        eng::Sprite* sprite;
        int z;
        bool visible;
    };
    for (const Fan& f : {Fan{home, 2, true}, Fan{sound, 3, true}, Fan{next, 4, false}}) {
        SCOPED_TRACE(f.sprite->pictureName());
        expectAt(f.sprite, c.home, "fan");
        EXPECT_EQ(f.sprite->getScale(), 0);
        EXPECT_EQ(f.sprite->getLocalZOrder(), f.z);
        EXPECT_EQ(f.sprite->isVisible(), f.visible);
    }
    EXPECT_EQ(next->pictureName(), "SettingItem5.png");
    expectAt(more, c.moreApps, "more apps");
    EXPECT_EQ(more->getLocalZOrder(), 10);
    EXPECT_FALSE(more->isVisible());
    ASSERT_NE(panel->winnerStars, nullptr);
    EXPECT_EQ(panel->winnerStars->definitionFile(), "WinnerStarParticle.plist");
    expectAt(panel->winnerStars, c.stars, "stars");
    EXPECT_EQ(panel->winnerStars->getLocalZOrder(), 100);
    EXPECT_EQ(panel->winnerStars->getGlobalZOrder(), 1);
    EXPECT_FALSE(panel->winnerStars->isActive());

    // A real press once the start lock is over opens the fan in a row to the
    // right of the settings button ...
    advanceTo(game, level.t0 + 1.6);
    pressSettings(game, panel);
    game->advance(0.8);
    EXPECT_EQ(settings->getOpacity(), 254);
    expectAt(home, {c.home.x + 1.15f * kButtonWidth, c.home.y}, "home open");
    expectAt(sound, {c.home.x + 2.3f * kButtonWidth, c.home.y}, "sound open");
    expectAt(next, {c.home.x + 3.45f * kButtonWidth, c.home.y}, "next open");
    for (eng::Sprite* s : {home, sound, next})
        EXPECT_FLOAT_EQ(s->getScale(), 1);

    // ... and a second one folds it to F.
    game->advance(0.2);
    pressSettings(game, panel);
    game->advance(0.8);
    EXPECT_EQ(settings->getOpacity(), 255);
    for (eng::Sprite* s : {home, sound, next}) {
        SCOPED_TRACE(s->pictureName());
        expectAt(s, c.fold, "folded");
        EXPECT_EQ(s->getScale(), 0);
    }
    EXPECT_FALSE(next->isVisible());
    expectAt(settings, c.home, "settings stays");
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PanelPlacement,
    ::testing::Values(
        PlacementCase{"Phone", {640, 1136}, {55, 1000}, {55, 1000}, {55, 905}, {384, 1024}},
        // rx 1, ry 1.2207, GameLayerPositionY 125.33.
        PlacementCase{
            "TallPhone", {1080, 2340}, {55, 1157.99f}, {55, 1220.66f}, {55, 1042.03f}, {384, 1249.95f}},
        // rx 1.33125, ry 1: no margins.
        PlacementCase{"Tablet", {1536, 2048}, {73.22f, 1000}, {73.22f, 1000}, {73.22f, 905}, {511.2f, 1024}},
        // rx 2.1667, ry 1.775, home y 580, LongdeviceScaleXDiff 35.
        PlacementCase{"Landscape",
                      {2340, 1080},
                      {84.17f, 1029.5f},
                      {154.17f, 1029.5f},
                      {119.17f, 1606.38f},
                      {832, 1817.6f}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(PanelPlacement, QuitPopupStaysAtThePanelsOrigin) {
    Game game(LaunchOptions{{1080, 2340}, {}, {}});
    OpenedLevel level = openLevel(game, 2);
    advanceTo(game, level.t0 + 1.6);
    pressSettings(game, level.panel);
    game->advance(1.0);
    press(game, homeButton(game, level.panel));
    game->advance(0.6);
    eng::Node* frame = game->findByPicture("QuitPopup.png");
    ASSERT_NE(frame, nullptr);
    eng::Node* popup = frame->getParent();
    EXPECT_EQ(popup->getParent(), level.panel);
    EXPECT_EQ(popup->getPosition(), eng::Vec2(0, 0));
    // Design points are world points: no GameLayerPositionY in them.
    EXPECT_EQ(testsupport::GameHarness::worldCenter(game->findByPicture("QuitBtn_1.png")),
              eng::Vec2(210, 180));
    EXPECT_EQ(testsupport::GameHarness::worldCenter(frame), eng::Vec2(320, 300));
}

// ---------------------------------------------------------------------------
// The fan menu

TEST(PanelFan, OpensAndClosesOnTheirTimes) {
    Game game;
    OpenedLevel level = openLevel(game, 3);
    SettingPanel* panel = level.panel;
    eng::Sprite* settings = settingsButton(game, panel);
    eng::Sprite* home = homeButton(game, panel);
    eng::Sprite* sound = soundButton(game, panel);
    eng::Sprite* next = panel->nextButton;
    const float homeX = 55 + 1.15f * kButtonWidth, soundX = 55 + 2.3f * kButtonWidth,
                nextX = 55 + 3.45f * kButtonWidth;

    advanceTo(game, level.t0 + 1.6);
    const double opened = pressSettings(game, panel);
    // Back-out easing: home runs past its place before it settles.
    advanceTo(game, opened + 0.2);
    EXPECT_GT(home->getPositionX(), homeX + 1);
    advanceTo(game, opened + 0.25 + kFrame);
    EXPECT_NEAR(home->getPositionX(), homeX, kNear);
    EXPECT_FLOAT_EQ(home->getRotation(), 2160);
    EXPECT_GT(std::abs(sound->getPositionX() - soundX), 1);
    advanceTo(game, opened + 0.5 + kFrame);
    EXPECT_NEAR(sound->getPositionX(), soundX, kNear);
    EXPECT_FLOAT_EQ(sound->getRotation(), 2880);
    EXPECT_GT(std::abs(next->getPositionX() - nextX), 1);
    advanceTo(game, opened + 0.75 + kFrame);
    EXPECT_NEAR(next->getPositionX(), nextX, kNear);
    EXPECT_FLOAT_EQ(next->getRotation(), 3600);
    EXPECT_FLOAT_EQ(next->getScale(), 1);
    // It moved and grew, but the level has not enabled it.
    EXPECT_FALSE(next->isVisible());
    EXPECT_FLOAT_EQ(settings->getRotation(), 360);
    EXPECT_EQ(settings->getOpacity(), 254);

    advanceTo(game, opened + 1.0);
    const double closed = pressSettings(game, panel);
    EXPECT_EQ(settings->getOpacity(), 255); // at once
    advanceTo(game, closed + 0.25 + kFrame);
    EXPECT_NEAR(home->getPositionX(), 55, kNear);
    EXPECT_EQ(home->getScale(), 0);
    EXPECT_FLOAT_EQ(home->getRotation(), 0);
    EXPECT_GT(sound->getScale(), 0);
    advanceTo(game, closed + 0.5 + kFrame);
    EXPECT_EQ(sound->getScale(), 0);
    EXPECT_GT(next->getScale(), 0);
    advanceTo(game, closed + 0.75 + kFrame);
    EXPECT_EQ(next->getScale(), 0);
    EXPECT_FLOAT_EQ(next->getRotation(), 0);
    EXPECT_FLOAT_EQ(settings->getRotation(), 0);
    // Each close ends with a 1 s pause.
    EXPECT_GT(home->getNumberOfRunningActions(), 0u);
    advanceTo(game, closed + 1.75 + kFrame);
    EXPECT_EQ(next->getNumberOfRunningActions(), 0u);
}

TEST(PanelFan, OpenDoesNothingWhileOpen) {
    Game game;
    OpenedLevel level = openLevel(game, 1);
    level.panel->OpenSettingPanel();
    game->advance(1);
    eng::Sprite* home = homeButton(game, level.panel);
    const eng::Vec2 place = home->getPosition();
    level.panel->OpenSettingPanel();
    EXPECT_EQ(home->getNumberOfRunningActions(), 0u);
    game->advance(1);
    EXPECT_EQ(home->getPosition(), place);
    EXPECT_FLOAT_EQ(home->getRotation(), 2160);
}

// Which buttons answer: only shown ones, and the next button only once the
// level has enabled it.
TEST(PanelFan, ButtonsAnswerOnlyWhenShown) {
    Game game;
    OpenedLevel level = openLevel(game, 4);
    SettingPanel* panel = level.panel;
    eng::Sprite* settings = settingsButton(game, panel);
    advanceTo(game, level.t0 + 1.6);

    // Hidden (a tool is held): the settings button takes no press.
    panel->HideSettingPanel();
    for (eng::Sprite* s : {settings, homeButton(game, panel), soundButton(game, panel)})
        EXPECT_FALSE(s->isVisible());
    size_t mark = game->mark();
    press(game, settings);
    EXPECT_EQ(clicks(game, mark), 0u);
    EXPECT_EQ(settings->getOpacity(), 255);
    panel->ShowSettingPanel();
    pressSettings(game, panel);
    game->advance(1.0);

    // Closed, the fan's places hold nothing to press.
    pressSettings(game, panel);
    game->advance(1.0);
    const eng::Vec2 homeSpot{55 + 1.15f * kButtonWidth, 1000}, nextSpot{55 + 3.45f * kButtonWidth, 1000};
    mark = game->mark();
    game->tap(homeSpot);
    game->tap(nextSpot);
    EXPECT_EQ(clicks(game, mark), 0u);
    EXPECT_FALSE(IsQuitBool);

    // Open, the next button is there but not yet enabled.
    pressSettings(game, panel);
    game->advance(1.0);
    mark = game->mark();
    game->tap(nextSpot);
    EXPECT_EQ(clicks(game, mark), 0u);
    EXPECT_FALSE(IsFullAd);
    // Hiding the panel leaves the next button alone.
    panel->EnableNextButton();
    panel->HideSettingPanel();
    EXPECT_TRUE(panel->nextButton->isVisible());
    game->tap(homeSpot);
    EXPECT_EQ(clicks(game, mark), 0u);
    EXPECT_FALSE(IsQuitBool);
    game->tap(nextSpot);
    EXPECT_EQ(clicks(game, mark), 1u);
    EXPECT_TRUE(IsFullAd);
}

// ---------------------------------------------------------------------------
// Input locks

struct LockCase {
    const char* name;
    double seconds;
    // Starts the lock; returns when it began.
    std::function<double(Game&, const OpenedLevel&)> start;
};
void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelLock : public ::testing::TestWithParam<LockCase> {};

// A press on the settings button just inside the lock is ignored, one just
// after it is taken.
TEST_P(PanelLock, IgnoresPressesUntilItRunsOut) {
    const LockCase& c = GetParam();
    Game game;
    OpenedLevel level = openLevel(game, 6);
    const double began = c.start(game, level);
    eng::Sprite* settings = settingsButton(game, level.panel);
    const int opacity = settings->getOpacity();

    advanceTo(game, began + c.seconds - 0.1);
    size_t mark = game->mark();
    press(game, settings);
    EXPECT_EQ(clicks(game, mark), 0u);
    EXPECT_EQ(settings->getOpacity(), opacity);

    advanceTo(game, began + c.seconds + 2 * kFrame);
    press(game, settings);
    EXPECT_EQ(clicks(game, mark), 1u);
    EXPECT_NE(settings->getOpacity(), opacity);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, PanelLock,
    ::testing::Values(LockCase{"AtSetUp", 1.5, [](Game&, const OpenedLevel& level) { return level.t0; }},
                      LockCase{"AfterAPress", 0.9,
                               [](Game& game, const OpenedLevel& level) {
                                   advanceTo(game, level.t0 + 1.6);
                                   return pressSettings(game, level.panel);
                               }},
                      LockCase{"AfterAPopupPress", 2.0,
                               [](Game& game, const OpenedLevel& level) {
                                   advanceTo(game, level.t0 + 1.6);
                                   pressSettings(game, level.panel);
                                   game->advance(1.0);
                                   press(game, homeButton(game, level.panel));
                                   game->advance(1.0);
                                   size_t mark = game->mark();
                                   press(game, game->findByPicture("QuitBtn_2.png"));
                                   EXPECT_EQ(clicks(game, mark), 1u);
                                   return game.timeOf("effect", "play sound_30.mp3", mark);
                               }}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Sound and more apps

struct SoundCase {
    const char* name;
    bool musicOn; // at launch
    const char* pictureBefore;
    const char* pictureAfter;
    const char* musicVolume; // after the press
    const char* effectsVolume;
};
void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(PanelSound, OneButtonSwitchesMusicAndEffects) {
    const SoundCase& c = GetParam();
    LaunchOptions options;
    options.stored = {{"isGameLaunchFirstTime", true}, {"isMusicOn", c.musicOn}, {"isSoundOn", c.musicOn}};
    Game game(options);
    OpenedLevel level = openLevel(game, 7);
    eng::Sprite* sound = soundButton(game, level.panel);
    EXPECT_EQ(sound->pictureName(), c.pictureBefore);
    advanceTo(game, level.t0 + 1.6);
    pressSettings(game, level.panel);
    game->advance(1.0);

    size_t mark = game->mark();
    press(game, sound);
    EXPECT_EQ(sound->pictureName(), c.pictureAfter);
    EXPECT_EQ(isMusicOn, !c.musicOn);
    EXPECT_EQ(isSoundOn, !c.musicOn);
    const std::string now = c.musicOn ? "false" : "true";
    EXPECT_EQ(storeLines(game, mark),
              (std::vector<std::string>{"set isMusicOn " + now, "flush", "set isSoundOn " + now, "flush"}));
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("isMusicOn") == !c.musicOn);
    EXPECT_NE(game->find("music", std::string("volume ") + c.musicVolume, mark), nullptr);
    EXPECT_NE(game->find("effects", std::string("volume ") + c.effectsVolume, mark), nullptr);
    // The click first; the bubble only when sound comes back on.
    std::vector<std::string> effects;
    for (const eng::TraceEvent& e : game->since(mark))
        if (e.kind == "effect") effects.push_back(e.details.substr(0, e.details.find(" loop")));
    std::vector<std::string> expected{"play sound_30.mp3"};
    if (!c.musicOn) expected.push_back("play bubble pop.mp3");
    EXPECT_EQ(effects, expected);
    EXPECT_NEAR(eng::AudioPlayer::instance().effectsVolume(), c.musicOn ? 0 : 0.5, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Switch, PanelSound,
    ::testing::Values(SoundCase{"OnToOff", true, "SettingItem3.png", "SettingItem4.png", "0", "0"},
                      SoundCase{"OffToOn", false, "SettingItem4.png", "SettingItem3.png", "0.1", "0.5"}),
    [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

TEST(PanelMoreApps, HiddenWobblingAndNeverPressed) {
    Game game;
    OpenedLevel level = openLevel(game, 8);
    eng::Sprite* more = moreAppsButton(game, level.panel);
    ASSERT_NE(more, nullptr);
    constexpr double kWobble = 0.005; // a frame's worth of the wobble
    advanceTo(game, level.t0 + 0.5 + kFrame);
    EXPECT_NEAR(more->getScaleX(), 1.05, kWobble);
    EXPECT_NEAR(more->getScaleY(), 1.0, kWobble);
    advanceTo(game, level.t0 + 1.0 + kFrame);
    EXPECT_NEAR(more->getScaleX(), 1.0, kWobble);
    EXPECT_NEAR(more->getScaleY(), 1.1, kWobble);
    advanceTo(game, level.t0 + 3.0);
    size_t mark = game->mark();
    press(game, more);
    EXPECT_EQ(clicks(game, mark), 0u);
    EXPECT_TRUE(game.sdkCalls(mark).empty());
    EXPECT_FALSE(more->isVisible());
}

// ---------------------------------------------------------------------------
// The level end and the next button

TEST(PanelLevelEnd, StoresTheLevelShowsStarsAndLeadsOn) {
    Game game;
    OpenedLevel level = openLevel(game, 5);
    SettingPanel* panel = level.panel;
    game->advance(0.5);
    size_t mark = game->mark();
    // As a scene calls them at its end, in one go.
    panel->OpenSettingPanel();
    panel->ViewComplete();
    panel->EnableNextButton();

    EXPECT_EQ(storeLines(game, mark), (std::vector<std::string>{"set IsViewDone_5 true", "flush"}));
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("IsViewDone_5"));
    EXPECT_TRUE(panel->winnerStars->isActive());
    EXPECT_EQ(panel->winnerStars->resetCount(), 1);
    EXPECT_EQ(game->count("effect", "play Kids Cheering Sound Effect.mp3 loop=0", mark), 1u);
    EXPECT_TRUE(panel->nextButton->isVisible());
    EXPECT_EQ(settingsButton(game, panel)->getOpacity(), 254);

    // The next button lands in the fan's last place and pulses for good.
    game->advance(0.8);
    expectAt(panel->nextButton, {55 + 3.45f * kButtonWidth, 1000}, "next");
    float low = 2, high = 0;
    for (int i = 0; i < 180; ++i) {
        game->frames(1);
        low = std::min(low, panel->nextButton->getScale());
        high = std::max(high, panel->nextButton->getScale());
    }
    EXPECT_NEAR(low, 0.9, 0.01);
    EXPECT_NEAR(high, 1.0, 0.01);

    // Next: IsFullAd, and the loading scene 0.4 s later without a fade,
    // which goes on to the next level 3.3 s after that.
    mark = game->mark();
    press(game, panel->nextButton);
    const double pressed = game.timeOf("effect", "play sound_30.mp3", mark);
    EXPECT_TRUE(IsFullAd);
    EXPECT_EQ(panel->nextButton->getNumberOfRunningActions(), 1u); // the squash only: the pulse ended
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "LodingScreen", mark) == 1; }, 1));
    EXPECT_NEAR(game.timeOf("scene", "LodingScreen", mark) - pressed, 0.4, kTimeTolerance);
    EXPECT_FALSE(eng::Director::getInstance()->isInTransition());
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "NailVIew", mark) == 1; }, 4));
    EXPECT_NEAR(game.timeOf("scene", "NailVIew", mark) - pressed, 3.7, kTimeTolerance);
    EXPECT_EQ(LevelInt, 6);
}

// ---------------------------------------------------------------------------
// Home and the quit popup

// Opens the fan and presses home; returns when the press was delivered.
double pressHome(Game& game, const OpenedLevel& level) {
    advanceTo(game, level.t0 + 1.6);
    pressSettings(game, level.panel);
    game->advance(1.0);
    size_t mark = game->mark();
    press(game, homeButton(game, level.panel));
    EXPECT_EQ(clicks(game, mark), 1u);
    return game.timeOf("effect", "play sound_30.mp3", mark);
}

TEST(PanelHome, UnfinishedLevelOpensTheQuitPopup) {
    Game game;
    OpenedLevel level = openLevel(game, 9);
    size_t mark = game->mark();
    const double pressed = pressHome(game, level);
    EXPECT_TRUE(IsQuitBool);
    eng::Node* frame = game->findByPicture("QuitPopup.png");
    ASSERT_NE(frame, nullptr);
    eng::Node* popup = frame->getParent();
    EXPECT_EQ(popup->getLocalZOrder(), 5);
    EXPECT_EQ(popup->getGlobalZOrder(), 10);
    EXPECT_NEAR(popup->getScale(), 0, 0.01); // one frame into its growth
    struct Part {
        const char* picture;
        eng::Vec2 at;
    };
    for (const Part& p : {Part{"LodingScreenBg.png", {320, 568}}, Part{"QuitPopup.png", {320, 300}},
                          Part{"QuitBtn_1.png", {210, 180}}, Part{"QuitBtn_2.png", {420, 180}}}) {
        eng::Node* node = game->findByPicture(p.picture, popup);
        ASSERT_NE(node, nullptr) << p.picture;
        EXPECT_EQ(node->getPosition(), p.at) << p.picture;
        EXPECT_EQ(node->getGlobalZOrder(), 10) << p.picture;
    }
    EXPECT_EQ(game->findByPicture("LodingScreenBg.png", popup)->getOpacity(), 200);

    // It grows in 0.5 s, then sounds and hides the banner.
    advanceTo(game, pressed + 0.5 + kFrame);
    EXPECT_FLOAT_EQ(popup->getScale(), 1);
    EXPECT_NEAR(game.timeOf("effect", "play pop up Window open.mp3", mark) - pressed, 0.5, 2 * kFrame);
    EXPECT_EQ(game.sdkCalls(mark), std::vector<std::string>{"hideBanner"});
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("IsViewDone_9"));
}

TEST(PanelHome, NoLeavesTheLevelAsItWas) {
    Game game;
    OpenedLevel level = openLevel(game, 10);
    pressHome(game, level);
    // Something of the level under way while the popup is open.
    int fired = 0;
    eng::Node* background = game->findByPicture("DressupViewBg.png");
    ASSERT_NE(background, nullptr);
    background->runAction(
        eng::Sequence::create(eng::DelayTime::create(1.5), eng::CallFunc::create([&fired] { ++fired; })));

    game->advance(1.0);
    size_t mark = game->mark();
    eng::Node* no = game->findByPicture("QuitBtn_2.png");
    eng::Node* popup = no->getParent();
    press(game, no);
    const double pressed = game.timeOf("effect", "play sound_30.mp3", mark);
    EXPECT_TRUE(IsQuitBool);
    advanceTo(game, pressed + 0.2 + kFrame);
    EXPECT_EQ(game.sdkCalls(mark), (std::vector<std::string>{"bannerAdTop", "rectangleBannerHide"}));
    EXPECT_TRUE(IsQuitBool); // still closing
    advanceTo(game, pressed + 0.4 + 2 * kFrame);
    EXPECT_FALSE(IsQuitBool);
    EXPECT_EQ(popup->getScale(), 0);
    game->advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(game->scene()->sceneName(), "DressupView");

    // Home again after the 2 s lock: a fresh popup in place of the old one.
    advanceTo(game, pressed + 2.1);
    size_t again = game->mark();
    press(game, homeButton(game, level.panel));
    EXPECT_EQ(clicks(game, again), 1u);
    EXPECT_TRUE(IsQuitBool);
    EXPECT_EQ(game->findAll([](const eng::Node* n) {
                      auto* s = dynamic_cast<const eng::Sprite*>(n);
                      return s && s->pictureName() == "QuitPopup.png";
                  })
                  .size(),
              1u);
    // The old one stayed at scale 0; this one grows.
    game->advance(0.6);
    EXPECT_FLOAT_EQ(game->findByPicture("QuitPopup.png")->getParent()->getScale(), 1);
}

// A looping sound of the level (a wait clock's tick, a shower) stops at yes,
// since the level's own stop for it is among what yes freezes; the yes
// button's click still sounds, after the stop.
TEST(PanelHome, YesEndsTheLevelsLoopingSounds) {
    Game game;
    OpenedLevel level = openLevel(game, 1);
    eng::AudioPlayer::instance().playEffect("clock timer.mp3", true, 1, 0, 1);
    pressHome(game, level);
    game->advance(1.0);
    const size_t mark = game->mark();
    press(game, game->findByPicture("QuitBtn_1.png"));
    std::vector<std::string> effects;
    for (const eng::TraceEvent& e : game->since(mark))
        if (e.kind == "effects" || e.kind == "effect")
            effects.push_back(e.kind + " " + e.details.substr(0, e.details.find(" loop")));
    ASSERT_GE(effects.size(), 2u);
    EXPECT_EQ(effects[0], "effects stop-all");
    EXPECT_EQ(effects[1], "effect play sound_30.mp3");
}

// Yes during a running step: the texture cache is emptied, nothing of the
// level runs on (not even on its nodes' children), and the map comes 0.3 s
// later through a 0.5 s fade.
TEST(PanelHome, YesStopsTheWholeLevelAndGoesToTheMap) {
    Game game;
    OpenedLevel level = openLevel(game, 1);
    pressHome(game, level);
    game->advance(1.0);

    // What a step might have under way: a last-step chain on a node of the
    // content, a spin on a grandchild, a timer on the content layer, a
    // one-shot on the scene layer and the scene's touch listener.
    eng::Node* background = game->findByPicture("SpaView_Bg.png");
    ASSERT_NE(background, nullptr);
    eng::Node* content = background->getParent();
    eng::Node* sceneLayer = level.panel->getParent();
    int chains = 0, ticks = 0, once = 0, touches = 0;
    background->runAction(eng::Sequence::create(eng::DelayTime::create(0.35), eng::CallFunc::create([&] {
                                                    ++chains;
                                                    eng::SettingsStore::instance().setBool("IsViewDone_1",
                                                                                           true);
                                                })));
    auto* spinner = eng::Sprite::create("SettingItem1.png");
    background->addChild(spinner);
    spinner->runAction(eng::RepeatForever::create(eng::RotateBy::create(1, 360)));
    eng::RefPtr<eng::Sprite> keepSpinner(spinner); // outlives the level's scene
    content->schedule([&](float) { ++ticks; }, "tick", 0.1);
    sceneLayer->scheduleOnce([&](float) { ++once; }, 0.5, "once");
    auto* listener = eng::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&](const std::vector<eng::Touch*>&, eng::Event*) { ++touches; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               content);
    game->tap({600, 600});
    ASSERT_EQ(touches, 1);

    size_t mark = game->mark();
    press(game, game->findByPicture("QuitBtn_1.png"));
    const double pressed = game.timeOf("effect", "play sound_30.mp3", mark);
    const int ticksAtYes = ticks;
    const float spinAtYes = spinner->getRotation();

    // The callback after the 0.2 s squash.
    advanceTo(game, pressed + 0.2 + kFrame);
    EXPECT_EQ(eng::TextureCache::instance().count(), 0u);
    EXPECT_EQ(game.sdkCalls(mark), (std::vector<std::string>{"bannerAdTop", "rectangleBannerHide"}));
    EXPECT_FALSE(IsQuitBool);
    // IsQuitBool is clear, yet the level takes no touch while it leaves.
    game->tap({600, 600});
    EXPECT_EQ(touches, 1);

    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "LevelScreen", mark) == 1; }, 1));
    EXPECT_NEAR(game.timeOf("scene", "LevelScreen", mark) - pressed, 0.5, kTimeTolerance);
    EXPECT_TRUE(eng::Director::getInstance()->isInTransition());
    game->advance(0.6); // the whole fade, the level still drawn beneath it
    EXPECT_FALSE(eng::Director::getInstance()->isInTransition());

    EXPECT_EQ(chains, 0);
    EXPECT_EQ(ticks, ticksAtYes);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(spinner->getRotation(), spinAtYes);
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("IsViewDone_1"));
    EXPECT_EQ(game->count("store", "", mark), 0u);
    EXPECT_FALSE(IsQuitBool);
}

TEST(PanelHome, FinishedLevelGoesThroughTheLoadingScene) {
    Game game;
    OpenedLevel level = openLevel(game, 11);
    level.panel->ViewComplete();
    size_t mark = game->mark();
    const double pressed = pressHome(game, level);
    EXPECT_FALSE(IsQuitBool);
    EXPECT_EQ(game->findByPicture("QuitPopup.png"), nullptr);
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "LodingScreen", mark) == 1; }, 1));
    EXPECT_NEAR(game.timeOf("scene", "LodingScreen", mark) - pressed, 0.4, kTimeTolerance);
    EXPECT_FALSE(IsFullAd);
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "LevelScreen", mark) == 1; }, 11));
    EXPECT_NEAR(game.timeOf("scene", "LevelScreen", mark) - pressed, 10.7, kTimeTolerance);
    EXPECT_EQ(LevelInt, 11);
}

// ---------------------------------------------------------------------------
// Praise clips

struct VocalCase {
    const char* name;
    bool firstStillSounds; // when the third step comes
};
void PrintTo(const VocalCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelPraise : public ::testing::TestWithParam<VocalCase> {};

TEST_P(PanelPraise, OneClipInTenSecondsAndTheNextCutsTheLast) {
    const VocalCase& c = GetParam();
    Game game;
    OpenedLevel level = openLevel(game, 2);
    SettingPanel* panel = level.panel;

    // The clip comes from the shared engine: predict it from a copy.
    const std::mt19937 saved = eng::Random::engine();
    const int n = eng::Random::intInRange(1, 10);
    eng::Random::engine() = saved;

    size_t mark = game->mark();
    panel->play_vocal();
    const eng::TraceEvent* first = game->find("effect", "play appritation_", mark);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->details.substr(0, first->details.find(" id=")),
              "play appritation_" + std::to_string(n) + ".mp3 loop=0");
    const std::string firstId = first->details.substr(first->details.find("id=") + 3);

    game->advance(3);
    panel->play_vocal();
    EXPECT_EQ(game->count("effect", "play appritation_", mark), 1u);
    game->advance(6.9);
    panel->play_vocal(); // 9.9 s after the first
    EXPECT_EQ(game->count("effect", "play appritation_", mark), 1u);

    if (!c.firstStillSounds)
        dynamic_cast<eng::NullAudioPlayer&>(eng::AudioPlayer::instance()).finishEffect(std::stoul(firstId));
    game->advance(1.1); // 11 s after the first
    size_t third = game->mark();
    panel->play_vocal();
    std::vector<std::string> effects;
    for (const eng::TraceEvent& e : game->since(third))
        if (e.kind == "effect") effects.push_back(e.details.substr(0, e.details.find(' ')));
    if (c.firstStillSounds) {
        ASSERT_EQ(effects, (std::vector<std::string>{"stop", "play"}));
        EXPECT_EQ(game->since(third).front().details, "stop id=" + firstId);
    } else {
        EXPECT_EQ(effects, (std::vector<std::string>{"play"}));
    }
    const eng::TraceEvent* clip = game->find("effect", "play appritation_", third);
    ASSERT_NE(clip, nullptr);
    const int m = std::stoi(clip->details.substr(std::string("play appritation_").size()));
    EXPECT_GE(m, 1);
    EXPECT_LE(m, 10);
}

INSTANTIATE_TEST_SUITE_P(Throttle, PanelPraise,
                         ::testing::Values(VocalCase{"StopsTheFirstClip", true},
                                           VocalCase{"FirstClipAlreadyOver", false}),
                         [](const ::testing::TestParamInfo<VocalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PanelPraise, ClipsSpreadOverAllTen) {
    Game game;
    OpenedLevel level = openLevel(game, 2);
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) {
        size_t mark = game->mark();
        level.panel->play_vocal();
        const eng::TraceEvent* clip = game->find("effect", "play appritation_", mark);
        ASSERT_NE(clip, nullptr) << i;
        seen.insert(std::stoi(clip->details.substr(std::string("play appritation_").size())));
        game->advance(10 + kFrame);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// ---------------------------------------------------------------------------
// Operations nothing calls

TEST(PanelUnused, HighlightPulsesHomeAndHideNextShrinksIt) {
    Game game;
    OpenedLevel level = openLevel(game, 3);
    SettingPanel* panel = level.panel;
    panel->OpenSettingPanel();
    panel->EnableNextButton();
    game->advance(1);
    panel->HighLightButton();
    eng::Sprite* home = homeButton(game, panel);
    game->advance(0.5);
    EXPECT_NEAR(home->getScale(), 0.9, 0.01);
    game->advance(0.5);
    EXPECT_NEAR(home->getScale(), 1.0, 0.01);

    panel->HideNextButton();
    EXPECT_EQ(panel->nextButton->getScale(), 0);
    EXPECT_EQ(panel->nextButton->getNumberOfRunningActions(), 0u);
    game->advance(1);
    EXPECT_EQ(panel->nextButton->getScale(), 0);

    // The icon panel operations and the key listener do nothing.
    size_t mark = game->mark();
    panel->ShowIconPanel();
    panel->HideIconPanel();
    panel->enableKeypad();
    game->back();
    EXPECT_TRUE(game->since(mark).empty());
    EXPECT_EQ(game->scene()->sceneName(), "SpaView");
}

TEST(PanelUnused, CreateSceneHoldsOnlyAPanel) {
    Game game;
    eng::Scene* scene = SettingPanel::createScene();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<SettingPanel*>(scene->getChildren().front()), nullptr);
}

} // namespace
