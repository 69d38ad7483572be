/*
 * Checks an audio player through its public calls: which effect ids it hands out, what it counts
 * as playing, how it limits parameters and volumes, and which trace lines it writes. The fixture
 * gives each test a fresh null player and collects trace events as pairs, so a test clears the
 * list, takes one step and compares exactly what that step wrote. The last two tests work without
 * the fixture. One swaps the process-wide player, and the other derives a recording device from
 * the shared base class to see when the device hooks run and what state they find.
 */
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/null/NullAudioPlayer.h"
#include "engine/base/Trace.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using eng::AudioPlayer;
using eng::AudioPlayerBase;
using eng::NullAudioPlayer;
using eng::Trace;
using eng::TraceEvent;

using Line = std::pair<std::string, std::string>; // kind, details

// gtest builds a new fixture object for each test, so ids start from 1 again and no volume or
// track carries over from the test before.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink is global and captures this, so it writes straight into the lines of the
        // fixture that is running now.
        Trace::setSink([this](const TraceEvent& e) { lines.emplace_back(e.kind, e.details); });
    }
    // Must run before the fixture dies: lines is declared after player and is destroyed first, so
    // a sink left in place would write through a dangling this.
    void TearDown() override { Trace::setSink({}); }

    NullAudioPlayer player;
    std::vector<Line> lines;
};

// --- effect ids ---------------------------------------------------------------

TEST_F(AudioTest, EffectIdsAreNeverZeroAndDistinct) {
    std::set<unsigned> seen;
    // Odd rounds stop their effect at once and even rounds leave it playing, so the ids must stay
    // distinct both against effects in use and against ones already stopped.
    for (int i = 0; i < 500; ++i) {
        const unsigned id = player.playEffect("tap.mp3");
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(seen.insert(id).second) << "id " << id << " handed out twice";
        if (i % 2) player.stopEffect(id); // stopped ids must not come back either
    }
    // Clears the table completely, half of it for the second time. The next id must still be a new
    // one, which shows that the counter moves on and does not fall back to the lowest free id.
    for (unsigned id : seen) {
        player.stopEffect(id);
        player.finishEffect(id);
    }
    EXPECT_FALSE(seen.contains(player.playEffect("tap.mp3")));
}

TEST_F(AudioTest, StopEffectRemovesOnlyThatEffect) {
    const unsigned a = player.playEffect("shower.mp3", true);
    const unsigned b = player.playEffect("spray.mp3");
    const unsigned c = player.playEffect("clock.mp3", true);
    // Drops the three play lines, so the comparison below sees the stop alone.
    lines.clear();

    player.stopEffect(b);

    EXPECT_EQ(player.playingEffects().size(), 2u);
    EXPECT_TRUE(player.playingEffects().contains(a));
    EXPECT_FALSE(player.playingEffects().contains(b));
    EXPECT_TRUE(player.playingEffects().contains(c));
    EXPECT_EQ(lines, (std::vector<Line>{{"effect", "stop id=" + std::to_string(b)}}));
}

TEST_F(AudioTest, StoppingAnUnknownIdIsANoOpWithoutTrace) {
    const unsigned kept = player.playEffect("shower.mp3", true);
    const unsigned stopped = player.playEffect("tap.mp3");
    const unsigned finished = player.playEffect("pop.mp3");
    player.stopEffect(stopped);
    player.finishEffect(finished);
    lines.clear();

    // Covers the ways an id can be unknown: zero, stopped earlier, finished earlier, not handed
    // out yet, and the largest value. One looping effect stays in the table to show that none of
    // them removes a neighbour.
    for (unsigned id : {0u, stopped, finished, kept + 1000, UINT_MAX}) {
        SCOPED_TRACE(id);
        player.stopEffect(id);
        EXPECT_TRUE(lines.empty());
        // An ASSERT, since after a wrong removal the remaining ids would only repeat the same
        // failure.
        ASSERT_EQ(player.playingEffects().size(), 1u);
        EXPECT_TRUE(player.playingEffects().contains(kept));
    }
}

// Handing out an id means stepping the counter until it meets a value that is neither 0 nor in the
// table. The looping effect holds 1 for the whole test, so the wrap has something to step over.
TEST_F(AudioTest, IdsWrapPastUintMaxSkippingZeroAndIdsInUse) {
    const unsigned one = player.playEffect("long loop.mp3", true);
    ASSERT_EQ(one, 1u);
    const unsigned two = player.playEffect("x.mp3");
    ASSERT_EQ(two, 2u); // the counter just counts up
    player.stopEffect(two);

    // Moves the counter next to the top, so the wrap is reached in two plays and not after four
    // billion.
    player.setNextEffectId(UINT_MAX - 1);
    EXPECT_EQ(player.playEffect("a.mp3"), UINT_MAX - 1);
    EXPECT_EQ(player.playEffect("b.mp3"), UINT_MAX);
    // 0 is never an id, 1 is still playing, 2 has been stopped and is free.
    EXPECT_EQ(player.playEffect("c.mp3"), 2u);
    // Both ids near the top are still playing when the counter comes round.
    player.setNextEffectId(UINT_MAX - 1);
    // The counter tries UINT_MAX - 1 and UINT_MAX (a and b), 0 (not an id), 1 (the long loop) and
    // 2 (c), and settles on 3. That leaves five effects playing: 1, 2, 3 and the two at the top.
    EXPECT_EQ(player.playEffect("d.mp3"), 3u);
    EXPECT_EQ(player.playingEffects().size(), 5u);
}

TEST_F(AudioTest, EffectTableKeepsFileLoopPitchPanGain) {
    const unsigned id = player.playEffect("Kids Cheering Sound Effect.mp3", true, 1.5f, -0.25f, 0.75f);
    const auto& e = player.playingEffects().at(id);
    EXPECT_EQ(e.file, "Kids Cheering Sound Effect.mp3");
    EXPECT_TRUE(e.loop);
    EXPECT_FLOAT_EQ(e.pitch, 1.5f);
    EXPECT_FLOAT_EQ(e.pan, -0.25f);
    EXPECT_FLOAT_EQ(e.gain, 0.75f);

    // Played with the file name alone, so this pins the default arguments: no loop, pitch 1, pan
    // in the centre, full gain.
    const auto& d = player.playingEffects().at(player.playEffect("sound_30.mp3"));
    EXPECT_FALSE(d.loop);
    EXPECT_FLOAT_EQ(d.pitch, 1);
    EXPECT_FLOAT_EQ(d.pan, 0);
    EXPECT_FLOAT_EQ(d.gain, 1);
}

// The values are corrected on the way into the table, so whoever reads an entry gets usable
// numbers. Pan is clamped to -1..1 and gain to 0..1, with NaN turning into 0 for both. Pitch is
// not clamped: zero, negative, infinite and NaN pitches are replaced by the normal pitch 1.
TEST_F(AudioTest, OutOfRangeEffectParametersAreMadeSane) {
    struct Case {
        float pitch, pan, gain;
        float wantPitch, wantPan, wantGain;
    };
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Each row holds the pitch, pan and gain passed in, then the three expected back. In the
    // second row pitch 0 becomes 1, pan -3 becomes -1 and gain 2 becomes 1. The first row is
    // already in range and must come through unchanged, including pan and gain exactly on their
    // limits.
    const Case cases[] = {
        {0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f},   {0.0f, -3.0f, 2.0f, 1.0f, -1.0f, 1.0f},
        {-2.0f, 3.0f, -1.0f, 1.0f, 1.0f, 0.0f}, {nan, nan, nan, 1.0f, 0.0f, 0.0f},
        {inf, -inf, inf, 1.0f, -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.pan << " " << c.gain);
        const auto& e = player.playingEffects().at(player.playEffect("f.mp3", false, c.pitch, c.pan, c.gain));
        EXPECT_FLOAT_EQ(e.pitch, c.wantPitch);
        EXPECT_FLOAT_EQ(e.pan, c.wantPan);
        EXPECT_FLOAT_EQ(e.gain, c.wantGain);
    }
}

// --- stop all, music, end -------------------------------------------------------

TEST_F(AudioTest, StopAllEffectsLeavesMusicAlone) {
    player.playBackgroundMusic("MakoverBgSound.mp3");
    player.setBackgroundMusicVolume(0.5f);
    const unsigned a = player.playEffect("shower.mp3", true);
    player.playEffect("tap.mp3");
    lines.clear();

    player.stopAllEffects();

    EXPECT_TRUE(player.playingEffects().empty());
    EXPECT_TRUE(player.isBackgroundMusicPlaying());
    EXPECT_EQ(player.backgroundMusicFile(), "MakoverBgSound.mp3");
    EXPECT_FLOAT_EQ(player.backgroundMusicVolume(), 0.5f);
    // A single line stands for the whole sweep, with no stop line per effect, even though two were
    // playing.
    EXPECT_EQ(lines, (std::vector<Line>{{"effects", "stop-all"}}));
    lines.clear();
    player.stopEffect(a); // gone with the others
    EXPECT_TRUE(lines.empty());
}

TEST_F(AudioTest, MusicPlayReplaceStopAndRunOut) {
    EXPECT_FALSE(player.isBackgroundMusicPlaying());
    player.playBackgroundMusic("MakoverBgSound.mp3");
    EXPECT_TRUE(player.isBackgroundMusicPlaying());
    // Music loops unless told otherwise, the opposite of effects, which play once by default.
    EXPECT_TRUE(player.backgroundMusicLoops());

    // Starting a track while another plays replaces it, with no stop needed in between.
    player.playBackgroundMusic("other track.mp3", false);
    EXPECT_TRUE(player.isBackgroundMusicPlaying());
    EXPECT_EQ(player.backgroundMusicFile(), "other track.mp3");
    EXPECT_FALSE(player.backgroundMusicLoops());

    // Stands for a track reaching its end by itself, after which the player must report silence
    // without a stop call.
    player.finishMusic();
    EXPECT_FALSE(player.isBackgroundMusicPlaying());

    player.playBackgroundMusic("MakoverBgSound.mp3");
    const unsigned fx = player.playEffect("tap.mp3");
    player.stopBackgroundMusic();
    EXPECT_FALSE(player.isBackgroundMusicPlaying());
    EXPECT_TRUE(player.playingEffects().contains(fx)) << "stopping the music stops no effect";
}

TEST_F(AudioTest, EndStopsEverythingAndKeepsVolumes) {
    player.setBackgroundMusicVolume(0.1f);
    player.setEffectsVolume(0.5f);
    player.playBackgroundMusic("MakoverBgSound.mp3");
    const unsigned a = player.playEffect("shower.mp3", true);
    player.playEffect("clock.mp3", true);
    // Pausing first lets the test show that end() also clears the paused state, so a later play
    // does not start in a paused player.
    player.pauseAll();
    lines.clear();

    player.end();

    EXPECT_FALSE(player.isBackgroundMusicPlaying());
    EXPECT_TRUE(player.playingEffects().empty());
    EXPECT_FALSE(player.isPaused());
    EXPECT_FLOAT_EQ(player.backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(player.effectsVolume(), 0.5f);
    // end() writes one line of its own and no separate stop lines for the track or the two
    // effects.
    EXPECT_EQ(lines, (std::vector<Line>{{"audio", "end"}}));

    // Still usable afterwards, and ids go on counting.
    const unsigned b = player.playEffect("tap.mp3");
    // The two effects before end() took a and a + 1, so anything above that shows the counter was
    // not reset. An old id held by a caller can't then name a new effect.
    EXPECT_GT(b, a + 1);
}

// --- volumes ---------------------------------------------------------------------

TEST_F(AudioTest, VolumesAreClampedAndTracedAsClamped) {
    struct Case {
        float in;
        float want;
        const char* shown;
    };
    // Each row gives the value set, the value stored and the text traced. NaN counts as 0, so a
    // broken value silences and does not blast. In the last row 0.333 is kept in full while the
    // trace shows 0.33, so rounding affects the text only.
    const Case cases[] = {
        {-0.5f, 0.0f, "0"},    {0.0f, 0.0f, "0"},        {0.1f, 0.1f, "0.1"},        {0.5f, 0.5f, "0.5"},
        {1.0f, 1.0f, "1"},     {1.5f, 1.0f, "1"},        {std::nanf(""), 0.0f, "0"}, {-INFINITY, 0.0f, "0"},
        {INFINITY, 1.0f, "1"}, {0.333f, 0.333f, "0.33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        lines.clear();
        player.setBackgroundMusicVolume(c.in);
        player.setEffectsVolume(c.in);
        EXPECT_FLOAT_EQ(player.backgroundMusicVolume(), c.want);
        EXPECT_FLOAT_EQ(player.effectsVolume(), c.want);
        // Kind "effects" is for things done to all effects together, as opposed to "effect" for a
        // single one.
        EXPECT_EQ(lines, (std::vector<Line>{{"music", std::string("volume ") + c.shown},
                                            {"effects", std::string("volume ") + c.shown}}));
    }
}

// What is heard is the effect's own gain times the effects volume, worked out on request. With
// gain 0.5 and volume 0.5 that is 0.25, and raising the volume to 1 brings back 0.5. Had the
// volume been multiplied into the stored gain, passing through 0 would have lost it for good.
TEST_F(AudioTest, EffectsVolumeAppliesToEffectsAlreadyPlaying) {
    const unsigned full = player.playEffect("shower.mp3", true);
    const unsigned quiet = player.playEffect("spray.mp3", false, 1, 0, 0.5f);
    EXPECT_FLOAT_EQ(player.effectiveGain(full), 1.0f);
    EXPECT_FLOAT_EQ(player.effectiveGain(quiet), 0.5f);

    player.setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(player.effectiveGain(full), 0.5f);
    EXPECT_FLOAT_EQ(player.effectiveGain(quiet), 0.25f);

    player.setEffectsVolume(0);
    EXPECT_FLOAT_EQ(player.effectiveGain(full), 0.0f);
    const unsigned later = player.playEffect("tap.mp3");
    EXPECT_FLOAT_EQ(player.effectiveGain(later), 0.0f);

    player.setEffectsVolume(1);
    EXPECT_FLOAT_EQ(player.effectiveGain(quiet), 0.5f);
    EXPECT_FLOAT_EQ(player.playingEffects().at(quiet).gain, 0.5f) << "the effect's own gain is kept";
    // The music volume is a separate control.
    player.setBackgroundMusicVolume(0.1f);
    EXPECT_FLOAT_EQ(player.effectiveGain(full), 1.0f);
    // An id that is not in the table has gain 0, so asking about a finished effect is allowed.
    EXPECT_FLOAT_EQ(player.effectiveGain(12345), 0.0f);
}

// --- trace -----------------------------------------------------------------------

TEST_F(AudioTest, TraceLines) {
    player.playBackgroundMusic("MakoverBgSound.mp3");
    player.playBackgroundMusic("once.mp3", false);
    player.setBackgroundMusicVolume(0.25f);
    const unsigned a = player.playEffect("Kids Cheering Sound Effect.mp3");
    const unsigned b = player.playEffect("pop up Window open.mp3", true, 2, 1, 0.5f);
    player.stopEffect(a);
    player.setEffectsVolume(0.75f);
    player.stopAllEffects();
    player.stopBackgroundMusic();
    // Pausing and resuming write nothing, so the expected list goes from the music stop straight
    // to the end line.
    player.pauseAll();
    player.resumeAll();
    player.end();

    const std::string ia = std::to_string(a), ib = std::to_string(b);
    const std::vector<Line> want = {
        {"music", "play MakoverBgSound.mp3 loop=1"},
        {"music", "play once.mp3 loop=0"},
        {"music", "volume 0.25"},
        {"effect", "play Kids Cheering Sound Effect.mp3 loop=0 id=" + ia},
        {"effect", "play pop up Window open.mp3 loop=1 id=" + ib},
        {"effect", "stop id=" + ia},
        {"effects", "volume 0.75"},
        {"effects", "stop-all"},
        {"music", "stop"},
        {"audio", "end"},
    };
    EXPECT_EQ(lines, want);
}

// --- the installed player -----------------------------------------------------------

TEST(AudioInstance, DefaultsToANullPlayerAndCanBeReplaced) {
    EXPECT_NE(dynamic_cast<NullAudioPlayer*>(&AudioPlayer::instance()), nullptr);
    AudioPlayer::instance().playEffect("tap.mp3");
    EXPECT_EQ(&AudioPlayer::instance(), &AudioPlayer::instance());

    auto mine = std::make_unique<NullAudioPlayer>();
    // Ownership moves to install() below, so raw is for looking only and is not used after the
    // next install.
    NullAudioPlayer* raw = mine.get();
    AudioPlayer::install(std::move(mine));
    EXPECT_EQ(&AudioPlayer::instance(), raw);
    AudioPlayer::instance().playBackgroundMusic("MakoverBgSound.mp3");
    EXPECT_TRUE(raw->isBackgroundMusicPlaying());

    // Installing null does not leave the program without a player: the next instance() call yields
    // a new null player, which knows nothing of the music started above.
    AudioPlayer::install(nullptr);
    auto* fresh = dynamic_cast<NullAudioPlayer*>(&AudioPlayer::instance());
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isBackgroundMusicPlaying());
}

// --- the contract a device backend builds on ---------------------------------------

class FakeDevice : public AudioPlayerBase {
  public:
    bool failEffects = false;
    bool failMusic = false;
    std::vector<std::string> calls;
    // Starts at -1, outside the 0..1 range, so a hook that did not run can't pass for one that saw
    // a real volume.
    float lastEffectsVolumeSeen = -1;

  protected:
    bool devicePlayMusic(const std::string& file, bool) override {
        calls.push_back("music " + file);
        return !failMusic;
    }
    bool devicePlayEffect(unsigned id, const Effect& e) override {
        // The effect is already in the table, at the level it should start at.
        calls.push_back("effect " + e.file + " " + eng::formatNumber(effectiveGain(id)));
        return !failEffects;
    }
    void deviceStopEffect(unsigned id) override { calls.push_back("stop " + std::to_string(id)); }
    void deviceSetEffectsVolume(float v) override {
        // Reads the player's own volume and not v, to show that the base class stores the new
        // value before it calls the hook.
        lastEffectsVolumeSeen = effectsVolume();
        calls.push_back("fx volume " + eng::formatNumber(v));
    }
    void deviceEnd() override { calls.push_back("end"); }
};

// The base class clamps, updates its state, then calls the device, and takes an entry back if the
// device refuses it. A backend can therefore query the player from inside a hook.
TEST(AudioDeviceContract, HooksSeeUpdatedStateAndFailuresAreNotKept) {
    FakeDevice dev;
    dev.setEffectsVolume(2);
    EXPECT_FLOAT_EQ(dev.lastEffectsVolumeSeen, 1.0f);
    dev.setEffectsVolume(0.5f);
    const unsigned ok = dev.playEffect("a.mp3", false, 1, 0, 0.5f);

    dev.failEffects = true;
    // A refused effect still gets a fresh nonzero id, so callers need no special case, but it is
    // not kept in the table. The hook did run, which is why "missing.mp3 0.5" (gain 1 times volume
    // 0.5) is among the calls.
    const unsigned failed = dev.playEffect("missing.mp3");
    EXPECT_NE(failed, 0u);
    EXPECT_NE(failed, ok);
    EXPECT_FALSE(dev.playingEffects().contains(failed));
    dev.stopEffect(failed); // unknown: never reaches the device

    dev.failMusic = true;
    dev.playBackgroundMusic("missing.mp3");
    EXPECT_FALSE(dev.isBackgroundMusicPlaying());

    dev.stopEffect(ok);
    dev.end();
    // The volume set as 2 reaches the device as 1, and a.mp3 starts at 0.5 times 0.5, or 0.25.
    // There is one stop entry only, for ok.
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"fx volume 1", "fx volume 0.5", "effect a.mp3 0.25",
                                                   "effect missing.mp3 0.5", "music missing.mp3",
                                                   "stop " + std::to_string(ok), "end"}));
}

} // namespace
