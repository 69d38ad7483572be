/*
 * Reads the program's options and runs the game without a window, in simulated time.
 * parseCommandLine fills ProgramOptions; runHeadless checks the store path and script, builds a
 * Runner, hangs script events, dumps and screenshots on it, and only then advances time, in one go
 * or as a ControlSession is told. Two process-wide pointers let a window and an offscreen renderer
 * be plugged in, and must be registered before they are looked up. runHeadless returns 2 for a
 * refused store or script, 1 for a failed set-up or screenshot, and 0 otherwise.
 */
#include "engine/runner/Headless.h"

#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/platform/null/FixedCalendarClock.h"
#include "engine/runner/Control.h"
#include "engine/runner/Script.h"

#ifndef VESTRIMO_ASSETS_DIR
// The fallback of gameAssetsDir; a build can define its own. This one is relative, so it depends
// on the working directory.
#define VESTRIMO_ASSETS_DIR "assets"
#endif

namespace eng {

namespace {

// The message in parseFrame spells this limit out as text, so the two have to change together.
constexpr int kMaxFrameSide = 16384;

// The whole text must be the number: "640px" stops at the p and is refused, as are an empty text,
// 0, 16385 and a value too big for an int.
std::optional<int> parseSide(std::string_view s) {
    int v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || v < 1 || v > kMaxFrameSide)
        return std::nullopt;
    return v;
}

// Splits at the first x, so "640x1136" gives 640 and 1136, while "1x2x3" leaves "2x3" as the
// height and is refused. `frame` is written only once both sides are good.
std::optional<std::string> parseFrame(std::string_view s, Size& frame) {
    auto x = s.find_first_of("xX");
    if (x == std::string_view::npos) return "--frame wants WxH (e.g. 640x1136), got " + quoteForMessage(s);
    auto w = parseSide(s.substr(0, x)), h = parseSide(s.substr(x + 1));
    if (!w || !h) return "--frame wants two whole numbers from 1 to 16384 as WxH, got " + quoteForMessage(s);
    frame = Size(static_cast<float>(*w), static_cast<float>(*h));
    return std::nullopt;
}

std::optional<std::string> parseTime(const std::string& option, std::string_view s, double& out) {
    auto v = parseNumber(s);
    if (!v || !std::isfinite(*v) || *v < 0)
        return option + " wants a number of seconds (0 or more), got " + quoteForMessage(s);
    // Negative zero is not below 0 and passes the check above; it is stored as plain 0.
    out = *v == 0 ? 0 : *v;
    return std::nullopt;
}

// A folder made for this run and removed with everything in it at the end.
class TemporaryFolder {
  public:
    // An empty path means create never succeeded, so there is nothing to remove. The error_code
    // form reports a failed removal there instead of throwing, which a destructor must not do.
    ~TemporaryFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    bool create(std::string& error) {
        const char* tmp = std::getenv("TMPDIR");
        // A TMPDIR that is unset, empty or relative is passed over for /tmp, so the folder's path
        // is absolute.
        std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
        std::string pattern = base + "/vestrimo-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable copy that
        // ends in a null byte.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) {
            error = "cannot make a temporary folder in " + base + ": " + std::strerror(errno);
            return false;
        }
        path_ = buf.data();
        return true;
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Both pointers are null until registered, and a later registration replaces the earlier one. They
// are plain globals without a lock.
WindowMain g_windowMain = nullptr;
OffscreenDrawingFactory g_offscreenDrawing = nullptr;

// The exit code the screenshots leave: 1 when one could not be written or
// its time never came.
int screenshotsResult(const OffscreenDrawing* drawing, std::ostream& err) {
    // No drawing object means that no screenshots were asked for, which counts as success.
    if (!drawing) return 0;
    if (drawing->untaken() > 0)
        err << "vestrimo: " << drawing->untaken() << " screenshot(s) not taken: the run ended first\n";
    return drawing->failures() > 0 || drawing->untaken() > 0 ? 1 : 0;
}

} // namespace

// Returns the message for the first bad argument, or nothing on success. `options` is reset first
// and filled as the arguments are read, so after an error it holds only part of them. A repeated
// single-value option keeps its last value; --dump-at, --screenshot-at and --assets collect
// theirs.
std::optional<std::string> parseCommandLine(const std::vector<std::string>& args, ProgramOptions& options) {
    options = ProgramOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Split at the first equals sign, so a value may hold more of them: "--store=a=b"
            // gives the option --store and the value "a=b".
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        bool* flag = arg == "--headless"              ? &options.headless
                     : arg == "--window"              ? &options.window
                     : arg == "--trace"               ? &options.trace
                     : arg == "--control"             ? &options.control
                     : arg == "--demo"                ? &options.demo
                     : arg == "--help" || arg == "-h" ? &options.help
                                                      : nullptr;
        if (flag) {
            // An inline value counts even when empty, so "--trace=" is refused like "--trace=1".
            if (inlineValue) return "option " + arg + " takes no value";
            *flag = true;
            continue;
        }
        static const char* const kValued[] = {"--frame",       "--seconds", "--seed",
                                              "--launch-time", "--store",   "--assets",
                                              "--script",      "--dump-at", "--screenshot-at"};
        bool valued = false;
        for (const char* name : kValued)
            valued = valued || arg == name;
        if (!valued) {
            if (arg.rfind("-", 0) == 0) return "unknown option " + quoteForMessage(args[i]);
            return "unexpected argument " + quoteForMessage(args[i]);
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            if (i + 1 >= args.size()) return "option " + arg + " needs a value";
            // The next argument is taken whatever it looks like: "--store --trace" makes "--trace"
            // the store path and does not turn tracing on.
            value = args[++i];
        }
        if (arg == "--frame") {
            if (auto e = parseFrame(value, options.frame)) return e;
        } else if (arg == "--seconds") {
            double s = 0;
            if (auto e = parseTime(arg, value, s)) return e;
            // The limit holds for --seconds alone, as that is the span handed to advanceSeconds;
            // the times of dumps and screenshots only have to be finite and not negative.
            if (s > Runner::kMaxAdvanceSeconds)
                return "--seconds wants a number of seconds from 0 to " +
                       formatNumber(Runner::kMaxAdvanceSeconds) + ", got " + quoteForMessage(value);
            options.seconds = s;
        } else if (arg == "--dump-at") {
            double t = 0;
            if (auto e = parseTime(arg, value, t)) return e;
            options.dumpAt.push_back(t);
        } else if (arg == "--screenshot-at") {
            ScreenshotRequest shot;
            if (auto e = parseTime(arg, value, shot.time)) return e;
            // The one option with two values. `i` already stands on the time, or on the option
            // itself when the time was inline, so the file is the next argument in both cases:
            // "--screenshot-at 2 a.png" and "--screenshot-at=2 a.png" read the same.
            if (i + 1 >= args.size() || args[i + 1].empty()) return "--screenshot-at wants a time and a file";
            shot.file = args[++i];
            options.screenshots.push_back(std::move(shot));
        } else if (arg == "--seed") {
            uint32_t seed = 0;
            // from_chars takes no minus sign for an unsigned type and reports 4294967296 as out of
            // range, so nothing wraps round to another seed.
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (value.empty() || ec != std::errc() || ptr != value.data() + value.size())
                return "--seed wants a whole number from 0 to 4294967295, got " + quoteForMessage(value);
            options.seed = seed;
        } else if (arg == "--launch-time") {
            int64_t at = -1;
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), at);
            // The type is signed, so a minus sign does parse, and the test for values below 0 is
            // needed.
            if (value.empty() || ec != std::errc() || ptr != value.data() + value.size() || at < 0 ||
                at > FixedCalendarClock::kMaxLaunchTime)
                return "--launch-time wants whole seconds since 1970 from 0 to " +
                       std::to_string(FixedCalendarClock::kMaxLaunchTime) + ", got " + quoteForMessage(value);
            options.launchTime = at;
        } else {
            // runHeadless reads an empty store as "make a temporary one" and loadScript an empty
            // path as "no script", so an empty value given here must not pass for an option left
            // out.
            if (value.empty()) return "option " + arg + " needs a value";
            if (arg == "--store")
                options.store = value;
            else if (arg == "--assets")
                options.assets.push_back(value);
            else
                options.script = value;
        }
    }
    // Checked after the loop, so the order of the options makes no difference.
    if (options.headless && options.window) return "--headless and --window cannot be combined";
    // `seconds` is an optional, so "--seconds 0" counts as given and is refused too.
    if (options.control && options.seconds)
        return "--seconds has no meaning with --control (time moves only when told)";
    return std::nullopt;
}

// Only an existing folder is refused. A path that does not exist yet passes, and so does one whose
// state cannot be read, since is_directory then answers false.
std::optional<std::string> checkStorePath(const std::string& path) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_directory(path, ec))
        return "--store " + quoteForMessage(path) + " is a folder, not a settings file";
    return std::nullopt;
}

// The limits and defaults are written out as text (86400, 600, 640x1136), so a change to one in
// the code has to be repeated here.
std::string usageText() {
    return "usage: vestrimo --headless [options]   run without a window or sound, in simulated time\n"
           "       vestrimo [--window] [options]   open a window (when built with a window backend)\n"
           "options:\n"
           "  --frame WxH      frame size in pixels (default 640x1136)\n"
           "  --seconds S      simulated seconds to run, at most 86400 (default: until the game ends,\n"
           "                   at most 600)\n"
           "  --seed N         seed of the shared random engine\n"
           "  --launch-time N  calendar time at launch in seconds since 1970 (UTC); the game reads it\n"
           "                   plus its own time (default: 1700000000 headless, the system's clock\n"
           "                   in the window)\n"
           "  --store PATH     settings file (default: a fresh temporary one)\n"
           "  --assets DIR     extra asset folder, searched before the game's own (may repeat)\n"
           "  --script FILE    timed input events, one a line: T tap|down|move|up|cancel X Y [FINGER],\n"
           "                   T key back, T background, T foreground, T dump [NAME...]\n"
           "  --trace          print every trace event to standard output\n"
           "  --dump-at T      print the node tree after the frame at T seconds (may repeat)\n"
           "  --control        read commands from standard input; each answer ends with ok t=TIME\n"
           "                   or is one line error MESSAGE\n"
           "  --screenshot-at T FILE  write the frame at T seconds as a PNG (may repeat)\n"
           "  --demo           run the built-in demo scene instead of the game\n"
           "  --help           print this summary\n";
}

std::string gameAssetsDir() {
    const char* env = std::getenv("VESTRIMO_ASSETS");
    // A variable that is set but empty counts as unset.
    if (env && env[0]) return env;
    return VESTRIMO_ASSETS_DIR;
}

int runHeadless(const ProgramOptions& options, const std::string& gameAssets,
                const ApplicationFactory& factory, std::istream& in, std::ostream& out, std::ostream& err) {
    // Everything that can be refused is checked before anything runs.
    if (auto e = checkStorePath(options.store)) {
        err << "vestrimo: " << *e << '\n';
        return 2;
    }
    std::vector<ScriptEvent> events;
    // loadScript has already written the reason to `err`.
    if (!loadScript(options.script, events, err)) return 2;

    TemporaryFolder temporary; // outlives the runner and its store
    RunnerOptions runnerOptions;
    runnerOptions.frame = options.frame;
    // Seed and launch time are copied only when given; otherwise the defaults of RunnerOptions
    // stand.
    if (options.seed) runnerOptions.seed = *options.seed;
    if (options.launchTime) runnerOptions.launchTime = *options.launchTime;
    runnerOptions.storePath = options.store;
    if (runnerOptions.storePath.empty()) {
        std::string error;
        if (!temporary.create(error)) {
            err << "vestrimo: " << error << '\n';
            return 1;
        }
        runnerOptions.storePath = (temporary.path() / "settings.txt").string();
    }
    runnerOptions.assetRoots.push_back(gameAssets);
    for (const std::string& root : options.assets)
        runnerOptions.assetRoots.push_back(root);
    // Each line goes out whole, so that whatever else in the process writes to
    // the same standard output (an embedded Java VM, say) cannot split it.
    if (options.trace)
        runnerOptions.trace = [&out](const TraceEvent& e) { out << e.line() << '\n' << std::flush; };

    // The optional lets the runner be built inside the try block and still live to the end of the
    // function.
    std::optional<Runner> runner;
    try {
        runner.emplace(std::move(runnerOptions), factory);
    } catch (const std::exception& e) {
        // Launching may already have produced trace lines; flushing first puts them out before the
        // error.
        out.flush();
        err << "vestrimo: " << e.what() << '\n';
        return 1;
    }
    if (!runner->launched()) {
        out.flush();
        err << "vestrimo: the application did not finish launching\n";
        return 1;
    }

    Runner& r = *runner;
    const auto printDump = dumpPrinter(r, out);
    // Everything timed is hung on the runner before time is advanced below, so that events at the
    // earliest times are not missed.
    scheduleScript(r, events, printDump);
    for (double t : options.dumpAt)
        r.at(
            t, [printDump] { printDump({}); }, Runner::When::AfterFrame);

    // Screenshots draw through the real renderer on an offscreen GL context.
    std::unique_ptr<OffscreenDrawing> drawing;
    // `drawing` is declared after the runner it is attached to, so it is destroyed first. `why`
    // starts as the reason that fits a null factory, and a registered factory is handed it too.
    if (!options.screenshots.empty()) {
        std::string why = "this build has no renderer";
        if (OffscreenDrawingFactory attach = offscreenDrawing())
            drawing = attach(r, options.screenshots, err, why);
        if (!drawing) {
            out.flush();
            err << "vestrimo: cannot take screenshots: " << why << '\n';
            return 1;
        }
    }

    if (options.control) {
        // The launch's own output is answered like a command, so a client can
        // read up to the first `ok` before it sends anything.
        ControlSession session(r, [&out](const std::string& line) { out << line << '\n'; });
        out << session.okLine() << '\n' << std::flush;
        // Flushed after each answer, because a client may wait for one before it sends its next
        // command.
        session.run(in, [&out] { out.flush(); });
        out.flush();
        return screenshotsResult(drawing.get(), err);
    }

    double seconds = options.seconds.value_or(kDefaultRunSeconds);
    r.advanceSeconds(seconds);
    out.flush();
    // Only a run whose time was up is reported: with 10 seconds to run, an event at 12 is still
    // pending. A game that ended by itself leaves its callbacks without a message. The exit code
    // is not affected.
    if (!r.ended() && r.pendingCallbacks() > 0)
        err << "vestrimo: " << r.pendingCallbacks() << " scripted event(s) after " << formatNumber(seconds)
            << " s were not played\n";
    return screenshotsResult(drawing.get(), err);
}

// An empty path is no script, which is a success without events. `events` is cleared first and
// filled only after a full parse, so a failure leaves it empty and never holds half a script.
bool loadScript(const std::string& path, std::vector<ScriptEvent>& events, std::ostream& err) {
    events.clear();
    if (path.empty()) return true;
    std::ifstream file(path, std::ios::binary);
    ScriptParse parsed;
    if (file) parsed = readScript(file);
    // Asks is_open and not the stream's state, because reading up to the end of a file can leave
    // the stream in a failed state though all went well. Failing to open and failing to read get
    // the same message.
    if (!file.is_open() || (parsed.error && parsed.error->unreadable)) {
        err << "vestrimo: cannot read script " << quoteForMessage(path) << '\n';
        return false;
    }
    if (!parsed.ok()) {
        err << parsed.error->text() << '\n';
        return false;
    }
    events = std::move(parsed.events);
    return true;
}

// Touches are only queued on the runner, while a dump prints the tree as it stands now, so the
// moment of the call matters; scheduleScript chooses it by verb.
void playEvent(Runner& r, const ScriptEvent& e,
               const std::function<void(const std::vector<std::string>&)>& printDump) {
    switch (e.verb) {
    case ScriptVerb::Tap:
        r.queueTap(e.point, e.finger);
        break;
    case ScriptVerb::Down:
        r.queueDown(e.point, e.finger);
        break;
    case ScriptVerb::Move:
        r.queueMove(e.point, e.finger);
        break;
    case ScriptVerb::Up:
        r.queueUp(e.point, e.finger);
        break;
    case ScriptVerb::Cancel:
        r.queueCancel(e.point, e.finger);
        break;
    case ScriptVerb::Key:
        r.key(e.key);
        break;
    case ScriptVerb::Background:
        r.background();
        break;
    case ScriptVerb::Foreground:
        r.foreground();
        break;
    case ScriptVerb::Dump:
        printDump(e.names);
        break;
    }
}

// Each callback holds its own copy of the event and of `printDump`, so the list may go away once
// this returns, but the runner is held by reference. A tap at 1.5 is queued before the frame of
// that time, a dump at 1.5 prints after it.
void scheduleScript(Runner& r, const std::vector<ScriptEvent>& events,
                    const std::function<void(const std::vector<std::string>&)>& printDump) {
    // A dump reads the frame of its time, so it comes after it.
    for (const ScriptEvent& e : events)
        r.at(
            e.time, [&r, e, printDump] { playEvent(r, e, printDump); },
            e.verb == ScriptVerb::Dump ? Runner::When::AfterFrame : Runner::When::BeforeFrame);
}

// The function returned holds references to the runner and the stream, so both must outlive it and
// every copy of it, the ones kept in scheduled callbacks included.
std::function<void(const std::vector<std::string>&)> dumpPrinter(Runner& r, std::ostream& out) {
    return [&r, &out](const std::vector<std::string>& names) {
        for (const std::string& line : r.dump(names))
            out << line << '\n';
        out.flush();
    };
}

void registerWindowMain(WindowMain main) {
    g_windowMain = main;
}
// Null when no window backend has registered, so a caller has to test it before calling.
WindowMain windowMain() {
    return g_windowMain;
}
void registerOffscreenDrawing(OffscreenDrawingFactory factory) {
    g_offscreenDrawing = factory;
}
// Null when no renderer has registered; runHeadless then refuses screenshots and returns 1, but
// runs as usual when none are asked for.
OffscreenDrawingFactory offscreenDrawing() {
    return g_offscreenDrawing;
}

} // namespace eng
