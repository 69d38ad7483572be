/*
 * Replays a touch script in the built program and picks its printed output apart for assertions.
 * The script and the run length come from a harness that has already played in process, so the
 * play must be finished before the run starts. The captured output is split into trace lines,
 * compared whole with the harness's own, and dumps, which the text helpers search by node number,
 * kind or key.
 */
#include "tests/app/ScriptedRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/base/Trace.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/GameHarness.h"

namespace scriptedtest {

namespace fs = std::filesystem;
using testsupport::GameHarness;

ScriptFolder::ScriptFolder() {
    const char* keep = std::getenv("VESTRIMO_KEEP_SCRIPTS");
    keep_ = keep ? keep : "";
    // An empty variable counts as unset, so the process id then keeps concurrent test processes in
    // separate folders.
    dir_ = keep_.empty() ? fs::path(testing::TempDir()) / ("scripted-play-" + std::to_string(::getpid()))
                         : fs::path(keep_);
    fs::create_directories(dir_);
}

ScriptFolder::~ScriptFolder() {
    if (!keep_.empty()) return;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string ScriptFolder::write(const std::string& name, const Lines& lines,
                                const std::string& heading) const {
    const fs::path script = dir_ / (name + ".txt");
    std::ofstream out(script);
    if (!heading.empty()) out << "# " << heading << '\n';
    for (const std::string& line : lines)
        out << line << '\n';
    return script.string();
}

std::string timeText(double seconds) {
    char text[32];
    // Seventeen significant digits bring any double back unchanged; 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", seconds);
    return text;
}

Printed printedBy(const programtest::Result& result) {
    static const std::regex traceLine(R"(^[0-9]+\.[0-9]{3} )");
    Printed printed;
    // A dump begins with its root, the scene, and goes on indented; anything
    // else that is not a trace line is the Java side's own output.
    for (const std::string& line : result.lines()) {
        // A scene line opens a new dump, and later indented lines join the latest one. Indented
        // lines before the first scene have no dump to join and are dropped.
        if (line.rfind("Scene ", 0) == 0)
            printed.dumps.push_back({line});
        else if (std::regex_search(line, traceLine))
            printed.trace.push_back(line);
        else if (!printed.dumps.empty() && line.rfind("  ", 0) == 0)
            printed.dumps.back().push_back(line);
    }
    return printed;
}

std::string dumpNow(const GameHarness& game) {
    return timeText(game.now()) + " dump";
}

Printed runScript(const GameHarness& game, const Lines& dumps, const std::string& name) {
    Lines lines = game.script();
    lines.insert(lines.end(), dumps.begin(), dumps.end());
    // Must outlive the run, since its destructor may delete the script the program reads.
    const ScriptFolder folder;
    const programtest::Result r = programtest::runProgram(
        VESTRIMO_PROGRAM,
        {"--headless", "--trace", "--script", folder.write(name, lines), "--seconds", timeText(game.now())});
    // Not fatal, so whatever was printed before a failure is still returned.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return printedBy(r);
}

std::string nodeLine(const Lines& dump, uint64_t id) {
    // The spaces on both sides keep id 1 from matching id=12.
    const std::string key = " id=" + std::to_string(id) + " ";
    for (const std::string& line : dump)
        if (line.find(key) != std::string::npos) return line.substr(line.find_first_not_of(' '));
    ADD_FAILURE() << "no node " << id << " in the dump";
    return {};
}

Lines kindLines(const Lines& dump, const std::string& kind) {
    Lines lines;
    for (const std::string& line : dump) {
        const std::string node = line.substr(line.find_first_not_of(' '));
        if (node.rfind(kind + " ", 0) == 0) lines.push_back(node);
    }
    return lines;
}

std::string field(const std::string& line, const std::string& key) {
    const std::string at = " " + key + "=";
    const size_t start = line.find(at);
    // The placeholder makes a comparison fail with the missing key in its message.
    if (start == std::string::npos) return "(no " + key + ")";
    const size_t from = start + at.size();
    // A value ends at the next space. For the last field find gives npos, and substr cuts the huge
    // count at the end of the line.
    return line.substr(from, line.find(' ', from) - from);
}

std::string pointText(eng::Vec2 p) {
    return eng::formatNumber(p.x) + "," + eng::formatNumber(p.y);
}

std::vector<double> plays(const Lines& trace, const std::string& sound, double from) {
    std::vector<double> times;
    for (const std::string& line : trace) {
        if (line.find(" effect play " + sound + " ") == std::string::npos) continue;
        const double t = std::strtod(line.c_str(), nullptr);
        // Half a millisecond of slack keeps a play at 1.2344, traced as 1.234, when `from` is
        // 1.2344.
        if (t >= from - 0.0005) times.push_back(t); // the trace rounds to milliseconds
    }
    return times;
}

void expectSameTrace(const Lines& traced, const Lines& expected) {
    // Two empty traces would otherwise pass as equal.
    ASSERT_FALSE(expected.empty());
    const auto [ours, theirs] = std::mismatch(traced.begin(), traced.end(), expected.begin(), expected.end());
    EXPECT_TRUE(ours == traced.end() && theirs == expected.end())
        << "the program's trace parts at line " << (ours - traced.begin()) + 1 << ": '"
        << (ours == traced.end() ? "(end)" : *ours) << "' where the run in process has '"
        << (theirs == expected.end() ? "(end)" : *theirs) << "'";
}

void expectSameTrace(const Printed& printed, const GameHarness& game) {
    expectSameTrace(printed.trace, game.traceLines());
}

} // namespace scriptedtest
