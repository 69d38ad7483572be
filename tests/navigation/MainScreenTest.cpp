// The title scene: its intro, the music, play, rate us, the sound button and
// the exit popup behind the back key.
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/audio/AudioPlayer.h"
#include "engine/label/Label.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/platform/null/NullUrlOpener.h"
#include "engine/scene/Sprite.h"
#include "navigation/MainScreen.h"
#include "tests/shell/GameTestKit.h"

using gametest::advanceTo;
using gametest::Game;
using gametest::kTimeTolerance;
using gametest::LaunchOptions;
using gametest::picture;

namespace {

// Counts sound starts in the trace from an entry on. The space after the file name ends it, so a
// longer name with the same beginning does not match.
size_t effects(Game& game, const std::string& file, size_t from = 0) {
    return game->count("effect", "play " + file + " ", from);
}

constexpr float kNear = 0.05f;

TEST(MainScreenIntro, RunsItsTimeline) {
    Game game;
    eng::Node* girl = picture(game, "MainScreenCHarcter.png");
    eng::Node* eyes = picture(game, "MainScreenCHarcterEyeblink.png");
    eng::Node* title = picture(game, "MainScreenTitle.png");
    eng::Node* play = picture(game, "MainScreenPlayBtn.png");
    eng::Node* rate = picture(game, "RateUsBtn.png");
    eng::Node* sound = picture(game, "SoundBtn_1.png");
    // Every pointer is used without a further check in the rows below, so the test stops here if a
    // picture is missing.
    ASSERT_TRUE(girl && eyes && title && play && rate && sound);
    EXPECT_EQ(eyes->getParent(), girl);
    EXPECT_EQ(eyes->getPosition(),
              eng::Vec2(girl->getContentSize().width / 2, girl->getContentSize().height / 2));

    // One row is a snapshot of the whole intro at t seconds, with positions in the coordinates of
    // each node's parent.
    struct Check {
        double t;
        eng::Vec2 girl, title, rate, sound;
        float playScale, playRotation, titleScale;
        bool eyesShown;
    };
    // One game runs through all rows, so t must rise from row to row. The play button turns 180
    // degrees a second from 1.5 s: at 3.3 s that is 1.8 x 180 = 324. The title shrinks to 0.9 and
    // grows back in 2 s rounds from 2.0 s: at 3.3 s it is 0.3 s into growing, hence 0.93.
    const Check checks[] = {
        {0, {986, 457}, {247, 1933}, {85, -610}, {225, -610}, 0, 0, 1, true},
        {0.25, {986, 457}, {247, 1683}, {85, -610}, {225, -610}, 0, 0, 1, false},
        {0.75, {736, 457}, {247, 1183}, {85, -610}, {225, -610}, 0, 0, 1, false},
        {1.0, {486, 457}, {247, 933}, {85, -610}, {225, -610}, 0, 0, 1, false},
        {1.25, {486, 457}, {247, 933}, {85, -610}, {225, -610}, 0.5f, 0, 1, false},
        {1.5, {486, 457}, {247, 933}, {85, -610}, {225, -610}, 1, 0, 1, false},
        // The title waits 1 s, then breathes; the play button turns to 720 in 4 s.
        {2.5, {486, 457}, {247, 933}, {85, -610}, {225, -610}, 1, 180, 0.95f, false},
        {3.0, {486, 457}, {247, 933}, {85, -110}, {225, -110}, 1, 270, 0.9f, false},
        {3.3, {486, 457}, {247, 933}, {85, 190}, {225, 190}, 1, 324, 0.93f, true},
        {3.5, {486, 457}, {247, 933}, {85, 390}, {225, 390}, 1, 360, 0.95f, false},
        {5.5, {486, 457}, {247, 933}, {85, 390}, {225, 390}, 1, 720, 0.95f, false},
        // Then three pulses of the play button.
        {6.0, {486, 457}, {247, 933}, {85, 390}, {225, 390}, 0.9f, 720, 1, false},
        {6.5, {486, 457}, {247, 933}, {85, 390}, {225, 390}, 1, 720, 0.95f, true},
    };
    for (const Check& c : checks) {
        advanceTo(game, c.t);
        SCOPED_TRACE("t=" + std::to_string(c.t));
        EXPECT_NEAR(girl->getPositionX(), c.girl.x, kNear);
        EXPECT_NEAR(girl->getPositionY(), c.girl.y, kNear);
        // These nodes travel 1000 units a second: the title drops from 1933 to 933 in the first
        // second, and the two lower buttons rise from -610 to 390 between 2.5 s and 3.5 s.
        EXPECT_NEAR(title->getPositionY(), c.title.y, 0.5);
        EXPECT_NEAR(rate->getPositionY(), c.rate.y, 0.5);
        EXPECT_NEAR(sound->getPositionY(), c.sound.y, 0.5);
        EXPECT_NEAR(rate->getPositionX(), c.rate.x, kNear);
        EXPECT_NEAR(sound->getPositionX(), c.sound.x, kNear);
        EXPECT_NEAR(play->getScale(), c.playScale, 0.01);
        EXPECT_NEAR(play->getRotation(), c.playRotation, 0.5);
        EXPECT_NEAR(title->getScale(), c.titleScale, 0.01);
        // The eyes picture is shown in short flashes; the rows at 3.3 s and 6.5 s are placed to
        // catch one.
        EXPECT_EQ(eyes->isVisible(), c.eyesShown);
    }

    // The stars exist from the start but stay idle with no reset; the first press of play is what
    // sets them off.
    auto* stars = dynamic_cast<eng::ParticleSystem*>(game->findByType<eng::ParticleSystem>());
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->definitionFile(), "ToolCompleteParticle.plist");
    EXPECT_EQ(stars->getPosition(), eng::Vec2(155, 525));
    EXPECT_EQ(stars->getLocalZOrder(), 100);
    EXPECT_EQ(stars->getGlobalZOrder(), 100);
    EXPECT_FALSE(stars->isActive());
    EXPECT_EQ(stars->resetCount(), 0);
}

TEST(MainScreenIntro, SetsTheFirstLevel) {
    // The callback sets a level other than 1 during the launch, so the 1 read afterwards must come
    // from the title scene and not from a start value.
    Game game(LaunchOptions{{640, 1136}, {}, [] { LevelInt = 7; }});
    EXPECT_EQ(LevelInt, 1);
    EXPECT_EQ(game->count("scene", "MainScreen"), 1u);
}

TEST(MainScreenMusic, StartsOncePerProcess) {
    Game game;
    // The two steps, to 0.49 s and then 0.51 s, bracket the start of the music at 0.5 s.
    game->advance(0.49);
    EXPECT_EQ(game->count("music"), 1u); // the launch volume only
    game->advance(0.02);
    EXPECT_NEAR(game.timeOf("music", "play MakoverBgSound.mp3 loop=1"), 0.5, kTimeTolerance);
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().backgroundMusicVolume(), 0.5f);
    // The flag reads true after the music has started, whatever its name suggests.
    EXPECT_TRUE(isFirstTime);

    // To the level map, one level on, and home again: the music goes on and
    // the title sets the first level again.
    advanceTo(game, 2);
    game->tap(game->worldCenter(picture(game, "MainScreenPlayBtn.png")));
    ASSERT_TRUE(game->waitForScene("LevelScreen", 2));
    game->advance(1.5);
    game->tap(game->worldCenter(picture(game, "LevelScreenNext.png")));
    game->advance(1.5);
    // The level has to leave 1 here, or the check for 1 back on the title would prove nothing.
    EXPECT_EQ(LevelInt, 2);
    game->tap(game->worldCenter(picture(game, "SettingHome.png")));
    ASSERT_TRUE(game->waitForScene("MainScreen", 2));
    EXPECT_EQ(LevelInt, 1);
    game->advance(2);
    // The title has entered twice by now and 2 s have passed since the second time, well beyond
    // the 0.5 s start delay, yet the music was started once.
    EXPECT_EQ(game->count("music", "play"), 1u);
    EXPECT_EQ(game->count("scene", "MainScreen"), 2u);
}

TEST(MainScreenMusic, MusicOffStartsSilentAndOnePressTurnsBothOn) {
    Game game(LaunchOptions{
        {640, 1136}, {{"isGameLaunchFirstTime", true}, {"isMusicOn", false}, {"isSoundOn", false}}, {}});
    EXPECT_NE(game->findByPicture("SoundBtn_2.png"), nullptr);
    EXPECT_EQ(game->findByPicture("SoundBtn_1.png"), nullptr);
    advanceTo(game, 4);
    // With the music off the track is started all the same, at volume 0, so the button later needs
    // to raise the volume and not start anything.
    EXPECT_EQ(game->count("music", "play MakoverBgSound.mp3"), 1u);
    EXPECT_EQ(game->count("music", "volume 0.5"), 0u);
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().backgroundMusicVolume(), 0);

    size_t mark = game->mark();
    game->tap(game->worldCenter(picture(game, "SoundBtn_2.png")));
    EXPECT_EQ(effects(game, "sound_30.mp3", mark), 1u);
    EXPECT_NE(game->findByPicture("SoundBtn_1.png"), nullptr);
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(isSoundOn);
    // The button sets the music to 0.1, not to the 0.5 that the delayed start uses, so the level
    // after switching on differs from the one after a launch.
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().effectsVolume(), 0.5f);
    // Both the globals and the stored settings must change: the globals serve the running game,
    // the store a later launch.
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("isMusicOn"));
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("isSoundOn"));
}

TEST(MainScreenButtons, SoundButtonSwitchesBothAndLocksInputFor0_6s) {
    Game game;
    // The button reaches its place at 3.5 s in the intro; earlier its centre would still be
    // moving.
    advanceTo(game, 4);
    // The place is kept because the press changes the button's picture, and a search for
    // SoundBtn_1.png would then find nothing.
    eng::Vec2 at = game->worldCenter(picture(game, "SoundBtn_1.png"));
    size_t mark = game->mark();
    game->tap(at);
    eng::Node* sound = game->findByPicture("SoundBtn_2.png");
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(isMusicOn);
    EXPECT_FALSE(isSoundOn);
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().backgroundMusicVolume(), 0);
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().effectsVolume(), 0);
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("isMusicOn"));
    EXPECT_FALSE(eng::SettingsStore::instance().getBool("isSoundOn"));
    game->advance(0.2);
    EXPECT_NEAR(sound->getScale(), 0.9f, 0.02);

    // Within 0.6 s nothing is taken.
    game->advance(0.1);
    // About 0.3 s after the first press, inside the lock; the next tap comes another 0.4 s on,
    // past 0.6 s.
    game->tap(at);
    EXPECT_EQ(effects(game, "sound_30.mp3", mark), 1u);
    EXPECT_FALSE(isMusicOn);

    game->advance(0.4);
    game->tap(at);
    EXPECT_EQ(effects(game, "sound_30.mp3", mark), 2u);
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(isSoundOn);
    // The same node as before: the button swaps its picture and is not replaced by a second
    // sprite.
    EXPECT_EQ(sound, game->findByPicture("SoundBtn_1.png"));
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().effectsVolume(), 0.5f);
}

TEST(MainScreenButtons, PlayLeadsToTheLevelMap) {
    Game game;
    eng::Node* play = picture(game, "MainScreenPlayBtn.png");
    // Still at scale 0: its box is empty and the touch misses.
    advanceTo(game, 0.5);
    game->tap({155, 525});
    EXPECT_EQ(effects(game, "Sparkle_4.mp3"), 0u);

    // The button has reached full scale at 1.5 s, so its box can now be hit, even while it turns.
    advanceTo(game, 2);
    size_t mark = game->mark();
    game->tap(game->worldCenter(play));
    double pressed = game.timeOf("effect", "play Sparkle_4.mp3", mark);
    ASSERT_GT(pressed, 0);
    auto* stars = game->findByType<eng::ParticleSystem>();
    // The press moves the waiting particle node to the button and resets it; a count of 1 shows
    // that it ran once for this press.
    EXPECT_EQ(stars->resetCount(), 1);
    EXPECT_EQ(stars->getPosition(), play->getPosition());
    EXPECT_TRUE(stars->isActive());

    // A second press is not taken while play's lock holds.
    game->advance(0.1);
    game->tap(game->worldCenter(play));
    EXPECT_EQ(effects(game, "Sparkle_4.mp3", mark), 1u);

    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "LevelScreen") == 1; }, 2));
    // Measured from the press sound: the map enters 0.4 s later, after the button's squash.
    EXPECT_NEAR(game.timeOf("scene", "LevelScreen") - pressed, 0.4, kTimeTolerance);
    EXPECT_FALSE(IsQuitBool);
}

TEST(MainScreenButtons, RateUsOpensTheStorePage) {
    struct Case {
        const char* env;
        std::string url;
    };
    // Without the environment variable the default address is used; with it, its value replaces
    // the default unchanged.
    for (const Case& c : {Case{nullptr, AppSettings::kDefaultStoreUrl},
                          Case{"https://example.com/vestrimo", "https://example.com/vestrimo"}}) {
        SCOPED_TRACE(c.url);
        // Set before the Game is made, so the value is in place whenever the launch or the press
        // reads it.
        if (c.env) setenv("VESTRIMO_STORE_URL", c.env, 1);
        Game game;
        advanceTo(game, 4);
        eng::Vec2 at = game->worldCenter(picture(game, "RateUsBtn.png"));
        game->tap(at);
        double pressed = game.timeOf("effect", "play sound_30.mp3");
        ASSERT_GT(pressed, 0);
        // Long enough for both delays after the press: the page opens at 0.4 s and input returns
        // at 0.6 s.
        game->advance(0.7);
        EXPECT_NEAR(game.timeOf("url") - pressed, 0.4, kTimeTolerance);
        EXPECT_EQ(game->count("url", c.url), 1u);
        // The cast relies on the test platform using NullUrlOpener, which records addresses in a
        // list.
        auto& opener = static_cast<eng::NullUrlOpener&>(eng::UrlOpener::instance());
        EXPECT_EQ(opener.opened(), std::vector<std::string>{c.url});
        // Input came back 0.6 s after the press.
        game->tap(at);
        EXPECT_EQ(effects(game, "sound_30.mp3"), 2u);
        // The environment belongs to the whole process, so the variable would otherwise carry over
        // into later tests.
        unsetenv("VESTRIMO_STORE_URL");
    }
}

// The pointers do not own the nodes and stay null when no popup is found, so tests check them
// before use.
struct Popup {
    eng::Node* layer = nullptr;
    eng::Node* yes = nullptr;
    eng::Node* no = nullptr;
};

// The layer is reached through its frame picture, and the buttons are then searched beneath that
// layer alone.
Popup findPopup(Game& game) {
    Popup p;
    eng::Node* frame = game->findByPicture("ExitPopup.png");
    if (!frame) return p;
    p.layer = frame->getParent();
    p.yes = game->findByPicture("QuitBtn_1.png", p.layer);
    p.no = game->findByPicture("QuitBtn_2.png", p.layer);
    return p;
}

// findByPicture returns a single node and cannot reveal a second popup stacked on the first, so
// all matching sprites are counted.
size_t popupCount(Game& game) {
    return game
        ->findAll([](const eng::Node* n) {
            auto* s = dynamic_cast<const eng::Sprite*>(n);
            return s && s->pictureName() == "ExitPopup.png";
        })
        .size();
}

TEST(MainScreenExitPopup, BackKeyOpensIt) {
    Game game;
    advanceTo(game, 4);
    size_t mark = game->mark();
    game->back();
    // The back key leaves no sound of its own to time from, so the clock is read directly.
    const double opened = game->now();
    EXPECT_TRUE(IsQuitBool);
    Popup popup = findPopup(game);
    ASSERT_NE(popup.layer, nullptr);
    auto* title = gametest::runningLayer<MainScreen>(*game);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(popup.layer->getParent(), title);
    EXPECT_EQ(popup.layer->getLocalZOrder(), 5);
    EXPECT_EQ(popup.layer->getGlobalZOrder(), 1);
    EXPECT_EQ(popup.layer->getPosition(), eng::Vec2(GameLayerPositionX, GameLayerPositionY));
    // The popup has just started to grow; it reaches scale 1 within the 0.6 s advanced further
    // down.
    EXPECT_NEAR(popup.layer->getScale(), 0, 0.05);

    struct Child {
        const char* picture;
        eng::Vec2 position;
        int opacity;
    };
    for (const Child& c :
         {Child{"LodingScreenBg.png", {320, 568}, 200}, Child{"ExitPopup.png", {320, 440}, 255},
          Child{"QuitBtn_1.png", {210, 340}, 255}, Child{"QuitBtn_2.png", {420, 340}, 255}}) {
        eng::Node* n = game->findByPicture(c.picture, popup.layer);
        ASSERT_NE(n, nullptr) << c.picture;
        EXPECT_EQ(n->getPosition(), c.position) << c.picture;
        EXPECT_EQ(n->getOpacity(), c.opacity) << c.picture;
        EXPECT_EQ(n->getGlobalZOrder(), 1) << c.picture;
    }
    auto* label = game->findByType<eng::Label>(popup.layer);
    ASSERT_NE(label, nullptr);
    // The label is left aligned and has no box to centre in, so the leading spaces are what shift
    // the two lines and belong to the expected text.
    EXPECT_EQ(label->getString(), "      ARE YOU SURE YOU \n          WANT TO EXIT?");
    EXPECT_EQ(label->getFontSize(), 43);
    EXPECT_EQ(label->getPosition(), eng::Vec2(300, 450));
    EXPECT_EQ(label->getTextColor(), (eng::Color4B{113, 32, 15, 255}));
    EXPECT_EQ(label->getHorizontalAlignment(), eng::TextHAlignment::Left);
    EXPECT_EQ(label->getVerticalAlignment(), eng::TextVAlignment::Top);
    EXPECT_FALSE(label->hasDimensions());

    game->advance(0.6);
    EXPECT_FLOAT_EQ(popup.layer->getScale(), 1);
    // The sound and the hidden banner both come at 0.5 s, when the popup has opened, and not at
    // the key press.
    EXPECT_NEAR(game.timeOf("effect", "play pop up Window open.mp3", mark) - opened, 0.5, kTimeTolerance);
    EXPECT_NEAR(game.timeOf("java", Game::sdkCall("hideBanner"), mark) - opened, 0.5, kTimeTolerance);

    // The back key again, while it is open: nothing.
    game->back();
    game->advance(1);
    EXPECT_EQ(popupCount(game), 1u);
    // The same layer pointer shows that the second key press neither added a popup nor replaced
    // the open one.
    EXPECT_EQ(findPopup(game).layer, popup.layer);
    EXPECT_EQ(effects(game, "pop up Window open.mp3", mark), 1u);

    // The title's own buttons do not answer while it is open.
    game->tap(game->worldCenter(picture(game, "SoundBtn_1.png")));
    EXPECT_EQ(effects(game, "sound_30.mp3", mark), 0u);
    EXPECT_TRUE(isMusicOn);
}

TEST(MainScreenExitPopup, NoClosesItAndLocksInputFor2s) {
    Game game;
    advanceTo(game, 4);
    game->back();
    game->advance(0.6);
    Popup popup = findPopup(game);
    ASSERT_NE(popup.no, nullptr);
    size_t mark = game->mark();
    game->tap(game->worldCenter(popup.no));
    double pressed = game.timeOf("effect", "play sound_30.mp3", mark);
    ASSERT_GT(pressed, 0);
    game->advance(0.25);
    EXPECT_EQ(game.sdkCalls(mark), (std::vector<std::string>{"bannerAdTop", "rectangleBannerHide"}));
    EXPECT_NEAR(game.timeOf("java", Game::sdkCall("bannerAdTop"), mark) - pressed, 0.2, kTimeTolerance);
    // The banner returns at 0.2 s while the popup is still shrinking; the flag falls by 0.45 s,
    // when the scale is 0.
    EXPECT_TRUE(IsQuitBool); // still closing
    game->advance(0.2);
    EXPECT_FALSE(IsQuitBool);
    EXPECT_FLOAT_EQ(popup.layer->getScale(), 0);
    EXPECT_EQ(popupCount(game), 1u); // it stays, at scale 0

    // The title's buttons wait for the end of the 2 s lock.
    eng::Vec2 sound = game->worldCenter(picture(game, "SoundBtn_1.png"));
    // 1.8 s and 2.1 s lie on either side of the 2 s lock. It outlasts the closing of the popup by
    // more than a second, so a vanished popup does not yet mean that buttons answer.
    advanceTo(game, pressed + 1.8);
    game->tap(sound);
    EXPECT_TRUE(isMusicOn);
    advanceTo(game, pressed + 2.1);
    game->tap(sound);
    EXPECT_FALSE(isMusicOn);

    // The back key opens a fresh popup.
    game->advance(1);
    game->back();
    EXPECT_TRUE(IsQuitBool);
    // The closed popup was still in the scene at scale 0, so a count of 1 now means it was removed
    // when the new one opened.
    EXPECT_EQ(popupCount(game), 1u);
    EXPECT_NE(findPopup(game).layer, nullptr);
}

TEST(MainScreenExitPopup, YesEndsTheApp) {
    // On a wide frame, so the popup sits at the content offset.
    Game game(LaunchOptions{{1536, 2048}, {}, {}});
    advanceTo(game, 4);
    game->back();
    game->advance(0.6);
    Popup popup = findPopup(game);
    ASSERT_NE(popup.yes, nullptr);
    // At a height of 1136 the frame shows 1136 x 1536 / 2048 = 852 units across; the 640 wide
    // content is centred, which leaves (852 - 640) / 2 = 106 on each side.
    EXPECT_EQ(popup.layer->getPosition(), eng::Vec2(106, 0));
    size_t mark = game->mark();
    // The yes button lies at x 210 inside the popup, so the layer's offset of 106 is added to hit
    // it on the screen.
    game->tap({210 + 106, 340});
    double pressed = game.timeOf("effect", "play sound_30.mp3", mark);
    ASSERT_GT(pressed, 0);
    game->advance(0.25);
    EXPECT_EQ(game.sdkCalls(mark), (std::vector<std::string>{"bannerAdTop", "rectangleBannerHide"}));
    // The flag is already cleared at 0.25 s while the app runs on until 0.5 s, so there is a short
    // span in which another back key press can arrive.
    EXPECT_FALSE(IsQuitBool);
    EXPECT_FALSE(game->ended());
    // The back key in the last moments opens nothing.
    game->back();
    EXPECT_FALSE(IsQuitBool);
    game->advance(0.5);
    EXPECT_TRUE(game->ended());
    EXPECT_NEAR(game.timeOf("end") - pressed, 0.5, kTimeTolerance);
}

TEST(MainScreenExitPopup, BackKeyAfterPlayDoesNothing) {
    Game game;
    advanceTo(game, 2);
    game->tap(game->worldCenter(picture(game, "MainScreenPlayBtn.png")));
    // The title is still running its squash before the fade.
    game->back();
    EXPECT_FALSE(IsQuitBool);
    EXPECT_EQ(popupCount(game), 0u);
    game->advance(0.1);
    game->back();
    ASSERT_TRUE(game->waitUntil([&] { return game->count("scene", "LevelScreen") == 1; }, 2));
    // A popup's sound comes 0.5 s after it opens, so a further second would let a late one show up
    // in the trace.
    game->advance(1);
    EXPECT_FALSE(IsQuitBool);
    EXPECT_EQ(game->count("effect", "play pop up Window open.mp3"), 0u);
}

} // namespace
