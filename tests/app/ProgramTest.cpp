// End-to-end tests of the built `vestrimo` program, run on its built-in demo
// (--demo) so that they do not depend on the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using programtest::Result;

// Compares whole lines, time included, so one extra field or a tick of 1/60 s more fails the
// match. Dump lines, of which only some fields are known here, are searched by prefix instead.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each test works in a folder of its own making, and gtest builds a new fixture for each test, so
// entries a test adds to `env` do not reach the next one.
class Program : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the path, so whatever an earlier one left is removed first; removing a
        // missing folder is no error.
        dir = fs::temp_directory_path() / ("program-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "assets");
        fs::create_directories(dir / "extra");
        // Starts empty and becomes the program's TMPDIR, so that a test can tell whether a run
        // left anything behind.
        fs::create_directories(dir / "tmp");
        // The game's assets folder for these runs: a stand-in size for the button.
        std::ofstream(dir / "assets" / "pictures.tsv") << "demo_button.png\t100\t40\n";
        env = {"VESTRIMO_ASSETS=" + (dir / "assets").string(), "TMPDIR=" + (dir / "tmp").string()};
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary, closed at the end of its statement, so the text is on disk before
    // the path goes to the program. It creates no folders: `name` must lie in one that exists.
    std::string file(const std::string& name, const std::string& text) {
        std::ofstream((dir / name).string()) << text;
        return (dir / name).string();
    }
    // Runs the program on its built-in demo.
    Result run(std::vector<std::string> args, const std::string& input = {}) {
        // `args` is this function's own copy, so the caller's list stays as it was. `env` is read
        // at the call, so a test must change it before calling run().
        args.push_back("--demo");
        return programtest::runProgram(VESTRIMO_PROGRAM, args, input, env);
    }

    fs::path dir;
    std::vector<std::string> env;
};

TEST_F(Program, TraceAndScriptEndToEnd) {
    // Frames are 1/60 s apart. The second tap goes down at 1 s and up one frame later, at 1.017,
    // so the dump at 1.1 catches the balloon about five frames after its press.
    std::string script = file("run.txt", "# press the button, pop the balloon, look, leave\n"
                                         "0.5 tap 320 300\n"
                                         "1 tap 320 640\n"
                                         "1.1 dump\n"
                                         "2 background\n"
                                         "2.5 foreground\n"
                                         "3 key back\n");
    Result r = run({"--headless", "--trace", "--script", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto lines = r.lines();
    // Stops the test here, since front() and back() of an empty list are undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "0.000 music play demo_music.mp3 loop=1");
    EXPECT_TRUE(contains(lines, "0.000 scene DemoLayer"));
    // The tap at 0.5 s: the down in frame 30, the up (and the press) in frame 31.
    EXPECT_TRUE(contains(lines, "0.517 effect play demo_click.mp3 loop=0 id=1"));
    EXPECT_TRUE(contains(lines, "0.517 store set demoButtonPressed true"));
    EXPECT_TRUE(contains(lines, "0.517 store flush"));
    EXPECT_TRUE(contains(lines, "2.000 music volume 0"));
    EXPECT_TRUE(contains(lines, "2.500 effects volume 1"));
    // No --seconds is given: the back key at 3 s is what ends this run.
    EXPECT_EQ(lines.back(), "3.000 end");
    // The dump comes after the frame at 1.1 s: the button has the stand-in size from the assets folder, the
    // balloon is fading.
    auto button = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        // rfind with position 0 looks only at the start of the line, so this means "begins with".
        // The four spaces are the sprite's depth in the dumped tree.
        return l.rfind("    Sprite name=demo_button.png ", 0) == 0;
    });
    ASSERT_NE(button, lines.end());
    // The spaces on both sides make the field exact: 100,40 cannot match the beginning of 100,400.
    EXPECT_NE(button->find(" size=100,40 "), std::string::npos) << *button;
    // The box gives the corner and the size: around the centre 320,300, x is 320 - 100/2 = 270 and
    // y is 300 - 40/2 = 280.
    EXPECT_NE(button->find(" box=270,280,100,40"), std::string::npos) << *button;
    auto balloon = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("    Sprite name=demo_balloon.png ", 0) == 0;
    });
    ASSERT_NE(balloon, lines.end());
    EXPECT_NE(balloon->find(" opacity=212 "), std::string::npos) << *balloon;
    EXPECT_NE(balloon->find(" actions=1 "), std::string::npos) << *balloon;
    auto volume = std::find(lines.begin(), lines.end(), "2.000 music volume 0");
    // Iterator order is output order: the dump is printed among the trace lines at its own time,
    // before the line of 2 s. That `volume` was found at all is covered by the same line's check
    // above.
    EXPECT_LT(balloon, volume);
}

TEST_F(Program, AnAssetsFolderOnTheCommandLineWins) {
    std::ofstream(dir / "extra" / "pictures.tsv") << "demo_button.png\t20\t30\n";
    // The environment still names the folder with the 100 by 40 button, so a size of 20,30 can
    // only come from --assets. With the end and the dump both at 0, the dump is still printed.
    Result r = run({"--headless", "--seconds", "0", "--dump-at", "0", "--assets", (dir / "extra").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Sprite name=demo_button.png pos=320,300 size=20,30 "), std::string::npos) << r.out;
}

TEST_F(Program, ABadScriptRunsNothingAndExitsWithTwo) {
    std::string script = file("bad.txt", "0.5 tap 320 300\n\n1 jump 1 2\n");
    Result r = run({"--headless", "--trace", "--script", script});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "script:3: unknown event 'jump'\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(Program, ABadCommandLineExitsWithTwo) {
    Result r = run({"--headless", "--frame", "big"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("vestrimo: --frame wants WxH", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("usage: vestrimo --headless"), std::string::npos);
}

TEST_F(Program, WithoutHeadlessTheWindowBuildIsMissing) {
#ifdef VESTRIMO_HAS_WINDOW
    GTEST_SKIP() << "this build has a window backend";
#endif
    Result r = run({"--seconds", "1"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("the window build is not available"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(Program, WithoutADisplayTheWindowSaysSoAndHowToRunAnyway) {
#ifndef VESTRIMO_HAS_WINDOW
    GTEST_SKIP() << "this build has no window backend";
#endif
    // These entries blank what the program would inherit from the tester's session. The driver is
    // blanked too, as SDL can be told to use one that needs no display.
    env.insert(env.end(), {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
    Result r = run({"--seconds", "1", "--trace"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("vestrimo: there is no display to open a window on", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, ""); // nothing ran
}

TEST_F(Program, SecondsLimitTheRunAndTheGivenStoreKeepsTheSettings) {
    // SetUp makes no `keep` folder, so the program has to create it.
    std::string store = (dir / "keep" / "settings.txt").string();
    std::string script = file("press.txt", "0 tap 320 300\n");
    Result r = run({"--headless", "--trace", "--seconds", "0.5", "--store", store, "--script", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A run stopped by its time limit prints no end line, unlike one ended by the back key.
    EXPECT_FALSE(contains(r.lines(), "0.500 end"));
    // Down in frame 0, up in frame 1: 1/60 s prints as 0.017.
    EXPECT_TRUE(contains(r.lines(), "0.017 store flush"));
    std::ifstream in(store);
    std::stringstream text;
    text << in.rdbuf();
    // The file holds the flag as 1 where the trace prints true.
    EXPECT_EQ(text.str(), "vestrimo-settings 1\ndemoButtonPressed\t1\n");
    // The default store is a temporary file that is gone afterwards.
    r = run({"--headless", "--seconds", "0.5", "--script", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The script presses the button again, so this run too has a setting to store.
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST_F(Program, ControlModeThroughAPipe) {
    Result r = run({"--headless", "--control", "--trace"}, "advance 0.5\n"
                                                           "tap 320 300\n"
                                                           "frames 1\n"
                                                           "jump\n"
                                                           "advance soon\n"
                                                           "# nothing to say\n"
                                                           "dump\n"
                                                           "background\n"
                                                           "key back\n"
                                                           "foreground\n"
                                                           "frames 1\n"
                                                           "advance 1\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.lines();
    // Split the answers at each ok/error.
    std::vector<std::vector<std::string>> answers(1);
    // A line that closes an answer also opens a new, empty group. Output that ends with a complete
    // answer therefore leaves one empty group at the end, which is checked and then dropped.
    for (const auto& l : lines) {
        answers.back().push_back(l);
        if (l.rfind("ok t=", 0) == 0 || l.rfind("error ", 0) == 0) answers.emplace_back();
    }
    ASSERT_TRUE(answers.back().empty()) << "output does not end with an answer: " << r.out;
    answers.pop_back();
    // The launch and ten of the twelve input lines answer; the comment gives none and the last
    // line is not read.
    ASSERT_EQ(answers.size(), 11u) << r.out;
    EXPECT_EQ(answers[0].back(), "ok t=0.000"); // the launch
    EXPECT_TRUE(contains(answers[0], "0.000 scene DemoLayer"));
    EXPECT_EQ(answers[1], (std::vector<std::string>{"ok t=0.500"}));
    EXPECT_EQ(answers[2], (std::vector<std::string>{"ok t=0.517"})); // the down, frame 31
    EXPECT_EQ(answers[3], (std::vector<std::string>{"0.533 effect play demo_click.mp3 loop=0 id=1",
                                                    "0.533 store set demoButtonPressed true",
                                                    "0.533 store flush", "ok t=0.533"}));
    // A bad command gets its error as the whole answer and neither ends the program nor moves
    // time: the dump below still says 0.533.
    EXPECT_EQ(answers[4], (std::vector<std::string>{"error unknown command 'jump'"}));
    EXPECT_EQ(answers[5], (std::vector<std::string>{"error 'advance': 'soon' is not a number"}));
    ASSERT_EQ(answers[6].size(), 8u); // scene, layer, background, star, cloud, button, balloon, ok
    EXPECT_EQ(answers[6][0].rfind("Scene name=- ", 0), 0u);
    EXPECT_EQ(answers[6][1].rfind("  Layer name=DemoLayer ", 0), 0u);
    EXPECT_EQ(answers[6][7], "ok t=0.533");
    EXPECT_EQ(answers[7],
              (std::vector<std::string>{"0.533 music volume 0", "0.533 effects volume 0", "ok t=0.533"}));
    // The key is accepted while the app is in the background, but nothing happens until a frame
    // runs.
    EXPECT_EQ(answers[8], (std::vector<std::string>{"ok t=0.533"}));
    EXPECT_EQ(answers[9],
              (std::vector<std::string>{"0.533 music volume 1", "0.533 effects volume 1", "ok t=0.533"}));
    // The back key is delivered with the next frame and ends the program: `advance 1` is never read.
    EXPECT_EQ(answers[10], (std::vector<std::string>{"0.550 end", "ok t=0.550"}));
}

} // namespace
