// The face spa, the bath, the hair spa, the back spa, the manicure, the shopping and the whole row of levels
// through the headless program. The levels' players play a level (or the row) in process, from the title
// to the next level, with real touches; every touch it gives is written out as a script, and the
// program, run on that script with --trace, must go the same way: the same trace, line for line, up to the
// same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>

#include "makeover/ShoppingView.h"
#include "tests/app/ProgramRun.h"
#include "tests/app/ScriptedRun.h"
#include "tests/shell/GameTestKit.h"
#include "tests/support/LevelPlayers.h"

namespace {

namespace fs = std::filesystem;

struct PlayedRun {
    std::vector<std::string> script;
    std::vector<std::string> trace;
    double end = 0;
};

// The bot's run, as the script of its touches and the trace it gave.
PlayedRun recorded(testsupport::GameHarness& h) {
    return {h.script(), h.traceLines(), h.now()};
}

bool has(const std::vector<std::string>& lines, const std::regex& pattern) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return std::regex_search(l, pattern); });
}

// The played run's script, headed by what played it.
std::string writeScript(const scriptedtest::ScriptFolder& folder, const PlayedRun& played,
                        const std::string& name) {
    return folder.write(name, played.script, name + " played by the test bot.");
}

// Runs the program on the script of `played` and checks that its trace is
// the bot's, line for line, and holds each of `expected`.
void replayMatches(const PlayedRun& played, const std::string& name,
                   const std::vector<std::string>& expected) {
    ASSERT_GT(played.script.size(), 100u);

    programtest::Result r;
    {
        const scriptedtest::ScriptFolder folder;
        r = programtest::runProgram(VESTRIMO_PROGRAM,
                                    {"--headless", "--trace", "--script", writeScript(folder, played, name),
                                     "--seconds", scriptedtest::timeText(played.end)});
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::vector<std::string> traced = scriptedtest::printedBy(r).trace;
    scriptedtest::expectSameTrace(traced, played.trace);

    // And that way is the level played to its end and left for the next.
    for (const std::string& pattern : expected)
        EXPECT_TRUE(has(traced, std::regex(pattern))) << pattern;
}

// A level played from the title by its player and left for the next, and
// what its trace must hold.
struct LevelCase {
    const char* name;
    int level;
    std::vector<std::string> expected;
};

class ScriptedLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(ScriptedLevel, TheProgramReplaysItFrameForFrame) {
    const LevelCase& c = GetParam();
    PlayedRun played;
    {
        gametest::Game game;
        ASSERT_TRUE(testsupport::playLevelFromTitle(*game, c.level));
        played = recorded(*game);
    }
    replayMatches(played, c.name, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ScriptedLevel,
    testing::Values(
        LevelCase{"face_spa",
                  3,
                  {R"(^\S+ scene SpaView$)", R"(^\S+ store set IsViewDone_3 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene PadicureFrentView$)"}},
        LevelCase{"bath",
                  1,
                  {R"(^\S+ scene BathSpaView$)", R"(^\S+ effect play pouring_juice\.mp3 loop=1 )",
                   R"(^\S+ effect play IceCubeFall\.mp3 )", R"(^\S+ effect play cream\.mp3 )",
                   R"(^\S+ store set IsViewDone_1 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene HairSpaView$)"}},
        LevelCase{"hair_spa",
                  2,
                  {R"(^\S+ scene HairSpaView$)", R"(^\S+ effect play put in dust bin\.mp3 )",
                   R"(^\S+ effect play pouring_juice\.mp3 loop=1 )", R"(^\S+ effect play drop1\.mp3 )",
                   R"(^\S+ effect play Shower\.mp3 loop=1 )", R"(^\S+ effect play germ 2\.mp3 )",
                   R"(^\S+ effect play comb\.mp3 )", R"(^\S+ effect play Dryer\.mp3 loop=1 )",
                   R"(^\S+ effect play spa_spray\.mp3 )", R"(^\S+ store set IsViewDone_2 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene SpaView$)"}},
        LevelCase{"back_spa",
                  7,
                  {R"(^\S+ scene BackSpaView$)", R"(^\S+ effect play Shower\.mp3 loop=1 )",
                   R"(^\S+ effect play clock timer\.mp3 loop=1 )", R"(^\S+ effect play screwdriver\.mp3 )",
                   R"(^\S+ effect play drop1\.mp3 )", R"(^\S+ store set IsViewDone_7 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene MakeupView$)"}},
        LevelCase{"manicure",
                  5,
                  {R"(^\S+ scene ManicureView$)", R"(^\S+ effect play spa_spray\.mp3 loop=1 )",
                   R"(^\S+ effect play Shower\.mp3 loop=1 )", R"(^\S+ effect play clock timer\.mp3 loop=1 )",
                   R"(^\S+ effect play ZipCloseSound\.mp3 )", R"(^\S+ effect play PlukerSound\.mp3 )",
                   R"(^\S+ store set IsViewDone_5 true$)",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene NailVIew$)"}},
        LevelCase{"shopping",
                  9,
                  {R"(^\S+ scene ShoppingView$)", R"(^\S+ effect play Sparkle68\.mp3 )",
                   R"(^\S+ effect play Kids Cheering Sound Effect\.mp3 )",
                   R"(^\S+ effect play pop up Window close\.mp3 )", R"(^\S+ effect play Tap\.mp3 )",
                   R"(^\S+ store set IsViewDone_9 true$)", R"(^\S+ scene LodingScreen$)",
                   R"(^\S+ scene DressupView$)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every level in a row, from the title round to level 1 again: one script of
// about 22,000 touches over about 14 minutes of the game's time.
TEST(ScriptedPlay, TheProgramReplaysTheWholeRowPlayedByTheLevelsPlayersFrameForFrame) {
    PlayedRun played;
    {
        gametest::Game game;
        ASSERT_TRUE(testsupport::playRowFromTitle(*game));
        played = recorded(*game);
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

// The shopping list a dump shows: the ids of the list's thumbs, in list
// order (the ticks over them are thumb 0).
std::vector<int> shoppingListInDump(const std::vector<std::string>& lines) {
    static const std::regex thumb(R"(^ *Sprite name=ShoppingPenalThumb_([1-9][0-9]*)\.png )");
    std::vector<int> ids;
    std::smatch m;
    for (const std::string& line : lines)
        if (std::regex_search(line, m, thumb)) ids.push_back(std::stoi(m[1]));
    return ids;
}

// Into the shopping from the title, in process and then by the program on the
// script of those touches, for launch times of its own: the same arguments
// give the same list every time, the one the game drew in process, and
// another calendar second at launch gives another list.
TEST(ScriptedPlay, TheSameArgumentsDrawTheSameShoppingListAndAnotherLaunchTimeAnother) {
    const int64_t fixed = eng::FixedCalendarClock::kDefaultLaunchTime;
    struct Launch {
        std::optional<int64_t> given; // --launch-time, or none
    };
    const Launch launches[] = {{std::nullopt}, {fixed + 1}, {1234567890}};
    std::vector<std::vector<int>> lists;
    for (const Launch& launch : launches) {
        const int64_t at = launch.given.value_or(fixed);
        SCOPED_TRACE("launched at " + std::to_string(at));
        PlayedRun played;
        std::vector<int> inProcess;
        {
            gametest::LaunchOptions options;
            options.launchTime = at;
            gametest::Game game(options);
            ASSERT_TRUE(testsupport::openLevelFromTitle(*game, 9, "ShoppingView"));
            game->advance(1);
            auto* view = gametest::runningLayer<ShoppingView>(*game);
            ASSERT_NE(view, nullptr);
            inProcess.assign(view->shuffled().begin(), view->shuffled().begin() + ShoppingView::kListLength);
            played = recorded(*game);
        }
        const scriptedtest::ScriptFolder folder;
        const std::string end = scriptedtest::timeText(played.end);
        std::vector<std::string> args = {
            "--headless", "--script", writeScript(folder, played, "shopping_list"), "--seconds", end,
            "--dump-at",  end};
        if (launch.given) {
            args.push_back("--launch-time");
            args.push_back(std::to_string(*launch.given));
        }
        for (int run = 0; run < 2; ++run) {
            programtest::Result r = programtest::runProgram(VESTRIMO_PROGRAM, args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(shoppingListInDump(r.lines()), inProcess) << "run " << run + 1;
        }
        lists.push_back(inProcess);
    }
    for (size_t i = 0; i < lists.size(); ++i)
        for (size_t j = i + 1; j < lists.size(); ++j)
            EXPECT_NE(lists[i], lists[j]) << "launches " << i << " and " << j;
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
    const std::vector<std::string> traced = scriptedtest::printedBy(r).trace;
    ASSERT_GE(traced.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(traced[i], recorded[i]) << "trace line " << i + 1 << " differs from the recording";
}

INSTANTIATE_TEST_SUITE_P(Frames, RecordedFaceSpa,
                         testing::Values(RecordedRun{"portrait", "640x1136", 107},
                                         RecordedRun{"landscape", "1136x640", 107}),
                         [](const testing::TestParamInfo<RecordedRun>& info) { return info.param.name; });

} // namespace
