/*
 * Checks which addresses the desktop opener accepts and what happens to the child process it
 * starts for them. The accept table needs no process, while the fixture tests put a shell script
 * named xdg-open first on PATH and read back the report it writes. Starting a program is
 * asynchronous, so the tests poll for the report file and then poll /proc until this process has
 * no children left. PATH belongs to the whole process, so each test's change to it is undone in
 * TearDown.
 */
#include "engine/platform/desktop/DesktopUrlOpener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using eng::DesktopUrlOpener;

// The scheme matches in either letter case and needs both "//" and something after it. Spaces and
// shell characters may pass because the address is handed over as one argument, but control
// characters and anything in front of the scheme are refused.
TEST(DesktopUrlOpener, AcceptsOnlyHttpAndHttps) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"http://example.com/", true},
        {"https://example.com/app?id=1&x=2", true},
        {"HTTPS://Example.com", true},
        {"https://example.com/a b;c$(d)", true},
        {"https://", false},
        {"http:", false},
        {"https:example.com", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"market://details?id=1", false},
        {"javascript:alert(1)", false},
        {"httpx://example.com", false},
        {"-https://example.com", false},
        {"--help", false},
        {" https://example.com", false},
        {"", false},
        {"https://example.com/\n", false},
        {"https://exa\tmple.com/", false},
        {"https://example.com/\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopUrlOpener::accepts(c.url), c.ok) << c.url;
    EXPECT_FALSE(DesktopUrlOpener::accepts(std::string("https://a\0b", 11)));
}

// A fake `xdg-open` first on PATH that writes its argument count, each
// argument in brackets and where its stdin and stdout lead.
class FakeXdgOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/eng-url-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        out = dir / "argv";
        const fs::path script = dir / "xdg-open";
        // The temporary stream closes at the end of this statement, before the script can be
        // started. In the script, $$ stays the shell's own pid inside $(...), so the links read
        // are those of the script and not of the substitution's pipe. Writing to a .tmp name and
        // renaming it makes the report appear whole or not at all.
        std::ofstream(script)
            << "#!/bin/sh\n"
            << "out='" << out.string() << "'\n"
            << "in=$(readlink /proc/$$/fd/0); so=$(readlink /proc/$$/fd/1)\n"
            << "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;\n"
            << "  echo \"stdin=$in\"; echo \"stdout=$so\"; } > \"$out.tmp\"\n"
            << "mv \"$out.tmp\" \"$out\"\n";
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        hadPath = path != nullptr;
        // The old PATH stays behind the new directory because the script itself needs readlink and
        // mv from it.
        setPath(dir.string() + ":" + oldPath);
    }
    void TearDown() override {
        if (hadPath)
            setenv("PATH", oldPath.c_str(), 1);
        else
            unsetenv("PATH");
        // A script that is still running would write into the directory while it is being deleted,
        // so the children have to be gone first.
        waitForNoChildren();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static void setPath(const std::string& p) { setenv("PATH", p.c_str(), 1); }

    std::string waitForOutput() {
        // Waits at most 1000 x 10 ms, about 10 s. If the report never appears the result is an
        // empty string, which fails the caller's comparison.
        for (int i = 0; i < 1000 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Children of this process still in the process table (running or zombie).
    static std::vector<std::string> children() {
        std::vector<std::string> found;
        const std::string me = std::to_string(getpid());
        for (const auto& entry : fs::directory_iterator("/proc")) {
            // Entries that are not processes have no readable stat line, and a process can vanish
            // between listing and opening. Both end in a failed getline and are skipped.
            std::ifstream in(entry.path() / "stat");
            std::string stat;
            if (!std::getline(in, stat)) continue;
            // The command name sits in parentheses and may itself contain spaces or parentheses,
            // so fields are split after the last one. From "412 (a) b) Z 400" the rest is "Z 400":
            // state Z, parent 400.
            const auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 1));
            std::string state, ppid;
            rest >> state >> ppid;
            if (ppid == me) found.push_back(entry.path().filename().string() + " " + state);
        }
        return found;
    }
    // A zombie still counts as a child, so true means that every child has been waited for, not
    // merely that it has exited.
    static bool waitForNoChildren() {
        for (int i = 0; i < 1000; ++i) {
            if (children().empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path dir, out;
    std::string oldPath;
    // Tells an unset PATH from an empty one, since oldPath is empty in both cases.
    bool hadPath = false;
};

TEST_F(FakeXdgOpen, PassesTheAddressAsOneUnexpandedArgument) {
    // Each marker file would be created by a different shell construct: a semicolon, $(...) and
    // backticks. $HOME and * would change the reported text if they were expanded.
    const std::string url = "https://example.com/a b;touch " + (dir / "m1").string() + ";$(touch " +
                            (dir / "m2").string() + ")`touch " + (dir / "m3").string() + "` $HOME *";
    DesktopUrlOpener opener;
    ASSERT_TRUE(opener.open(url));

    EXPECT_EQ(waitForOutput(), "1\n[" + url + "]\nstdin=/dev/null\nstdout=/dev/null\n");
    EXPECT_TRUE(waitForNoChildren()) << "the child was not reaped";
    // The markers are looked for after the wait for the child, so a command it ran has had time to
    // leave one.
    for (const char* m : {"m1", "m2", "m3"})
        EXPECT_FALSE(fs::exists(dir / m)) << m << ": the address ran a command";
}

TEST_F(FakeXdgOpen, ReapsEveryChild) {
    DesktopUrlOpener opener;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(opener.open("https://example.com/" + std::to_string(i)));
    // Returns when the first script to finish has written its report; the remaining ones are
    // covered by the wait below.
    waitForOutput();
    const bool none = waitForNoChildren();
    EXPECT_TRUE(none) << "left: " << testing::PrintToString(children());
}

TEST_F(FakeXdgOpen, RefusedAddressesStartNothing) {
    DesktopUrlOpener opener;
    for (const char* url :
         {"file:///etc/passwd", "ftp://example.com/", "https://example.com/\nx", "--version"})
        EXPECT_FALSE(opener.open(url)) << url;
    // Checked at once, without polling: a refusal has to come before any process is created.
    EXPECT_TRUE(children().empty());
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(FakeXdgOpen, FailingToStartIsReported) {
    fs::create_directory(dir / "empty");
    // Replaces PATH instead of extending it, so an xdg-open installed on the machine cannot be
    // found.
    setPath((dir / "empty").string());
    EXPECT_FALSE(DesktopUrlOpener().open("https://example.com/"));

    // Present but not executable.
    std::ofstream(dir / "empty" / "xdg-open") << "#!/bin/sh\n";
    EXPECT_FALSE(DesktopUrlOpener().open("https://example.com/"));

    EXPECT_FALSE(DesktopUrlOpener("no-such-opener-program").open("https://example.com/"));
}

} // namespace
