// End-to-end tests of the built `vestrimo` program, run on its built-in demo
// (--demo) so that they do not depend on the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string out, err;
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            v.push_back(l);
        return v;
    }
};

// Runs the program with `args`, feeding `input` on its standard input, with
// extra environment entries `env` ("NAME=value").
Result runProgram(const std::vector<std::string>& args, const std::string& input = {},
                  const std::vector<std::string>& env = {}) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) ADD_FAILURE() << "pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> argStore{VESTRIMO_PROGRAM};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    envStore.insert(envStore.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, VESTRIMO_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    Result result;
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << VESTRIMO_PROGRAM;
        close(in[1]), close(out[0]), close(err[0]);
        return result;
    }
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int inFd = in[1];
    if (input.empty()) close(inFd), inFd = -1;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (poll(fds, inFd >= 0 ? 3 : 2, 10000) <= 0) {
            ADD_FAILURE() << "the program hung";
            kill(pid, SIGKILL);
            break;
        }
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            else
                (i == 0 ? outOpen : errOpen) = false;
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(inFd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == input.size()) close(inFd), inFd = -1;
        }
    }
    if (inFd >= 0) close(inFd);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class Program : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("program-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "assets");
        fs::create_directories(dir / "extra");
        fs::create_directories(dir / "tmp");
        // The game's assets folder for these runs: a stand-in size for the button.
        std::ofstream(dir / "assets" / "pictures.tsv") << "demo_button.png\t100\t40\n";
        env = {"VESTRIMO_ASSETS=" + (dir / "assets").string(), "TMPDIR=" + (dir / "tmp").string()};
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::string& text) {
        std::ofstream((dir / name).string()) << text;
        return (dir / name).string();
    }
    // Runs the program on its built-in demo.
    Result run(std::vector<std::string> args, const std::string& input = {}) {
        args.push_back("--demo");
        return runProgram(args, input, env);
    }

    fs::path dir;
    std::vector<std::string> env;
};

TEST_F(Program, TraceAndScriptEndToEnd) {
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
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "0.000 music play demo_music.mp3 loop=1");
    EXPECT_TRUE(contains(lines, "0.000 scene DemoLayer"));
    // The tap at 0.5 s: the down in frame 30, the up (and the press) in frame 31.
    EXPECT_TRUE(contains(lines, "0.517 effect play demo_click.mp3 loop=0 id=1"));
    EXPECT_TRUE(contains(lines, "0.517 store set demoButtonPressed true"));
    EXPECT_TRUE(contains(lines, "0.517 store flush"));
    EXPECT_TRUE(contains(lines, "2.000 music volume 0"));
    EXPECT_TRUE(contains(lines, "2.500 effects volume 1"));
    EXPECT_EQ(lines.back(), "3.000 end");
    // The dump comes after the frame at 1.1 s: the button has the stand-in size from the assets folder, the
    // balloon is fading.
    auto button = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("    Sprite name=demo_button.png ", 0) == 0;
    });
    ASSERT_NE(button, lines.end());
    EXPECT_NE(button->find(" size=100,40 "), std::string::npos) << *button;
    EXPECT_NE(button->find(" box=270,280,100,40"), std::string::npos) << *button;
    auto balloon = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("    Sprite name=demo_balloon.png ", 0) == 0;
    });
    ASSERT_NE(balloon, lines.end());
    EXPECT_NE(balloon->find(" opacity=212 "), std::string::npos) << *balloon;
    EXPECT_NE(balloon->find(" actions=1 "), std::string::npos) << *balloon;
    auto volume = std::find(lines.begin(), lines.end(), "2.000 music volume 0");
    EXPECT_LT(balloon, volume);
}

TEST_F(Program, AnAssetsFolderOnTheCommandLineWins) {
    std::ofstream(dir / "extra" / "pictures.tsv") << "demo_button.png\t20\t30\n";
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

TEST_F(Program, SecondsLimitTheRunAndTheGivenStoreKeepsTheSettings) {
    std::string store = (dir / "keep" / "settings.txt").string();
    std::string script = file("press.txt", "0 tap 320 300\n");
    Result r = run({"--headless", "--trace", "--seconds", "0.5", "--store", store, "--script", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(contains(r.lines(), "0.500 end"));
    EXPECT_TRUE(contains(r.lines(), "0.017 store flush"));
    std::ifstream in(store);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "vestrimo-settings 1\ndemoButtonPressed\t1\n");
    // The default store is a temporary file that is gone afterwards.
    r = run({"--headless", "--seconds", "0.5", "--script", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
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
    for (const auto& l : lines) {
        answers.back().push_back(l);
        if (l == "ok" || l.rfind("error ", 0) == 0) answers.emplace_back();
    }
    ASSERT_TRUE(answers.back().empty()) << "output does not end with an answer: " << r.out;
    answers.pop_back();
    ASSERT_EQ(answers.size(), 11u) << r.out;
    EXPECT_EQ(answers[0].back(), "ok"); // the launch
    EXPECT_TRUE(contains(answers[0], "0.000 scene DemoLayer"));
    EXPECT_EQ(answers[1], (std::vector<std::string>{"ok"}));
    EXPECT_EQ(answers[2], (std::vector<std::string>{"ok"})); // the down, frame 31
    EXPECT_EQ(answers[3], (std::vector<std::string>{"0.533 effect play demo_click.mp3 loop=0 id=1",
                                                    "0.533 store set demoButtonPressed true",
                                                    "0.533 store flush", "ok"}));
    EXPECT_EQ(answers[4], (std::vector<std::string>{"error unknown command 'jump'"}));
    EXPECT_EQ(answers[5], (std::vector<std::string>{"error 'advance': 'soon' is not a number"}));
    ASSERT_EQ(answers[6].size(), 8u); // scene, layer, background, star, cloud, button, balloon, ok
    EXPECT_EQ(answers[6][0].rfind("Scene name=- ", 0), 0u);
    EXPECT_EQ(answers[6][1].rfind("  Layer name=DemoLayer ", 0), 0u);
    EXPECT_EQ(answers[7], (std::vector<std::string>{"0.533 music volume 0", "0.533 effects volume 0", "ok"}));
    EXPECT_EQ(answers[8], (std::vector<std::string>{"ok"}));
    EXPECT_EQ(answers[9], (std::vector<std::string>{"0.533 music volume 1", "0.533 effects volume 1", "ok"}));
    // The back key is delivered with the next frame and ends the program: `advance 1` is never read.
    EXPECT_EQ(answers[10], (std::vector<std::string>{"0.550 end", "ok"}));
}

} // namespace
