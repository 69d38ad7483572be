// The program's command line and its headless run.
//
//   vestrimo --headless [options]    runs the game without a window or sound
//   vestrimo [--window] [options]    opens a window (needs a window backend)
//
// Options:
//   --frame WxH      frame size in pixels (default 640x1136)
//   --seconds S      simulated seconds to run, from 0 to 86400 like the
//                    control protocol's advance (default: until the game
//                    ends, at most 600); frames whose time is at most S are
//                    run
//   --seed N         seeds eng::Random (default: the engine's fixed seed)
//   --launch-time N  the calendar time at launch, in whole seconds since
//                    1970-01-01 00:00 UTC, from 0 to 253402300799: the game
//                    reads it plus the whole seconds of its time since
//                    launch (default: 1700000000 with --headless; the
//                    system's clock in the window)
//   --store PATH     the settings file (default: a fresh temporary file,
//                    removed at exit); a folder is refused
//   --assets DIR     adds an asset root after the game's own assets folder
//                    (may repeat; later roots win)
//   --script FILE    plays the timed events of FILE (see Script.h)
//   --trace          prints every trace event to standard output
//   --dump-at T      prints the node tree after the frame at time T (may
//                    repeat)
//   --control        reads commands from standard input (see Control.h)
//   --screenshot-at T FILE  writes the frame at time T as a PNG (may repeat;
//                    with --headless it draws offscreen when a GL context
//                    can be had)
//   --demo           runs the program's built-in demo instead of the game
//   --help           prints this summary
//
// Each option's value may be given as the next argument or after `=`.
// --seconds has no meaning with --control and is refused there. Script
// events and --dump-at times work in control mode too: they run when the
// commands advance time past them.
//
// Exit codes: 0 done (the time ran out, the game ended, or quit/end of input
// in control mode); 1 the application failed to launch or the settings file
// could not be set up, or a screenshot could not be taken; 2 a bad command
// line, script or store path (nothing runs); 3 the window build is not
// available.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/runner/Runner.h"
#include "engine/runner/Script.h"

namespace eng {

struct ScreenshotRequest {
    double time = 0;  // simulated seconds
    std::string file; // the PNG to write
};

struct ProgramOptions {
    bool headless = false;
    bool window = false; // --window given
    bool help = false;
    Size frame{640, 1136};
    std::optional<double> seconds;
    std::optional<uint32_t> seed;
    std::optional<int64_t> launchTime;
    std::string store;
    std::vector<std::string> assets; // extra roots from --assets
    std::string script;
    bool trace = false;
    std::vector<double> dumpAt;
    bool control = false;
    bool demo = false;
    std::vector<ScreenshotRequest> screenshots;
};

inline constexpr double kDefaultRunSeconds = 600;

// Parses the arguments after the program name. On error returns the message
// (for `vestrimo: MESSAGE` on stderr, exit code 2).
std::optional<std::string> parseCommandLine(const std::vector<std::string>& args, ProgramOptions& options);

// Why the --store path cannot be the settings file, or nullopt. A folder (or
// a link to one) is never a settings file: the program refuses it (exit 2)
// and leaves it as it is.
std::optional<std::string> checkStorePath(const std::string& path);

// The summary printed by --help and after a command-line error.
std::string usageText();

// The game's own assets folder: $VESTRIMO_ASSETS when set and not empty, else
// the folder compiled in from the build (VESTRIMO_ASSETS_DIR).
std::string gameAssetsDir();

// Runs the headless program; returns its exit code. `in` feeds control mode,
// trace lines, dumps and control answers go to `out`, messages to `err`.
int runHeadless(const ProgramOptions& options, const std::string& gameAssets,
                const ApplicationFactory& factory, std::istream& in, std::ostream& out, std::ostream& err);

// Reads the script at `path` (nothing when empty) into `events`; false, with
// the message written to `err`, when it cannot be read or parsed.
bool loadScript(const std::string& path, std::vector<ScriptEvent>& events, std::ostream& err);
// Hands every event to the runner's timed callbacks, so that each is queued
// before the frame of its time; a `dump` event calls printDump with its names
// after that frame. The headless run and the window play scripts this way.
void scheduleScript(Runner& runner, const std::vector<ScriptEvent>& events,
                    const std::function<void(const std::vector<std::string>&)>& printDump);
// Plays one event now: a touch, key or focus change goes to the runner (for
// its next frame), a `dump` calls printDump with its names. A scheduled
// script and the control session both play their events this way.
void playEvent(Runner& runner, const ScriptEvent& event,
               const std::function<void(const std::vector<std::string>&)>& printDump);
// A printDump that writes the runner's dump to `out`, one node a line, and
// flushes.
std::function<void(const std::vector<std::string>&)> dumpPrinter(Runner& runner, std::ostream& out);

// The window build. A desktop backend fills this in from a static
// initialiser; the program links such a backend whole (see app/CMakeLists.txt)
// so that its initialiser runs. Without one, windowMain() is null.
using WindowMain = int (*)(const ProgramOptions& options, const std::string& gameAssets,
                           const ApplicationFactory& factory);
void registerWindowMain(WindowMain main);
WindowMain windowMain();

// Offscreen drawing for screenshots in a headless run, filled in like the
// window build: it gives the runner's director a renderer on a GL context
// without a window and writes each screenshot after its frame (messages to
// `err`). The object keeps the context and must go before the runner. Null,
// with the reason in `error`, when no GL context can be had.
class OffscreenDrawing {
  public:
    virtual ~OffscreenDrawing() = default;
    // Screenshots that could not be written.
    virtual int failures() const = 0;
    // Screenshots whose time has not come (the run ended first).
    virtual int untaken() const = 0;
};
using OffscreenDrawingFactory = std::unique_ptr<OffscreenDrawing> (*)(
    Runner& runner, const std::vector<ScreenshotRequest>& shots, std::ostream& err, std::string& error);
void registerOffscreenDrawing(OffscreenDrawingFactory factory);
OffscreenDrawingFactory offscreenDrawing();

} // namespace eng
