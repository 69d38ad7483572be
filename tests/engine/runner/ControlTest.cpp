#include "engine/runner/Control.h"

#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/runner/Runner.h"
#include "tests/engine/runner/Probe.h"

namespace {

using eng::Runner;
using Lines = std::vector<std::string>;

// Answers and trace lines in the order they come, as the program prints them.
class ControlTest : public testing::Test {
  protected:
    ControlTest() {
        eng::RunnerOptions options;
        options.trace = [this](const eng::TraceEvent& e) {
            if (e.kind != "probe-update") out.push_back(e.line());
        };
        runner = std::make_unique<Runner>(options, probe::makeProbe);
        session = std::make_unique<eng::ControlSession>(*runner,
                                                        [this](const std::string& l) { out.push_back(l); });
        out.clear(); // the launch's own trace
    }
    Lines take() { return std::exchange(out, {}); }

    Lines out;
    std::unique_ptr<Runner> runner;
    std::unique_ptr<eng::ControlSession> session;
};

struct BadCommand {
    const char* line;
    const char* answer;
};
std::ostream& operator<<(std::ostream& os, const BadCommand& c) {
    return os << c.line;
}

class ControlErrors : public ControlTest, public testing::WithParamInterface<BadCommand> {};

TEST_P(ControlErrors, AnswerErrorAndDoNothing) {
    EXPECT_TRUE(session->handle(GetParam().line));
    EXPECT_EQ(take(), (Lines{GetParam().answer}));
    EXPECT_EQ(runner->framesRun(), 0u);
    EXPECT_EQ(eng::Director::getInstance()->queuedInput(), 0u);
    // The session goes on.
    EXPECT_TRUE(session->handle("frames 1"));
    EXPECT_EQ(take(), (Lines{"ok"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlErrors,
    testing::Values(BadCommand{"jump", "error unknown command 'jump'"},
                    BadCommand{"1.0 tap 3 4", "error unknown command '1.0'"},
                    BadCommand{"tap 1", "error 'tap' needs X and Y, got 1 field(s)"},
                    BadCommand{"down 1 2 3", "error 'down' takes X and Y only, got extra '3'"},
                    BadCommand{"move a 2", "error 'move': X 'a' is not a number"},
                    BadCommand{"key home", "error unknown key 'home' (back, menu, enter or space)"},
                    BadCommand{"background please", "error 'background' takes no arguments, got 'please'"},
                    BadCommand{"dump all", "error 'dump' takes no arguments, got 'all'"},
                    BadCommand{"advance", "error 'advance' needs a number of seconds"},
                    BadCommand{"advance x", "error 'advance': 'x' is not a number"},
                    BadCommand{"advance -1", "error 'advance': seconds must be from 0 to 86400"},
                    BadCommand{"advance nan", "error 'advance': seconds must be from 0 to 86400"},
                    BadCommand{"advance 1e9", "error 'advance': seconds must be from 0 to 86400"},
                    BadCommand{"advance 1 2",
                               "error 'advance' takes a number of seconds only, got extra '2'"},
                    BadCommand{"frames 1.5", "error 'frames': '1.5' is not a whole number"},
                    BadCommand{"frames -1", "error 'frames': '-1' is not a whole number"},
                    BadCommand{"frames 99999999", "error 'frames': at most 5184000 frames at a time"},
                    BadCommand{"quit now", "error 'quit' takes no arguments, got 'now'"}));

TEST_F(ControlTest, TapRunsTheDownsFrameAndTheUpWaitsForTheNextAdvance) {
    EXPECT_TRUE(session->handle("tap 100 200"));
    EXPECT_EQ(take(), (Lines{"0.000 probe-touch began 100 200", "ok"}));
    EXPECT_EQ(runner->framesRun(), 1u);
    EXPECT_EQ(eng::Director::getInstance()->queuedInput(), 1u); // the up
    EXPECT_TRUE(session->handle("advance 0.5"));
    EXPECT_EQ(take(), (Lines{"0.017 probe-touch ended 100 200", "ok"}));
    EXPECT_EQ(runner->now(), 0.5);
}

TEST_F(ControlTest, TouchEventsQueueWithoutTimeMoving) {
    for (const char* line : {"down 1 2", "move 3 4", "  # a comment", "", "up 3 4"})
        EXPECT_TRUE(session->handle(line));
    EXPECT_EQ(take(), (Lines{"ok", "ok", "ok"}));
    EXPECT_EQ(runner->framesRun(), 0u);
    EXPECT_TRUE(session->handle("frames 2"));
    EXPECT_EQ(take(), (Lines{"0.000 probe-touch began 1 2", "0.000 probe-touch moved 3 4",
                             "0.000 probe-touch ended 3 4", "ok"}));
    EXPECT_EQ(runner->framesRun(), 2u);
}

TEST_F(ControlTest, DumpBackgroundAndForegroundAnswerAtOnce) {
    EXPECT_TRUE(session->handle("dump"));
    Lines dump = take();
    ASSERT_EQ(dump.size(), 3u);
    EXPECT_EQ(dump[0].rfind("Scene name=- ", 0), 0u);
    EXPECT_EQ(dump[1].rfind("  Layer name=ProbeLayer ", 0), 0u);
    EXPECT_EQ(dump[2], "ok");
    EXPECT_TRUE(session->handle("background"));
    EXPECT_TRUE(session->handle("foreground"));
    EXPECT_EQ(take(), (Lines{"0.000 probe-app background", "ok", "0.000 probe-app foreground", "ok"}));
    EXPECT_EQ(runner->framesRun(), 0u);
}

TEST_F(ControlTest, TheSessionIsOverOnQuitOrWhenTheGameEnds) {
    EXPECT_TRUE(session->handle("frames 3"));
    EXPECT_TRUE(session->handle("key back"));
    EXPECT_EQ(take(), (Lines{"ok", "ok"}));
    EXPECT_FALSE(session->handle("advance 1")); // the probe ends on the back key's release
    EXPECT_EQ(take(), (Lines{"0.050 probe-key pressed", "0.050 probe-key released", "0.050 end", "ok"}));
    EXPECT_EQ(runner->framesRun(), 4u);
}

TEST_F(ControlTest, QuitAnswersOk) {
    EXPECT_FALSE(session->handle("quit"));
    EXPECT_EQ(take(), (Lines{"ok"}));
}

} // namespace
