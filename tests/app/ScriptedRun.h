// Scripts of touches given in process, run by the built program: the
// program's trace and the dumps asked for along the way, read back so that
// tests can look at single nodes and sounds.
//
//   Lines dumps;
//   game.down(p);
//   dumps.push_back(scriptedtest::dumpNow(game)); // the tree after this frame
//   scriptedtest::Printed printed = scriptedtest::runScript(game, dumps, "name");
//   scriptedtest::field(scriptedtest::nodeLine(printed.dumps[0], node->dumpId()), "pos");
//
// Nodes are found by their dump numbers, which the program gives the same
// nodes as the in-process run of the same touches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "tests/app/ProgramRun.h"

namespace testsupport {
class GameHarness;
}

namespace scriptedtest {

using Lines = std::vector<std::string>;

// What the program printed for a script: its trace and each dump.
struct Printed {
    Lines trace;
    std::vector<Lines> dumps;
};

// A folder of the test's own for the scripts it writes, removed with it.
// VESTRIMO_KEEP_SCRIPTS=DIR writes them into DIR instead and keeps them, to
// be replayed by hand (with a dump line added, say) or by another build.
class ScriptFolder {
  public:
    ScriptFolder();
    ~ScriptFolder();
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;
    // Writes `lines` as `name`.txt, after a comment line `heading` if one is
    // given; its path.
    std::string write(const std::string& name, const Lines& lines, const std::string& heading = {}) const;

  private:
    std::string keep_;
    std::filesystem::path dir_;
};

// A time as a script line or --seconds takes it, reading back exactly.
std::string timeText(double seconds);
// The program's output split into its trace lines and its dumps; whatever
// else it printed (the Java side's own output) is left out.
Printed printedBy(const programtest::Result& result);

// The script line that dumps the tree after the frame `game` ran last.
std::string dumpNow(const testsupport::GameHarness& game);
// Runs the program on the touches `game` was given and the dumps in `dumps`,
// for as long as `game` ran (a failure when it does not exit with 0).
Printed runScript(const testsupport::GameHarness& game, const Lines& dumps, const std::string& name);
// The line of the node numbered `id` in a dump, without its indentation (a
// failure when there is none).
std::string nodeLine(const Lines& dump, uint64_t id);
// The lines of a dump's nodes of `kind`, without their indentation.
Lines kindLines(const Lines& dump, const std::string& kind);
// The value of `key=` on a dump line.
std::string field(const std::string& line, const std::string& key);
// A point as a dump writes it.
std::string pointText(eng::Vec2 p);
// The times of the traced plays of `sound` from `from` seconds on.
std::vector<double> plays(const Lines& trace, const std::string& sound, double from);
// The program's trace is the in-process run's, line for line.
void expectSameTrace(const Lines& traced, const Lines& expected);
void expectSameTrace(const Printed& printed, const testsupport::GameHarness& game);

} // namespace scriptedtest
