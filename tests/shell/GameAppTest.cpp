// Launch, screen adaptation, the audio switches, background and foreground.
#include <cmath>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/null/NullAudioPlayer.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "tests/shell/GameTestKit.h"

using gametest::Game;
using gametest::LaunchOptions;

namespace {

// Launches the game headless for each case and checks what the launch leaves behind: the layout
// globals, the engine view, the settings store, the audio volumes and the Java calls. Frame sizes
// and stored switches come in as tables that drive the two parameterised suites, while the
// remaining tests run one scenario each. The layout and switch values are process-wide globals, so
// a test makes its Game first and reads them afterwards. The volumes are read at several moments,
// because the launch, the title's music, the background and the foreground each set them
// differently.
struct FrameCase {
    const char* name;
    eng::Size frame;
    // The design size turned to match the frame: 640 x 1136 when the frame is higher than wide,
    // otherwise 1136 x 640.
    eng::Size screen;
    eng::Size visible; // ViewResolutionSize
    // Half of what the visible area has beyond 640 x 1136 on each axis, which centres the design
    // area. The Tablet row gives (852 - 640) / 2 = 106 across and 0 down.
    float layerX, layerY;
    // Either 0 or a fixed 35, not a share of the surplus. Tablet has 212 spare units across and
    // still expects 0, so the surplus alone does not decide it.
    float marginX, marginY;
    // The second flag is true in each row except Tablet, the plain design size included, so it
    // must not be read as a sign of a tall frame.
    bool pad, iPhoneX;
    eng::ResolutionPolicy policy;
    // The factor that makes a 640 x 1136 picture cover the visible area: the ratio of the axis
    // that grew. TallPhone uses the height, 1386.667 / 1136, and Tablet the width, 852 / 640.
    float backgroundScale;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FrameCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class LaunchFrames : public ::testing::TestWithParam<FrameCase> {};

// Runs once per table row. The inputs are only the frame size and an empty store; the other fields
// of the row are expectations.
TEST_P(LaunchFrames, AdaptsTheDesignAreaToTheFrame) {
    const FrameCase& c = GetParam();
    Game game(LaunchOptions{c.frame, {}, {}});
    // Fatal, because the checks below read globals and a scene that only a finished launch has
    // set.
    ASSERT_TRUE(game->launched());

    EXPECT_EQ(screenSize, c.screen);
    // The visible size comes from a division, so it is compared with a tolerance. For 1080 x 2340
    // the scale is 1080 / 640 = 1.6875 and the height 2340 / 1.6875 = 1386.667.
    EXPECT_NEAR(ViewResolutionSize.width, c.visible.width, 0.01);
    EXPECT_NEAR(ViewResolutionSize.height, c.visible.height, 0.01);
    EXPECT_NEAR(GameLayerPositionX, c.layerX, 0.01);
    EXPECT_NEAR(GameLayerPositionY, c.layerY, 0.01);
    EXPECT_EQ(LongdeviceScaleXDiff, c.marginX);
    EXPECT_EQ(LongdeviceScaleYDiff, c.marginY);
    EXPECT_EQ(isPad, c.pad);
    EXPECT_EQ(isiPhoneX, c.iPhoneX);
    EXPECT_NEAR(BackgroundScale, c.backgroundScale, 1e-4);

    // These globals keep the frame as given, in contrast to screenSize and ViewResolutionSize
    // above, which are in design units.
    EXPECT_EQ(CurscreenSize, c.frame);
    EXPECT_EQ(deviceResolutionSize, c.frame);
    EXPECT_EQ(Device_Resosultion_Height, c.frame.height);
    // Width over height of the portrait design area. It stays the same for landscape frames too,
    // although screenSize is turned there.
    EXPECT_FLOAT_EQ(designResolutionScale, 640.0f / 1136.0f);
    EXPECT_FLOAT_EQ(deviceResolutionScale, c.frame.width / c.frame.height);

    eng::Director* director = eng::Director::getInstance();
    eng::View* view = director->getOpenGLView();
    // Frames with a width to height ratio above 640 / 1136 (about 0.563) keep the height at 1136
    // and gain width; the others keep the width at 640 and gain height. Tablet has 0.75 and so
    // expects FixedHeight, TallPhone has 0.46 and expects FixedWidth.
    EXPECT_EQ(view->getResolutionPolicy(), c.policy);
    // The engine's visible area is the one the globals describe.
    EXPECT_NEAR(view->getVisibleSize().width, c.visible.width, 0.01);
    EXPECT_NEAR(view->getVisibleSize().height, c.visible.height, 0.01);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(director->getContentScaleFactor(), 1);

    // The content layer of the title sits at the offsets.
    ASSERT_NE(game->scene(), nullptr);
    EXPECT_EQ(game->scene()->sceneName(), "MainScreen");
    // The layer is reached through the background picture, whose parent it is. Putting another
    // node between the two would break the position checks below.
    eng::Node* background = game->findByPicture("MainScreenBg.png");
    ASSERT_NE(background, nullptr);
    EXPECT_NEAR(background->getParent()->getPositionX(), c.layerX, 0.01);
    EXPECT_NEAR(background->getParent()->getPositionY(), c.layerY, 0.01);
}

// The rows around 1171 pin the margin's threshold, since 640 x 1171 is exactly 35 units over the
// design height. The last argument names each case after its row; GoogleTest needs those names to
// be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Frames, LaunchFrames,
    ::testing::Values(FrameCase{"Design",
                                {640, 1136},
                                {640, 1136},
                                {640, 1136},
                                0,
                                0,
                                0,
                                0,
                                false,
                                true,
                                eng::ResolutionPolicy::FixedWidth,
                                1},
                      FrameCase{"TallPhone",
                                {1080, 2340},
                                {640, 1136},
                                {640, 1386.667f},
                                0,
                                125.333f,
                                0,
                                35,
                                false,
                                true,
                                eng::ResolutionPolicy::FixedWidth,
                                1386.667f / 1136},
                      FrameCase{"Tablet",
                                {1536, 2048},
                                {640, 1136},
                                {852, 1136},
                                106,
                                0,
                                0,
                                0,
                                true,
                                false,
                                eng::ResolutionPolicy::FixedHeight,
                                852.0f / 640},
                      FrameCase{"Landscape",
                                {2340, 1080},
                                {1136, 640},
                                {2461.333f, 1136},
                                910.667f,
                                0,
                                35,
                                0,
                                false,
                                true,
                                eng::ResolutionPolicy::FixedHeight,
                                2461.333f / 640},
                      // Taller than the design aspect by less than 35 units: offset, no margin.
                      FrameCase{"SlightlyTall",
                                {640, 1170},
                                {640, 1136},
                                {640, 1170},
                                0,
                                17,
                                0,
                                0,
                                false,
                                true,
                                eng::ResolutionPolicy::FixedWidth,
                                1170.0f / 1136},
                      // Exactly 35 units taller: still no margin (it must exceed 35).
                      FrameCase{"TallBy35",
                                {640, 1171},
                                {640, 1136},
                                {640, 1171},
                                0,
                                17.5f,
                                0,
                                0,
                                false,
                                true,
                                eng::ResolutionPolicy::FixedWidth,
                                1171.0f / 1136},
                      FrameCase{"TallBy36",
                                {640, 1172},
                                {640, 1136},
                                {640, 1172},
                                0,
                                18,
                                0,
                                35,
                                false,
                                true,
                                eng::ResolutionPolicy::FixedWidth,
                                1172.0f / 1136},
                      // Twice the design size: the same aspect, so no offsets.
                      FrameCase{"DoubleDesign",
                                {1280, 2272},
                                {640, 1136},
                                {640, 1136},
                                0,
                                0,
                                0,
                                0,
                                false,
                                true,
                                eng::ResolutionPolicy::FixedWidth,
                                1},
                      // A square frame counts as landscape.
                      FrameCase{"Square",
                                {1000, 1000},
                                {1136, 640},
                                {1136, 1136},
                                248,
                                0,
                                35,
                                0,
                                false,
                                true,
                                eng::ResolutionPolicy::FixedHeight,
                                1136.0f / 640}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(GameAppLaunch, AsksForTheContextAttributesAndTheTopBanner) {
    // The attributes are static and outlive a test, so they are first set to values the game does
    // not use. Otherwise leftovers from an earlier launch could satisfy the checks.
    eng::View::setGLContextAttrs(eng::GLContextAttrs{1, 1, 1, 1, 1, 1, 4});
    Game game;
    eng::GLContextAttrs attrs = eng::View::glContextAttrs();
    EXPECT_EQ(attrs.red, 8);
    EXPECT_EQ(attrs.green, 8);
    EXPECT_EQ(attrs.blue, 8);
    EXPECT_EQ(attrs.alpha, 8);
    EXPECT_EQ(attrs.depth, 24);
    EXPECT_EQ(attrs.stencil, 8);
    EXPECT_EQ(attrs.multisampling, 0);

    // The top banner is asked for before the title runs; nothing else at launch.
    EXPECT_EQ(game.sdkCalls(), std::vector<std::string>{"bannerAdTop"});
    const auto& lines = game->trace();
    // Each index ends up at the last line of its kind. With no scene line, scene stays 0 and the
    // comparison fails, so a title that never ran is caught as well.
    size_t banner = 0, scene = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == "java") banner = i;
        if (lines[i].kind == "scene") scene = i;
    }
    EXPECT_LT(banner, scene);
}

// A Game without stored keys starts with an empty store, which is what makes this a first launch.
TEST(GameAppLaunch, FirstLaunchStoresBothSwitchesOn) {
    Game game;
    std::vector<std::string> stored;
    for (const auto& e : game->trace())
        if (e.kind == "store") stored.push_back(e.details);
    // The whole list is compared, so the order counts, and so does the single flush after the
    // three writes. An additional write at launch would fail here.
    EXPECT_EQ(stored, (std::vector<std::string>{"set isGameLaunchFirstTime true", "set isMusicOn true",
                                                "set isSoundOn true", "flush"}));
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(isSoundOn);
    // Read before any simulated time passes. Later the title raises the music, so advancing the
    // game first would change this value.
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(eng::AudioPlayer::instance().effectsVolume(), 0.5f);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("isGameLaunchFirstTime"));
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("isMusicOn"));
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("isSoundOn"));
}

// One combination of stored switches with the volumes expected right after launch and again after
// returning from the background. The two pairs are separate because they differ even with both
// switches on: music goes from 0.1 to 0.5 and effects from 0.5 to 1.0.
struct SwitchCase {
    const char* name;
    bool music, sound;
    float launchMusic, launchEffects;
    float foregroundMusic, foregroundEffects;
};
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(StoredSwitches, SetTheVolumesAtLaunchAndAfterTheBackground) {
    const SwitchCase& c = GetParam();
    // A stored true under isGameLaunchFirstTime means the first launch is already over, despite
    // how the key reads. The harness gets these keys through a settings file written before the
    // application is made.
    Game game(LaunchOptions{
        {640, 1136}, {{"isGameLaunchFirstTime", true}, {"isMusicOn", c.music}, {"isSoundOn", c.sound}}, {}});
    eng::AudioPlayer& audio = eng::AudioPlayer::instance();

    // Not a first launch: nothing is written.
    EXPECT_EQ(game->count("store"), 0u);
    EXPECT_EQ(isMusicOn, c.music);
    EXPECT_EQ(isSoundOn, c.sound);
    // Has to come before the advance below, which lets the title change the music volume.
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), c.launchMusic);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), c.launchEffects);

    game->advance(1); // past the title's music start
    // Going to the background stops the director and mutes both channels, whatever the switches
    // say.
    game->runner().background();
    EXPECT_FALSE(eng::Director::getInstance()->isAnimating());
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), 0);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 0);

    // Nothing moves while in the background.
    eng::Node* play = game->findByPicture("MainScreenPlayBtn.png");
    ASSERT_NE(play, nullptr);
    game->advance(1); // the button is turning now
    float before = play->getRotation();
    // The frame count and the rotation are sampled together, then half a second of simulated time
    // is offered. At 60 frames a second a running director would have drawn about 30 frames.
    uint64_t frames = eng::Director::getInstance()->frameCount();
    game->advance(0.5);
    // Exact equality is right here, because no frame may run at all.
    EXPECT_EQ(eng::Director::getInstance()->frameCount(), frames);
    EXPECT_EQ(play->getRotation(), before);

    // Leaving the background restarts the director and sets the volumes anew; they do not return
    // to their launch values.
    game->runner().foreground();
    EXPECT_TRUE(eng::Director::getInstance()->isAnimating());
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), c.foregroundMusic);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), c.foregroundEffects);
}

INSTANTIATE_TEST_SUITE_P(Switches, StoredSwitches,
                         ::testing::Values(
                             // The title raises the music to 0.5 once it starts.
                             SwitchCase{"BothOn", true, true, 0.1f, 0.5f, 0.5f, 1.0f},
                             SwitchCase{"BothOff", false, false, 0, 0, 0, 0},
                             // Only the music switch decides the foreground volumes.
                             SwitchCase{"MusicOffSoundOn", false, true, 0, 0.5f, 0, 0},
                             SwitchCase{"MusicOnSoundOff", true, false, 0.1f, 0, 0.5f, 1.0f}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                             return std::string(info.param.name);
                         });

// Shows that the argument is only a switch: 0 turns the channel off and any other value tried,
// even -1 or 2, turns it on. The volume that results is fixed at 0.1 for music and 0.5 for
// effects, so passing 2 still gives 0.5.
TEST(GameAppSwitches, SettersStoreFlushAndSetTheVolumes) {
    Game game;
    eng::AudioPlayer& audio = eng::AudioPlayer::instance();
    struct Step {
        bool music;
        float value;
        bool on;
        float volume;
    };
    // The repeated "on" steps check that a setter stores and flushes again even when the state
    // does not change.
    const Step steps[] = {{true, 0, false, 0},  {true, 0.5f, true, 0.1f},  {true, -1, true, 0.1f},
                          {false, 0, false, 0}, {false, 0.5f, true, 0.5f}, {false, 2, true, 0.5f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.music ? "music " : "sound ") + std::to_string(s.value));
        // Marks the end of the trace so far, so that the lines read below belong to this one
        // setter call.
        size_t mark = game->mark();
        if (s.music)
            GameApp::setMusicStatus(s.value);
        else
            GameApp::setSoundStatus(s.value);
        const char* key = s.music ? "isMusicOn" : "isSoundOn";
        EXPECT_EQ(s.music ? isMusicOn : isSoundOn, s.on);
        EXPECT_EQ(eng::SettingsStore::instance().getBool(key), s.on);
        std::vector<std::string> lines = game->traceLines(mark);
        // Fatal, since the next checks index into the list. The text of the third line is not
        // compared; the volume is read from the player instead.
        ASSERT_EQ(lines.size(), 3u);
        // Searches within the line, so whatever else the trace prints around the event does not
        // matter.
        EXPECT_NE(lines[0].find(std::string("store set ") + key + (s.on ? " true" : " false")),
                  std::string::npos);
        EXPECT_NE(lines[1].find("store flush"), std::string::npos);
        EXPECT_FLOAT_EQ(s.music ? audio.backgroundMusicVolume() : audio.effectsVolume(), s.volume);
    }
}

TEST(GameAppLifetime, DestructionEndsTheAudioPlayer) {
    auto player = std::make_unique<eng::NullAudioPlayer>();
    // Taken before ownership moves into install, because the player is still inspected after the
    // application is gone.
    eng::NullAudioPlayer* audio = player.get();
    eng::AudioPlayer::install(std::move(player));
    {
        // The application is only built and destroyed, never launched, so the stop seen below can
        // come only from its destructor.
        GameApp app{GameScenes{}};
        // Both sounds loop, so neither can end by itself before the checks.
        audio->playBackgroundMusic("MakoverBgSound.mp3", true);
        audio->playEffect("sound_30.mp3", true);
        ASSERT_TRUE(audio->isBackgroundMusicPlaying());
    }
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->playingEffects().empty());
    // Comes last, as the raw pointer must not be used once the player is uninstalled.
    eng::AudioPlayer::install(nullptr);
}

} // namespace
