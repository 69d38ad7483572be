/*
 * Drives the command line parser and the headless runner inside the test process, with string
 * streams in place of the terminal. The parser tests check the exact message of each refusal and
 * the fields an accepted line fills. The runner tests parse their arguments the same way, launch
 * the probe application through a factory, and compare the trace, the error text and the exit
 * code: 0 for a finished run, 1 for a failed launch, 2 for a script or store that cannot be used.
 * The expected times follow from 60 frames a second with the first frame at 0.
 */
#include "engine/runner/Headless.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/CalendarClock.h"
#include "engine/store/SettingsStore.h"
#include "tests/engine/runner/Probe.h"

namespace {

namespace fs = std::filesystem;

// One row of the table: the arguments as the program would get them, and the whole message
// expected back.
struct BadArgs {
    std::vector<std::string> args;
    const char* message;
};
// GoogleTest finds this by argument lookup and prints a failing row with it; without it the row
// would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const BadArgs& c) {
    for (const auto& a : c.args)
        os << a << ' ';
    return os;
}

class CommandLineErrors : public testing::TestWithParam<BadArgs> {};

TEST_P(CommandLineErrors, AreRefused) {
    eng::ProgramOptions options;
    auto error = eng::parseCommandLine(GetParam().args, options);
    // Stops before the next line reads an error that is not there.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, GetParam().message);
}

// Each row becomes a test of its own. A value of the wrong form and one out of range get different
// messages: '640' has no x and is shown an example, while '0x100' has the right form but a width
// below 1. Likewise '-1' seconds is told 0 or more, and 86400.01 is told the upper limit. Echoed
// control bytes come back escaped, so a message stays on one line.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineErrors,
    testing::Values(
        BadArgs{{"--headless", "--fly"}, "unknown option '--fly'"},
        BadArgs{{"--headless", "extra"}, "unexpected argument 'extra'"},
        BadArgs{{"--headless", "--frame"}, "option --frame needs a value"},
        BadArgs{{"--frame", "640"}, "--frame wants WxH (e.g. 640x1136), got '640'"},
        BadArgs{{"--frame", "0x100"}, "--frame wants two whole numbers from 1 to 16384 as WxH, got '0x100'"},
        BadArgs{{"--frame=640x-5"}, "--frame wants two whole numbers from 1 to 16384 as WxH, got '640x-5'"},
        BadArgs{{"--frame", "99999x10"},
                "--frame wants two whole numbers from 1 to 16384 as WxH, got '99999x10'"},
        BadArgs{{"--seconds", "-1"}, "--seconds wants a number of seconds (0 or more), got '-1'"},
        BadArgs{{"--seconds", "inf"}, "--seconds wants a number of seconds (0 or more), got 'inf'"},
        BadArgs{{"--seconds", "86400.01"},
                "--seconds wants a number of seconds from 0 to 86400, got '86400.01'"},
        BadArgs{{"--seconds=1e300"}, "--seconds wants a number of seconds from 0 to 86400, got '1e300'"},
        BadArgs{{"--headless", "--\x1b[31m"}, "unknown option '--\\x1b[31m'"},
        BadArgs{{"--seed", "1\n2"}, "--seed wants a whole number from 0 to 4294967295, got '1\\n2'"},
        BadArgs{{"--dump-at", "soon"}, "--dump-at wants a number of seconds (0 or more), got 'soon'"},
        BadArgs{{"--seed", "-3"}, "--seed wants a whole number from 0 to 4294967295, got '-3'"},
        BadArgs{{"--seed", "4294967296"},
                "--seed wants a whole number from 0 to 4294967295, got '4294967296'"},
        BadArgs{{"--launch-time", "-1"},
                "--launch-time wants whole seconds since 1970 from 0 to 253402300799, got '-1'"},
        BadArgs{{"--launch-time=253402300800"},
                "--launch-time wants whole seconds since 1970 from 0 to 253402300799, got '253402300800'"},
        BadArgs{{"--launch-time", "1.5"},
                "--launch-time wants whole seconds since 1970 from 0 to 253402300799, got '1.5'"},
        BadArgs{{"--launch-time", "now"},
                "--launch-time wants whole seconds since 1970 from 0 to 253402300799, got 'now'"},
        BadArgs{{"--headless", "--launch-time"}, "option --launch-time needs a value"},
        BadArgs{{"--store="}, "option --store needs a value"},
        BadArgs{{"--trace=yes"}, "option --trace takes no value"},
        BadArgs{{"--headless", "--window"}, "--headless and --window cannot be combined"},
        BadArgs{{"--headless", "--control", "--seconds", "5"},
                "--seconds has no meaning with --control (time moves only when told)"}));

TEST(CommandLine, ReadsEveryOption) {
    // Options are given both as two arguments and with an equals sign. The repeated ones, --assets
    // and --dump-at, collect their values in the order given.
    eng::ProgramOptions o;
    auto error =
        eng::parseCommandLine({"--headless",    "--frame",    "750x1334", "--seconds=12.5", "--seed",    "7",
                               "--launch-time", "1234567890", "--store",  "/tmp/s.txt",     "--assets",  "a",
                               "--assets=b",    "--script",   "run.txt",  "--trace",        "--dump-at", "1",
                               "--dump-at=2.5", "--demo"},
                              o);
    ASSERT_FALSE(error) << *error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frame, (eng::Size{750, 1334}));
    EXPECT_EQ(o.seconds, 12.5);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.launchTime, 1234567890);
    EXPECT_EQ(o.store, "/tmp/s.txt");
    EXPECT_EQ(o.assets, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(o.script, "run.txt");
    EXPECT_TRUE(o.trace);
    EXPECT_EQ(o.dumpAt, (std::vector<double>{1, 2.5}));
    // Control mode is left out of this line because --seconds is refused together with it.
    EXPECT_FALSE(o.control);
    EXPECT_TRUE(o.demo);

    eng::ProgramOptions most;
    // The largest values accepted; 86400.01 and 253402300800 are refused in the table above.
    ASSERT_FALSE(eng::parseCommandLine({"--seconds", "86400", "--launch-time=253402300799"}, most));
    EXPECT_EQ(most.seconds, 86400);           // as much as one advance
    EXPECT_EQ(most.launchTime, 253402300799); // the last second of 9999

    // Time 0 is a valid launch time, so "not given" has to be told apart from it by an empty
    // optional.
    eng::ProgramOptions epoch, unset;
    ASSERT_FALSE(eng::parseCommandLine({"--headless", "--launch-time", "0"}, epoch));
    EXPECT_EQ(epoch.launchTime, 0);
    ASSERT_FALSE(eng::parseCommandLine({"--headless"}, unset));
    EXPECT_FALSE(unset.launchTime.has_value());
}

// Runs the headless program in this process on the probe application.
class HeadlessRun : public testing::Test {
  protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time out of each other's
        // folder. The folder is cleared first in case an earlier process with that number left one
        // behind.
        dir = fs::temp_directory_path() / ("headless-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Puts --headless in front, parses, runs the probe to its end and returns the exit code. Each
    // call replaces out and err, while launches adds up over the calls of one test.
    int run(std::vector<std::string> args, const std::string& input = {}) {
        eng::ProgramOptions options;
        args.insert(args.begin(), "--headless");
        auto error = eng::parseCommandLine(args, options);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns int.
        EXPECT_FALSE(error) << *error;
        std::istringstream in(input);
        std::ostringstream outStream, errStream;
        // The runner calls this when it wants the application, with the store and the calendar
        // already in place. Both are noted here because after the run they may be gone.
        auto factory = [this] {
            ++launches;
            // With any other kind of store the cast gives null and storeSeen keeps its old value.
            if (auto* file = dynamic_cast<eng::FileSettingsStore*>(&eng::SettingsStore::instance()))
                storeSeen = file->path();
            calendarAtLaunch = eng::calendarSeconds();
            return probe::makeProbe();
        };
        int rc = eng::runHeadless(options, (dir / "assets").string(), factory, in, outStream, errStream);
        out = outStream.str();
        err = errStream.str();
        return rc;
    }
    // Writes to the same file on each call, so a later script replaces the earlier one. The
    // unnamed stream closes at the end of its statement, so the text is on disk before the path is
    // returned.
    std::string script(const std::string& text) {
        std::ofstream((dir / "run.txt").string()) << text;
        return (dir / "run.txt").string();
    }

    fs::path dir;
    probe::Record rec;
    int launches = 0;
    fs::path storeSeen;
    // Launch times start at 0, so -1 can only mean that no launch was seen.
    int64_t calendarAtLaunch = -1;
    std::string out, err;
};

TEST_F(HeadlessRun, ABadScriptStopsBeforeAnythingRuns) {
    // The first line is valid, yet the trace stays empty: the script is read to its end before the
    // application is made.
    EXPECT_EQ(run({"--trace", "--script", script("0 tap 1 2\n1 jump\n")}), 2);
    EXPECT_EQ(err, "script:2: unknown event 'jump'\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(launches, 0);

    EXPECT_EQ(run({"--script", (dir / "none.txt").string()}), 2);
    EXPECT_EQ(err, "vestrimo: cannot read script '" + (dir / "none.txt").string() + "'\n");
    EXPECT_EQ(launches, 0);

    // A folder opens like a file but cannot be read.
    fs::create_directories(dir / "folder");
    EXPECT_EQ(run({"--script", (dir / "folder").string()}), 2);
    EXPECT_EQ(err, "vestrimo: cannot read script '" + (dir / "folder").string() + "'\n");
    EXPECT_EQ(launches, 0);

    // Its name is escaped like everything a message echoes.
    const fs::path odd = dir / "a\x1b[2Jb";
    EXPECT_EQ(run({"--script", odd.string()}), 2);
    EXPECT_EQ(err, "vestrimo: cannot read script '" + dir.string() + "/a\\x1b[2Jb'\n");

    // An endless input with no line end stops at the line limit.
    EXPECT_EQ(run({"--script", "/dev/zero"}), 2);
    EXPECT_EQ(err, "script:1: the line is longer than 4096 bytes\n");
    // A file of short lines stops at the size limit.
    {
        // The braces close the stream, so all 17 MiB are written before the run below reads them.
        std::ofstream big(dir / "big.txt");
        const std::string lines(1u << 20, '\n');
        for (int i = 0; i < 17; ++i)
            big << lines;
    }
    EXPECT_EQ(run({"--script", (dir / "big.txt").string()}), 2);
    EXPECT_EQ(err, "script:" + std::to_string((16u << 20) + 1) + ": the script is longer than 16 MiB\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(launches, 0);
}

TEST_F(HeadlessRun, AFolderAsTheStoreIsRefusedAndLeftAsItIs) {
    const fs::path folder = dir / "saves";
    fs::create_directories(folder / "inside");
    fs::create_directory_symlink(folder, dir / "link");
    // The folder is given once directly and once through a link, and the message repeats the path
    // as it was given.
    for (const fs::path& given : {folder, dir / "link"}) {
        EXPECT_EQ(run({"--trace", "--store", given.string()}), 2);
        EXPECT_EQ(err, "vestrimo: --store '" + given.string() + "' is a folder, not a settings file\n");
        EXPECT_EQ(out, "");
        EXPECT_EQ(launches, 0);
    }
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    // A file that is not a settings file is moved to this name; a folder must not be.
    EXPECT_FALSE(fs::exists(folder.string() + ".corrupt"));
    EXPECT_FALSE(fs::exists(dir / "link.corrupt"));

    // A file that is not a settings file is still kept aside, and the run goes on.
    std::ofstream(dir / "notes.txt") << "not settings\n";
    EXPECT_EQ(run({"--seconds", "0", "--store", (dir / "notes.txt").string()}), 0);
    // Only this run counts, as the four refusals' worth of checks above never reached the factory.
    EXPECT_EQ(launches, 1);
    EXPECT_TRUE(fs::exists(dir / "notes.txt.corrupt"));
}

TEST_F(HeadlessRun, ScriptedRunPrintsTheTraceAndDumpsAfterTheirFrame) {
    EXPECT_EQ(
        run({"--trace", "--dump-at", "0.25", "--script", script("0.5 key back\n0.1 dump\n9 tap 1 1\n")}), 0);
    // The probe's per-frame lines are left out here.
    std::string printed;
    std::istringstream lines(out);
    // Drops the line each frame prints and keeps the rest in order.
    for (std::string l; std::getline(lines, l);)
        if (l.find(" probe-update") == std::string::npos) printed += l + "\n";
    std::string scene =
        "Scene name=- pos=0,0 size=640,1136 scale=1,1 rot=0 opacity=255 visible=1 tag=-1 z=0 gz=0 "
        "actions=0 box=0,0,640,1136 id=1 anchor=0.5,0.5 world=320,568\n";
    std::string layer =
        "  Layer name=ProbeLayer pos=0,0 size=640,1136 scale=1,1 rot=0 opacity=255 visible=1 tag=-1 "
        "z=0 gz=0 actions=0 box=0,0,640,1136 id=2 anchor=0.5,0.5 world=320,568\n";
    // The script lists 0.5 before 0.1, but events play by time. The two equal dumps are the
    // script's at 0.1 and the option's at 0.25. The back key's release at 0.5 then ends the run,
    // which needs no --seconds.
    EXPECT_EQ(printed, "0.000 scene ProbeLayer\n" + scene + layer + scene + layer +
                           "0.500 probe-key pressed\n0.500 probe-key released\n0.500 end\n");
    EXPECT_EQ(err, ""); // the event at 9 s comes after the end: not a failure
}

TEST_F(HeadlessRun, ScriptedFingersAndNamedDumps) {
    // A finger left out is finger 0, and the trace does not print it. The dump stands before the
    // last lift in the script but is printed after it, since a dump waits for the end of its
    // frame. Asked for by name, the layer comes without the scene and keeps its indent.
    EXPECT_EQ(run({"--trace", "--seconds", "0.1", "--script",
                   script("0 down 5 6\n0 down 7 8 4\n0.05 up 7 8 4\n0.05 dump ProbeLayer\n"
                          "0.05 up 5 6\n")}),
              0);
    std::string printed;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
        if (l.find(" probe-update") == std::string::npos) printed += l + "\n";
    EXPECT_EQ(printed,
              "0.000 scene ProbeLayer\n0.000 probe-touch began 5 6\n0.000 probe-touch began 7 8 finger=4\n"
              "0.050 probe-touch ended 7 8 finger=4\n0.050 probe-touch ended 5 6\n"
              "  Layer name=ProbeLayer pos=0,0 size=640,1136 scale=1,1 rot=0 opacity=255 visible=1 "
              "tag=-1 z=0 gz=0 actions=0 box=0,0,640,1136 id=2 anchor=0.5,0.5 world=320,568\n");
    EXPECT_EQ(err, "");
}

TEST_F(HeadlessRun, ScriptedCancelsAndTheBackgroundsCancel) {
    // The scripted cancel brings its own point, so finger 4 ends at 9 10 and not at 7 8. The
    // cancel caused by the background has none, so finger 0 ends at 11 12, where it last moved.
    EXPECT_EQ(run({"--trace", "--seconds", "0.3", "--script",
                   script("0 down 5 6\n0 down 7 8 4\n0.05 cancel 9 10 4\n0.1 move 11 12\n"
                          "0.15 background\n0.25 foreground\n0.3 up 11 12\n")}),
              0);
    std::string printed;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
        if (l.find(" probe-update") == std::string::npos) printed += l + "\n";
    // Finger 0 is still down when the game goes to the background: it ends cancelled with the first
    // frame back, and its lift later is no touch of the game's any more.
    EXPECT_EQ(printed, "0.000 scene ProbeLayer\n0.000 probe-touch began 5 6\n"
                       "0.000 probe-touch began 7 8 finger=4\n0.050 probe-touch cancelled 9 10 finger=4\n"
                       "0.100 probe-touch moved 11 12\n0.150 probe-app background\n"
                       "0.250 probe-app foreground\n0.250 probe-touch cancelled 11 12\n");
    EXPECT_EQ(err, "");
}

TEST_F(HeadlessRun, RunsForTheGivenSecondsAndSaysWhatWasNotPlayed) {
    // The run ends at 1 s, so the tap at 2 s is reported as not played, but the exit code stays 0.
    EXPECT_EQ(run({"--seconds", "1", "--script", script("0.5 tap 1 1\n2 tap 1 1\n")}), 0);
    EXPECT_EQ(out, ""); // no --trace
    EXPECT_EQ(err, "vestrimo: 1 scripted event(s) after 1 s were not played\n");
    EXPECT_EQ(run({"--trace", "--seconds", "1", "--script", script("0.5 tap 1 1\n2 tap 1 1\n")}), 0);
    // Frames fall at 0, 1/60 and so on up to 60/60, both ends included, which makes 61. The tap
    // adds one line for its start and one for its end.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 61 + 2); // scene, 61 frames, the tap
    EXPECT_NE(out.find("\n1.000 probe-update\n"), std::string::npos);
    // The next frame, 61/60 s, would print as 1.017.
    EXPECT_EQ(out.find("1.017"), std::string::npos);
}

TEST_F(HeadlessRun, DefaultStoreIsATemporaryFileRemovedAtTheEnd) {
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied because the pointer from getenv may no longer hold the old text once setenv has
    // changed the variable.
    std::string saved = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", dir.c_str(), 1);
    int rc = run({"--seconds", "0"});
    // Put back before the checks: a failed ASSERT leaves the test at once, and later tests build
    // their folder from TMPDIR.
    if (oldTmp)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(rc, 0);
    ASSERT_FALSE(storeSeen.empty());
    EXPECT_EQ(storeSeen.filename(), "settings.txt");
    // The file sits in a folder of its own directly under the temporary folder.
    EXPECT_EQ(storeSeen.parent_path().parent_path(), dir);
    // The folder goes with the file, not just the file itself.
    EXPECT_FALSE(fs::exists(storeSeen.parent_path()));
}

TEST_F(HeadlessRun, GivenStoreIsUsed) {
    // Nothing has made the keep folder, so a store path may name a folder that does not exist yet.
    EXPECT_EQ(run({"--seconds", "0", "--store", (dir / "keep" / "settings.txt").string()}), 0);
    EXPECT_EQ(storeSeen, dir / "keep" / "settings.txt");
}

TEST_F(HeadlessRun, TheCalendarStartsAtTheGivenLaunchTimeOrAFixedOne) {
    EXPECT_EQ(run({"--seconds", "0", "--launch-time", "86400"}), 0);
    EXPECT_EQ(calendarAtLaunch, 86400);
    // The same process has just run with another launch time, so this also shows that the earlier
    // value does not carry over.
    EXPECT_EQ(run({"--seconds", "0"}), 0);
    EXPECT_EQ(calendarAtLaunch, eng::FixedCalendarClock::kDefaultLaunchTime);
    EXPECT_EQ(launches, 2);
}

TEST_F(HeadlessRun, ControlModeGreetsThenAnswersEachCommand) {
    // The greeting comes once the scene is up. The first frame falls at 0, so the time is still
    // 0.000 after it. The blank line gets no answer, quit gets an ok, and an unknown command
    // leaves the exit code at 0.
    EXPECT_EQ(run({"--control", "--trace"}, "frames 1\nbogus\n\nquit\nframes 1\n"), 0);
    // Nothing runs after quit.
    EXPECT_EQ(out,
              "0.000 scene ProbeLayer\nok t=0.000\n0.000 probe-update\nok t=0.000\nerror unknown command "
              "'bogus'\nok t=0.000\n");
    // A control line longer than the limit is answered and dropped, and the session goes on.
    EXPECT_EQ(run({"--control"}, "frames 2\n" + std::string(10000, 'x') + "\nadvance 1\n"), 0);
    // Two frames reach 1/60 s, shown as 0.017, and advancing by 1 s gives 1.017. The input ends
    // without quit, which also counts as a normal end.
    EXPECT_EQ(out, "ok t=0.000\nok t=0.017\nerror the line is longer than 4096 bytes\nok t=1.017\n");
}

// An application whose launch reports failure, the one case the probe cannot produce.
class FailingApp : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST_F(HeadlessRun, AFailedLaunchExitsWithOne) {
    // Calls the runner directly, since the fixture's run is tied to the probe's factory.
    eng::ProgramOptions options;
    options.headless = true;
    std::istringstream in;
    std::ostringstream o, e;
    int rc = eng::runHeadless(
        options, dir.string(), [] { return std::make_unique<FailingApp>(); }, in, o, e);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(e.str(), "vestrimo: the application did not finish launching\n");
}

} // namespace
