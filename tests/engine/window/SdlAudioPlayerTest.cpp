// The SDL2_mixer player on SDL's dummy sound device, which plays (silently)
// in real time: sounds run out and their ends reach the bookkeeping through
// pump() on this thread.
#include "engine/audio/sdl/SdlAudioPlayer.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/picture/Texture.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A mono 16-bit WAV of `seconds` of a quiet tone.
void writeWav(const fs::path& path, double seconds) {
    const uint32_t rate = 22050;
    // The fraction is cut off: 0.05 s gives 1102 samples, hence 2204 bytes of data.
    const uint32_t samples = static_cast<uint32_t>(rate * seconds);
    std::ofstream f(path, std::ios::binary);
    // Numbers go out in the host's byte order, which has to be little-endian for the header to be
    // valid.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The size counts what follows this field: 36 bytes of header and two bytes for each sample.
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(samples * 2);
    // A square wave of 25 samples up and 25 down, which is 22050 / 50 = 441 Hz. The cast keeps the
    // bits of -1000.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>((i % 50) < 25 ? 1000 : -1000));
}

class SdlAudioPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must be set before the player is made, since SDL picks its driver when the sound device
        // is opened.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The process id and test name keep tests that run at the same time out of each other's
        // files.
        dir = fs::temp_directory_path() / ("vestrimo-audio-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        writeWav(dir / "short.wav", 0.05);
        writeWav(dir / "long.wav", 5);
        AssetPaths::setRoots({dir.string()});
        Trace::setSink([this](const TraceEvent& e) {
            if (e.kind == "missing") missing.push_back(e.details);
        });
        // Made last, when the driver, the sound files and the trace sink are in place. A skip here
        // leaves out the test's body, but TearDown still runs.
        player = std::make_unique<SdlAudioPlayer>();
        if (!player->hasDevice()) GTEST_SKIP() << "SDL has no dummy sound device here";
    }
    void TearDown() override {
        // The player goes first, while its files and the sink still exist. The sink holds this
        // fixture, so it must be cleared before the fixture dies.
        player.reset();
        Trace::setSink({});
        AssetPaths::setRoots({});
        std::error_code ec;
        // With an error code the removal doesn't throw, so leftovers can't fail a test.
        fs::remove_all(dir, ec);
    }
    // Pumps until `done` or a few seconds pass.
    bool pumpUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (std::chrono::steady_clock::now() < end) {
            // Pump before asking, as an end that has already happened shows up only after a pump.
            // The limit of 4 s is shorter than long.wav, so waiting for that one to run out would
            // fail.
            player->pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    fs::path dir;
    std::unique_ptr<SdlAudioPlayer> player;
    std::vector<std::string> missing;
};

TEST_F(SdlAudioPlayerTest, AnEffectThatRunsOutIsReportedOnThisThread) {
    unsigned id = player->playEffect("short.wav");
    // No pump has run since the start, so the id is still listed however short the sound is.
    EXPECT_TRUE(player->playingEffects().contains(id));
    EXPECT_TRUE(pumpUntil([&] { return !player->playingEffects().contains(id); }));
}

TEST_F(SdlAudioPlayerTest, LoopingAndLongEffectsPlayUntilStopped) {
    unsigned loop = player->playEffect("short.wav", true);
    unsigned longer = player->playEffect("long.wav");
    // Four times the length of short.wav: without looping it would have ended by now, while the 5
    // s sound is still far from its end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    player->pump();
    EXPECT_TRUE(player->playingEffects().contains(loop));
    EXPECT_TRUE(player->playingEffects().contains(longer));
    player->stopEffect(loop);
    player->pump();
    EXPECT_FALSE(player->playingEffects().contains(loop));
    EXPECT_TRUE(player->playingEffects().contains(longer));
    // The stopped effect's end must not be taken for a later sound's.
    unsigned next = player->playEffect("long.wav");
    // A late end of the stopped sound would be handled here, and must not remove the new id even
    // if both used the same channel.
    player->pump();
    EXPECT_TRUE(player->playingEffects().contains(next));
}

TEST_F(SdlAudioPlayerTest, MoreEffectsThanChannelsGetMoreChannels) {
    int before = player->channelCount();
    std::vector<unsigned> ids;
    // Looping sounds can't run out and free a channel, so all of them need one at the same time
    // and the count has to grow.
    for (int i = 0; i < before + 8; ++i)
        ids.push_back(player->playEffect("long.wav", true));
    for (unsigned id : ids)
        EXPECT_TRUE(player->playingEffects().contains(id));
    EXPECT_GT(player->channelCount(), before);
    player->stopAllEffects();
    // Empty at once, without a pump.
    EXPECT_TRUE(player->playingEffects().empty());
}

TEST_F(SdlAudioPlayerTest, MissingSoundsAreSilentAndTracedOnce) {
    unsigned a = player->playEffect("nope.mp3");
    unsigned b = player->playEffect("nope.mp3");
    // A missing sound still gets a fresh, nonzero id, but is never listed as playing.
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(player->playingEffects().empty());
    player->playBackgroundMusic("no_music.mp3");
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    // One line for each name, in the order first asked for, though the effect was played twice.
    EXPECT_EQ(missing, (std::vector<std::string>{"sound nope.mp3", "sound no_music.mp3"}));
}

TEST_F(SdlAudioPlayerTest, MusicThatRunsOutStopsAndANewTrackIsNotCutShort) {
    player->playBackgroundMusic("short.wav", false);
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    EXPECT_TRUE(pumpUntil([&] { return !player->isBackgroundMusicPlaying(); }));
    player->playBackgroundMusic("long.wav", true);
    player->playBackgroundMusic("short.wav", true); // replaces the long one
    // Long enough for several rounds of the short track, and for the replaced track's end to
    // arrive; neither may mark the music as stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    player->pump();
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    player->stopBackgroundMusic();
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
}

// The mixer's volume of the one channel playing now, or -1.
int playingChannelVolume(const SdlAudioPlayer& player) {
    // A volume of -1 asks without setting. The first playing channel wins, so the answer is only
    // clear when a single sound plays. The -1 for none differs from the 0 of a muted sound.
    for (int c = 0; c < player.channelCount(); ++c)
        if (Mix_Playing(c)) return Mix_Volume(c, -1);
    return -1;
}

TEST_F(SdlAudioPlayerTest, VolumesReachTheMixerAndEffectsAlreadyPlaying) {
    player->setBackgroundMusicVolume(0.5f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    player->setEffectsVolume(1);
    // The last argument is the sound's own gain, which multiplies the effects volume: 1 * 0.5
    // gives half the maximum here, and 0.5 * 0.5 gives a quarter below.
    unsigned id = player->playEffect("long.wav", true, 1, 0, 0.5f);
    ASSERT_TRUE(player->playingEffects().contains(id));
    EXPECT_EQ(playingChannelVolume(*player), MIX_MAX_VOLUME / 2);
    // The effects volume changes a sound already playing.
    player->setEffectsVolume(0.5f);
    EXPECT_EQ(playingChannelVolume(*player), MIX_MAX_VOLUME / 4);
    player->setEffectsVolume(0);
    // 0 and not -1: the muted sound keeps its channel and goes on playing.
    EXPECT_EQ(playingChannelVolume(*player), 0);
    player->stopAllEffects();
}

TEST(SdlAudioPlayerWithoutDevice, SaysSoInOneLineOfItsOwn) {
    // A device that is nowhere: the sound library below SDL fails to open it, with its own words.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "vestrimo-no-such-device", 1);
    testing::internal::CaptureStderr();
    bool device = false;
    {
        // The inner block destroys the player before the capture ends, so anything printed on
        // closing counts too.
        SdlAudioPlayer player;
        device = player.hasDevice();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // No fixture cleans up here, so the variables are cleared before the skip can return; later
    // tests in this process would inherit them.
    unsetenv("AUDIODEV");
    unsetenv("SDL_AUDIODRIVER");
    if (device) GTEST_SKIP() << "a device opened after all";
    // Position 0 means the message starts the output. With a single newline in all, the library's
    // own complaints can't have added lines.
    EXPECT_EQ(err.rfind("vestrimo: no sound", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("playing silently\n"), std::string::npos) << err;
}

} // namespace
