// The face spa, the bath, the hair spa, the back spa, the manicure, the shopping and the whole row of levels
// through the headless program. A bot plays a level (or the levels' players the row) in process, from the
// title to the next level, with real touches; every touch it gives is written out as a script, and the
// program, run on that script with --trace, must go the same way: the same trace, line for line, up to the
// same frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"
#include "spa/BackSpaView.h"
#include "spa/BathSpaView.h"
#include "spa/HairSpaView.h"
#include "spa/SpaView.h"
#include "tests/app/ProgramRun.h"
#include "tests/footcare/ManicurePlayer.h"
#include "tests/makeover/ShoppingPlayer.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/BackSpaPlayer.h"
#include "tests/spa/BathPlayer.h"
#include "tests/spa/HairSpaPlayer.h"
#include "tests/spa/SpaPlayer.h"
#include "tests/support/LevelPlayers.h"

namespace {

namespace fs = std::filesystem;

struct PlayedRun {
    std::vector<std::string> script;
    std::vector<std::string> trace;
    double end = 0;
};

// The bot's way: into a level from the title (`playLevel` plays it to its
// end and returns its panel), then the next button once the fan is out, and
// a second of `nextScene`.
void playInProcess(PlayedRun& run, const std::function<SettingPanel*(testsupport::GameHarness&)>& playLevel,
                   const std::string& nextScene) {
    gametest::Game game;
    testsupport::GameHarness& h = *game;
    SettingPanel* panel = playLevel(h);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(h.waitUntil([&] { return panel->nextButton->isVisible(); }, 3));
    h.advance(1);
    h.tap(testsupport::GameHarness::worldCenter(panel->nextButton));
    ASSERT_TRUE(h.waitForScene(nextScene, 6));
    h.advance(1);
    run.script = h.script();
    run.trace = h.traceLines();
    run.end = h.now();
}

SettingPanel* playFaceSpa(testsupport::GameHarness& h) {
    SpaView* view = spatest::openFaceSpaFromTitle(h);
    if (!view) return nullptr;
    spatest::SpaPlayer player(h, view);
    return player.playTo(18) ? view->panel() : nullptr;
}

SettingPanel* playBath(testsupport::GameHarness& h) {
    BathSpaView* view = spatest::openBathFromTitle(h);
    if (!view) return nullptr;
    spatest::BathPlayer player(h, view);
    return player.playToEnd() ? view->panel() : nullptr;
}

SettingPanel* playHairSpa(testsupport::GameHarness& h) {
    HairSpaView* view = spatest::openHairSpaFromTitle(h);
    if (!view) return nullptr;
    spatest::HairSpaPlayer player(h, view);
    return player.playTo(HairSpaView::kLastStep) ? view->panel() : nullptr;
}

SettingPanel* playBackSpa(testsupport::GameHarness& h) {
    BackSpaView* view = spatest::openBackSpaFromTitle(h);
    if (!view) return nullptr;
    spatest::BackSpaPlayer player(h, view);
    return player.playTo(11) ? view->panel() : nullptr;
}

SettingPanel* playManicure(testsupport::GameHarness& h) {
    ManicureView* view = footcaretest::openManicureFromTitle(h);
    if (!view) return nullptr;
    footcaretest::ManicurePlayer player(h, view);
    return player.playTo(ManicureView::kLastStep) ? view->panel() : nullptr;
}

SettingPanel* playShopping(testsupport::GameHarness& h) {
    if (!spatest::openLevelFromTitle(h, 9, "ShoppingView")) return nullptr;
    auto* view = gametest::runningLayer<ShoppingView>(h);
    if (!view) return nullptr;
    makeovertest::ShoppingPlayer player(h, view);
    return player.playToEnd() ? view->levelFrame().panel() : nullptr;
}

// The program's trace lines only: whatever else the Java side prints is not
// the game's.
std::vector<std::string> traceLinesOf(const programtest::Result& r) {
    static const std::regex traceLine(R"(^[0-9]+\.[0-9]{3} )");
    std::vector<std::string> traced;
    for (const std::string& line : r.lines())
        if (std::regex_search(line, traceLine)) traced.push_back(line);
    return traced;
}

bool has(const std::vector<std::string>& lines, const std::regex& pattern) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return std::regex_search(l, pattern); });
}

// Runs the program on the script of `played` and checks that its trace is
// the bot's, line for line, and holds each of `expected`.
void replayMatches(const PlayedRun& played, const std::string& name,
                   const std::vector<std::string>& expected) {
    ASSERT_GT(played.script.size(), 100u);

    const fs::path dir = fs::path(testing::TempDir()) / ("scripted-play-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / (name + ".txt");
    {
        std::ofstream out(script);
        out << "# " << name << " played by the test bot, from the title to the next level.\n";
        for (const std::string& line : played.script)
            out << line << '\n';
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.17g", played.end);
    programtest::Result r = programtest::runProgram(
        VESTRIMO_PROGRAM, {"--headless", "--trace", "--script", script.string(), "--seconds", seconds});
    fs::remove_all(dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::vector<std::string> traced = traceLinesOf(r);
    const auto [ours, theirs] =
        std::mismatch(traced.begin(), traced.end(), played.trace.begin(), played.trace.end());
    EXPECT_TRUE(ours == traced.end() && theirs == played.trace.end())
        << "the program's trace parts at line " << (ours - traced.begin()) + 1 << ": '"
        << (ours == traced.end() ? "(end)" : *ours) << "' where the bot's run has '"
        << (theirs == played.trace.end() ? "(end)" : *theirs) << "'";

    // And that way is the level played to its end and left for the next.
    for (const std::string& pattern : expected)
        EXPECT_TRUE(has(traced, std::regex(pattern))) << pattern;
}

TEST(ScriptedPlay, TheProgramReplaysAPlayedFaceSpaFrameForFrame) {
    PlayedRun played;
    playInProcess(played, playFaceSpa, "PadicureFrentView");
    if (HasFatalFailure()) return;
    replayMatches(played, "face_spa",
                  {R"(^\S+ scene SpaView$)", R"(^\S+ store set IsViewDone_3 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene PadicureFrentView$)"});
}

TEST(ScriptedPlay, TheProgramReplaysAPlayedBathFrameForFrame) {
    PlayedRun played;
    playInProcess(played, playBath, "HairSpaView");
    if (HasFatalFailure()) return;
    replayMatches(played, "bath",
                  {R"(^\S+ scene BathSpaView$)", R"(^\S+ effect play pouring_juice\.mp3 loop=1 )",
                   R"(^\S+ effect play IceCubeFall\.mp3 )", R"(^\S+ effect play cream\.mp3 )",
                   R"(^\S+ store set IsViewDone_1 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene HairSpaView$)"});
}

TEST(ScriptedPlay, TheProgramReplaysAPlayedHairSpaFrameForFrame) {
    PlayedRun played;
    playInProcess(played, playHairSpa, "SpaView");
    if (HasFatalFailure()) return;
    replayMatches(played, "hair_spa",
                  {R"(^\S+ scene HairSpaView$)", R"(^\S+ effect play put in dust bin\.mp3 )",
                   R"(^\S+ effect play pouring_juice\.mp3 loop=1 )", R"(^\S+ effect play drop1\.mp3 )",
                   R"(^\S+ effect play Shower\.mp3 loop=1 )", R"(^\S+ effect play germ 2\.mp3 )",
                   R"(^\S+ effect play comb\.mp3 )", R"(^\S+ effect play Dryer\.mp3 loop=1 )",
                   R"(^\S+ effect play spa_spray\.mp3 )", R"(^\S+ store set IsViewDone_2 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene SpaView$)"});
}

TEST(ScriptedPlay, TheProgramReplaysAPlayedBackSpaFrameForFrame) {
    PlayedRun played;
    playInProcess(played, playBackSpa, "MakeupView");
    if (HasFatalFailure()) return;
    replayMatches(played, "back_spa",
                  {R"(^\S+ scene BackSpaView$)", R"(^\S+ effect play Shower\.mp3 loop=1 )",
                   R"(^\S+ effect play clock timer\.mp3 loop=1 )", R"(^\S+ effect play screwdriver\.mp3 )",
                   R"(^\S+ effect play drop1\.mp3 )", R"(^\S+ store set IsViewDone_7 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene MakeupView$)"});
}

TEST(ScriptedPlay, TheProgramReplaysAPlayedManicureFrameForFrame) {
    PlayedRun played;
    playInProcess(played, playManicure, "NailVIew");
    if (HasFatalFailure()) return;
    replayMatches(played, "manicure",
                  {R"(^\S+ scene ManicureView$)", R"(^\S+ effect play spa_spray\.mp3 loop=1 )",
                   R"(^\S+ effect play Shower\.mp3 loop=1 )", R"(^\S+ effect play clock timer\.mp3 loop=1 )",
                   R"(^\S+ effect play ZipCloseSound\.mp3 )", R"(^\S+ effect play PlukerSound\.mp3 )",
                   R"(^\S+ store set IsViewDone_5 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene NailVIew$)"});
}

TEST(ScriptedPlay, TheProgramReplaysAPlayedShoppingFrameForFrame) {
    PlayedRun played;
    playInProcess(played, playShopping, "DressupView");
    if (HasFatalFailure()) return;
    replayMatches(played, "shopping",
                  {R"(^\S+ scene ShoppingView$)", R"(^\S+ effect play Sparkle68\.mp3 )",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )",
                   R"(^\S+ effect play pop up Window close\.mp3 )", R"(^\S+ effect play Tap\.mp3 )",
                   R"(^\S+ store set IsViewDone_9 true$)", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene DressupView$)"});
}

// Every level in a row, from the title round to level 1 again: one script of
// about 22,000 touches over about 14 minutes of the game's time.
TEST(ScriptedPlay, TheProgramReplaysTheWholeRowPlayedByTheLevelsPlayersFrameForFrame) {
    PlayedRun played;
    {
        gametest::Game game;
        testsupport::GameHarness& h = *game;
        ASSERT_TRUE(testsupport::playRowFromTitle(h));
        played.script = h.script();
        played.trace = h.traceLines();
        played.end = h.now();
    }
    std::vector<std::string> expected = {R"(^\S+ scene DennerView$)"};
    for (int level = 1; level <= 11; ++level)
        expected.push_back(R"(^\S+ store set IsViewDone_)" + std::to_string(level) + " true$");
    replayMatches(played, "row", expected);
    // Round again: level 1 opens a second time.
    EXPECT_EQ(std::count_if(played.trace.begin(), played.trace.end(),
                            [](const std::string& l) { return l.ends_with(" scene BathSpaView"); }),
              2);
}

} // namespace

namespace {

// The face spa's recorded playthroughs: a script of touches and the trace the
// program gave for it when it was recorded. Every scene, sound, stored key
// and bridge call of the level, with its time, must come again the same,
// line for line, up to the loading scene that follows the level.
struct RecordedRun {
    const char* name;
    const char* frame;
    double seconds;
};

class RecordedFaceSpa : public testing::TestWithParam<RecordedRun> {};

std::vector<std::string> fileLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

TEST_P(RecordedFaceSpa, PlaysAsRecorded) {
    const RecordedRun& run = GetParam();
    const fs::path dir = VESTRIMO_SCRIPTS_DIR;
    const fs::path script = dir / (std::string("face_spa_") + run.name + ".txt");
    const std::vector<std::string> recorded =
        fileLines(dir / (std::string("face_spa_") + run.name + ".trace"));
    ASSERT_GT(recorded.size(), 400u);
    ASSERT_EQ(recorded.back().substr(recorded.back().find(' ')), " scene LodingScreen");

    programtest::Result r = programtest::runProgram(
        VESTRIMO_PROGRAM, {"--headless", "--trace", "--frame", run.frame, "--script", script.string(),
                           "--seconds", std::to_string(run.seconds)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> traced = traceLinesOf(r);
    ASSERT_GE(traced.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(traced[i], recorded[i]) << "trace line " << i + 1 << " differs from the recording";
}

INSTANTIATE_TEST_SUITE_P(Frames, RecordedFaceSpa,
                         testing::Values(RecordedRun{"portrait", "640x1136", 107},
                                         RecordedRun{"landscape", "1136x640", 107}),
                         [](const testing::TestParamInfo<RecordedRun>& info) { return info.param.name; });

} // namespace
