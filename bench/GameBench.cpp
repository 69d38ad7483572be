// The game on the headless engine: the face spa's finger-move frame, the face
// spa played by the program from the script of a played run, and the whole
// row of levels played by the program from the script of the bots' run.
//
// Goals: a face-spa move frame under 10 microseconds; a level replayed from
// its script at least 3,000 times faster than real time (the `x_real_time`
// counter: simulated seconds per second of the replay); the row's script
// replayed in linear time (`s_per_line` the same for a part of the row and
// for all of it).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/runner/Headless.h"
#include "engine/scene/Sprite.h"
#include "makeover/ShoppingView.h"
#include "navigation/SettingPanel.h"
#include "tests/navigation/PanelTestKit.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/SpaPlayer.h"
#include "tests/support/LevelPlayers.h"

namespace {

namespace fs = std::filesystem;

// The face spa played by the test bot from the title to a second of the next
// level, as the script of its touches.
struct Recording {
    std::vector<std::string> script;
    double end = 0;
};

const Recording& faceSpaRecording() {
    static const Recording recording = [] {
        Recording r;
        gametest::Game game;
        testsupport::GameHarness& h = *game;
        if (!testsupport::playLevelFromTitle(h, 3)) return r;
        r.script = h.script();
        r.end = h.now();
        return r;
    }();
    return recording;
}

// The whole row played by the levels' test players from the title: into
// level 1 with real touches, then each level played to its end and left with
// a press on its next button, on to level 1 again. After level k the script
// had `lines[k - 1]` lines, at `times[k - 1]` seconds (a second into the
// next level).
struct RowRecording {
    std::vector<std::string> script;
    std::vector<size_t> lines;
    std::vector<double> times;
};

const RowRecording& rowRecording() {
    static const RowRecording recording = [] {
        RowRecording r;
        gametest::Game game;
        testsupport::GameHarness& h = *game;
        const bool played = testsupport::playRowFromTitle(h, [&](int) {
            r.lines.push_back(h.script().size());
            r.times.push_back(h.now());
        });
        if (!played) return RowRecording{};
        r.script = h.script();
        return r;
    }();
    return recording;
}

// Each replay is a launch of the program of its own, as the one the bots'
// run was recorded in.
std::unique_ptr<eng::Application> makeGame() {
    resetGameGlobals();
    ShoppingView::restartListShuffle();
    eng::JavaBridge::install(gametest::makeJavaSide(std::make_shared<gametest::Answers>()));
    return std::make_unique<GameApp>(theGameScenes());
}

// One frame delivering a move of the finger that holds the face spa's first
// tool, back and forth over the face.
void BM_FaceSpaMoveFrame(benchmark::State& state) {
    gametest::Game game;
    testsupport::GameHarness& h = *game;
    SpaView* view = spatest::openFaceSpaFromTitle(h);
    if (!view) {
        state.SkipWithError("the face spa did not open");
        return;
    }
    spatest::SpaPlayer player(h, view);
    if (player.pickArmed() == 0) {
        state.SkipWithError("no tool could be picked up");
        return;
    }
    eng::Runner& runner = h.runner();
    eng::Vec2 at = testsupport::GameHarness::worldCenter(view->treatmentFrame().tray.tool(view->heldTool()));
    long step = 0;
    for (auto _ : state) {
        at.x += (step++ / 20) % 2 == 0 ? 2.0f : -2.0f;
        runner.queueMove(at);
        runner.advanceFrames(1);
    }
    if (view->heldTool() == 0) state.SkipWithError("the tool was dropped");
}
BENCHMARK(BM_FaceSpaMoveFrame)->Unit(benchmark::kMicrosecond);

// The same level's frame while the tool is held still.
void BM_FaceSpaIdleFrame(benchmark::State& state) {
    gametest::Game game;
    testsupport::GameHarness& h = *game;
    SpaView* view = spatest::openFaceSpaFromTitle(h);
    if (!view) {
        state.SkipWithError("the face spa did not open");
        return;
    }
    spatest::SpaPlayer player(h, view);
    if (player.pickArmed() == 0) {
        state.SkipWithError("no tool could be picked up");
        return;
    }
    for (auto _ : state)
        h.runner().advanceFrames(1);
}
BENCHMARK(BM_FaceSpaIdleFrame)->Unit(benchmark::kMicrosecond);

// The headless program, traced, on the script of the played face spa: from
// the title through the level to the next one.
void BM_FaceSpaScriptReplay(benchmark::State& state) {
    const Recording& recording = faceSpaRecording();
    if (recording.script.empty()) {
        state.SkipWithError("the bot could not play the face spa");
        return;
    }
    const fs::path file =
        fs::temp_directory_path() / ("vestrimo-bench-face-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file);
        for (const std::string& line : recording.script)
            out << line << '\n';
    }
    eng::ProgramOptions options;
    options.headless = true;
    options.trace = true;
    options.script = file.string();
    options.seconds = recording.end;
    std::istringstream in;
    size_t lines = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        int code = eng::runHeadless(options, eng::gameAssetsDir(), makeGame, in, out, err);
        std::string trace = out.str();
        if (code != 0 || trace.find(" scene PadicureFrentView\n") == std::string::npos) {
            state.SkipWithError(("the replay did not reach the next level: " + err.str()).c_str());
            break;
        }
        lines = static_cast<size_t>(std::count(trace.begin(), trace.end(), '\n'));
    }
    std::error_code ec;
    fs::remove(file, ec);
    state.counters["script_lines"] = static_cast<double>(recording.script.size());
    state.counters["trace_lines"] = static_cast<double>(lines);
    state.counters["sim_seconds"] = recording.end;
    state.counters["x_real_time"] =
        benchmark::Counter(recording.end, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FaceSpaScriptReplay)->Unit(benchmark::kMillisecond);

// The headless program, traced, on the first `levels` levels of the row's
// script: from the title to a second into the level after the last.
void BM_RowScriptReplay(benchmark::State& state) {
    const RowRecording& recording = rowRecording();
    if (recording.script.empty()) {
        state.SkipWithError("the bots could not play the row");
        return;
    }
    const auto levels = static_cast<size_t>(state.range(0));
    const size_t lines = recording.lines[levels - 1];
    const double end = recording.times[levels - 1];
    const fs::path file =
        fs::temp_directory_path() / ("vestrimo-bench-row-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file);
        for (size_t i = 0; i < lines; ++i)
            out << recording.script[i] << '\n';
    }
    eng::ProgramOptions options;
    options.headless = true;
    options.trace = true;
    options.script = file.string();
    options.seconds = end;
    const std::string next = std::string(" scene ") +
                             paneltest::levelSceneName(levels == 11 ? 1 : static_cast<int>(levels) + 1) +
                             "\n";
    std::istringstream in;
    for (auto _ : state) {
        std::ostringstream out, err;
        int code = eng::runHeadless(options, eng::gameAssetsDir(), makeGame, in, out, err);
        const std::string trace = out.str();
        // The level after the last one played has come (for the whole row,
        // level 1 a second time).
        size_t reached = 0;
        for (size_t at = trace.find(next); at != std::string::npos; at = trace.find(next, at + 1))
            ++reached;
        if (code != 0 || reached < (levels == 11 ? 2u : 1u)) {
            state.SkipWithError(("the replay did not reach the level after the last: " + err.str()).c_str());
            break;
        }
    }
    std::error_code ec;
    fs::remove(file, ec);
    state.counters["script_lines"] = static_cast<double>(lines);
    state.counters["sim_seconds"] = end;
    state.counters["x_real_time"] = benchmark::Counter(end, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s_per_line"] =
        benchmark::Counter(static_cast<double>(lines),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RowScriptReplay)->Arg(3)->Arg(6)->Arg(11)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
