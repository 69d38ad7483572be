/*
 * Feeds text commands to a ControlSession that drives a Runner holding the probe game, and
 * compares the whole transcript, trace lines and answers together, with an exact list. Both write
 * into one vector, so the order of the lines is tested as much as their text. Each answer carries
 * the runner's clock: the first frame is at 0.000 and later ones are a sixtieth of a second apart,
 * so after n frames run singly it shows (n-1)/60, as 0.033 after three. Touches and keys are
 * queued and reach the game with a frame, while background and foreground are traced at once.
 */
#include "engine/runner/Control.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/director/Director.h"
#include "engine/runner/Runner.h"
#include "tests/engine/runner/Probe.h"

namespace {

using eng::Runner;
using Lines = std::vector<std::string>;

// Answers and trace lines in the order they come, as the program prints them.
class ControlTest : public testing::Test {
  protected:
    // The trace callback must be in the options before the Runner is made, and the session takes a
    // reference to that Runner, so the order of these steps is fixed.
    ControlTest() {
        eng::RunnerOptions options;
        options.trace = [this](const eng::TraceEvent& e) {
            // Update events are left out so that the expected lists need only touches, keys, app
            // changes and the end.
            if (e.kind != "probe-update") out.push_back(e.line());
        };
        runner = std::make_unique<Runner>(options, probe::makeProbe);
        session = std::make_unique<eng::ControlSession>(*runner,
                                                        [this](const std::string& l) { out.push_back(l); });
        out.clear(); // the launch's own trace
    }
    // Returns what came since the last call and leaves the list empty, so each check sees only the
    // lines of the commands just before it.
    Lines take() { return std::exchange(out, {}); }

    // Both callbacks write here through the captured this. Members are destroyed in reverse order,
    // so the session goes before the runner it refers to, and this list outlives both.
    Lines out;
    std::unique_ptr<Runner> runner;
    std::unique_ptr<eng::ControlSession> session;
};

struct BadCommand {
    const char* line;
    const char* answer;
};
// GoogleTest finds this by argument-dependent lookup and names a failing row by its command
// instead of by the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const BadCommand& c) {
    return os << c.line;
}

class ControlErrors : public ControlTest, public testing::WithParamInterface<BadCommand> {};

// A refused command still returns true, since the result says whether the session goes on and not
// whether the line was good. No frame may run and no input may stay queued, which is why the
// following frame is still the one at 0.000.
TEST_P(ControlErrors, AnswerErrorAndDoNothing) {
    EXPECT_TRUE(session->handle(GetParam().line));
    EXPECT_EQ(take(), (Lines{GetParam().answer}));
    EXPECT_EQ(runner->framesRun(), 0u);
    EXPECT_EQ(eng::Director::getInstance()->queuedInput(), 0u);
    // The session goes on.
    EXPECT_TRUE(session->handle("frames 1"));
    EXPECT_EQ(take(), (Lines{"ok t=0.000"}));
}

// Each row runs as its own test with a fresh fixture. "nan" parses as a number and is refused by
// the range check, unlike "x". The frame limit matches the one for seconds: 86400 * 60 = 5184000.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlErrors,
    testing::Values(
        BadCommand{"jump", "error unknown command 'jump'"},
        BadCommand{"1.0 tap 3 4", "error unknown command '1.0'"},
        BadCommand{"tap 1", "error 'tap' needs X and Y, got 1 field(s)"},
        BadCommand{"down 1 2 3 4", "error 'down' takes X, Y and a finger only, got extra '4'"},
        BadCommand{"move a 2", "error 'move': X 'a' is not a number"},
        BadCommand{"tap 1 2 10", "error 'tap': finger '10' is not a whole number from 0 to 9"},
        BadCommand{"up 1 2 -1", "error 'up': finger '-1' is not a whole number from 0 to 9"},
        BadCommand{"move 1 2 1.5", "error 'move': finger '1.5' is not a whole number from 0 to 9"},
        BadCommand{"cancel 1", "error 'cancel' needs X and Y, got 1 field(s)"},
        BadCommand{"cancel 1 2 3 now", "error 'cancel' takes X, Y and a finger only, got extra 'now'"},
        BadCommand{"key home", "error unknown key 'home' (back, menu, enter or space)"},
        BadCommand{"background please", "error 'background' takes no arguments, got 'please'"},
        BadCommand{"advance", "error 'advance' needs a number of seconds"},
        BadCommand{"advance x", "error 'advance': 'x' is not a number"},
        BadCommand{"advance -1", "error 'advance': seconds must be from 0 to 86400"},
        BadCommand{"advance nan", "error 'advance': seconds must be from 0 to 86400"},
        BadCommand{"advance 1e9", "error 'advance': seconds must be from 0 to 86400"},
        BadCommand{"advance 1 2", "error 'advance' takes a number of seconds only, got extra '2'"},
        BadCommand{"frames 1.5", "error 'frames': '1.5' is not a whole number"},
        BadCommand{"frames -1", "error 'frames': '-1' is not a whole number"},
        BadCommand{"frames 99999999", "error 'frames': at most 5184000 frames at a time"},
        BadCommand{"quit now", "error 'quit' takes no arguments, got 'now'"},
        // What a message echoes never reaches the terminal raw.
        BadCommand{"\x1b[2Jjump\x07", "error unknown command '\\x1b[2Jjump\\x07'"},
        BadCommand{"key it's\\", "error unknown key 'it\\'s\\\\' (back, menu, enter or space)"},
        BadCommand{"tap 1 \x7f", "error 'tap': Y '\\x7f' is not a number"}));

TEST_F(ControlTest, TapRunsTheDownsFrameAndTheUpWaitsForTheNextAdvance) {
    EXPECT_TRUE(session->handle("tap 100 200"));
    EXPECT_EQ(take(), (Lines{"0.000 probe-touch began 100 200", "ok t=0.000"}));
    EXPECT_EQ(runner->framesRun(), 1u);
    EXPECT_EQ(eng::Director::getInstance()->queuedInput(), 1u); // the up
    // The waiting up goes out with the first frame of the advance, at 1/60 = 0.017, not at its
    // end.
    EXPECT_TRUE(session->handle("advance 0.5"));
    EXPECT_EQ(take(), (Lines{"0.017 probe-touch ended 100 200", "ok t=0.500"}));
    // An exact comparison: the clock has to land on 0.5 itself, with no rounding error gathered
    // over the frames.
    EXPECT_EQ(runner->now(), 0.5);
}

// Five lines give three answers, because the comment and the empty line are accepted silently. All
// three touches then arrive in the first of the two frames, in queue order, and the second only
// moves the clock to 0.017.
TEST_F(ControlTest, TouchEventsQueueWithoutTimeMoving) {
    for (const char* line : {"down 1 2", "move 3 4", "  # a comment", "", "up 3 4"})
        EXPECT_TRUE(session->handle(line));
    EXPECT_EQ(take(), (Lines{"ok t=0.000", "ok t=0.000", "ok t=0.000"}));
    EXPECT_EQ(runner->framesRun(), 0u);
    EXPECT_TRUE(session->handle("frames 2"));
    EXPECT_EQ(take(), (Lines{"0.000 probe-touch began 1 2", "0.000 probe-touch moved 3 4",
                             "0.000 probe-touch ended 3 4", "ok t=0.017"}));
    EXPECT_EQ(runner->framesRun(), 2u);
}

// Finger 0 is the default and is traced without a finger field. The tap runs a frame of its own at
// 0.033, which first delivers the up of finger 1 queued before it. Its own up is then queued ahead
// of the up of finger 0, so at 0.050 finger 2 ends first.
TEST_F(ControlTest, ASecondFingerGoesDownWhileTheFirstIsHeld) {
    for (const char* line : {"down 10 20", "frames 1", "down 30 40 1", "move 31 41 1", "move 11 21",
                             "frames 1", "up 31 41 1", "tap 50 60 2", "up 11 21 0", "frames 1"})
        EXPECT_TRUE(session->handle(line));
    EXPECT_EQ(take(), (Lines{"ok t=0.000", "0.000 probe-touch began 10 20", "ok t=0.000", "ok t=0.000",
                             "ok t=0.000", "ok t=0.000", "0.017 probe-touch began 30 40 finger=1",
                             "0.017 probe-touch moved 31 41 finger=1", "0.017 probe-touch moved 11 21",
                             "ok t=0.017", "ok t=0.017", "0.033 probe-touch ended 31 41 finger=1",
                             "0.033 probe-touch began 50 60 finger=2", "ok t=0.033", "ok t=0.033",
                             "0.050 probe-touch ended 50 60 finger=2", "0.050 probe-touch ended 11 21",
                             "ok t=0.050"}));
}

// The clock goes on in the background, from 0.017 to 0.033, but the move queued beforehand is
// held. It is delivered at 0.050 ahead of the cancel, whose point is therefore 12 22 and not the
// 10 20 where the finger went down.
TEST_F(ControlTest, ACancelEndsATouchAndTheBackgroundCancelsTheTouchesStillDown) {
    for (const char* line : {"down 10 20", "down 30 40 1", "frames 1", "cancel 31 41 1", "frames 1",
                             "move 12 22", "background", "frames 1", "foreground", "frames 1"})
        EXPECT_TRUE(session->handle(line)) << line;
    // The cancel is delivered like an up; finger 0, still down, is cancelled by the background at its
    // last point, and the game, stopped meanwhile, sees that with its first frame back.
    EXPECT_EQ(take(), (Lines{"ok t=0.000", "ok t=0.000", "0.000 probe-touch began 10 20",
                             "0.000 probe-touch began 30 40 finger=1", "ok t=0.000", "ok t=0.000",
                             "0.017 probe-touch cancelled 31 41 finger=1", "ok t=0.017", "ok t=0.017",
                             "0.017 probe-app background", "ok t=0.017", "ok t=0.033",
                             "0.033 probe-app foreground", "ok t=0.033", "0.050 probe-touch moved 12 22",
                             "0.050 probe-touch cancelled 12 22", "ok t=0.050"}));
}

TEST_F(ControlTest, DumpBackgroundAndForegroundAnswerAtOnce) {
    EXPECT_TRUE(session->handle("dump"));
    Lines dump = take();
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(dump.size(), 3u);
    // rfind with position 0 can match only at the start, so this is a prefix check and the rest of
    // the line is left open.
    EXPECT_EQ(dump[0].rfind("Scene name=- ", 0), 0u);
    EXPECT_EQ(dump[1].rfind("  Layer name=ProbeLayer ", 0), 0u);
    EXPECT_EQ(dump[2], "ok t=0.000");
    EXPECT_TRUE(session->handle("background"));
    EXPECT_TRUE(session->handle("foreground"));
    EXPECT_EQ(take(), (Lines{"0.000 probe-app background", "ok t=0.000", "0.000 probe-app foreground",
                             "ok t=0.000"}));
    EXPECT_EQ(runner->framesRun(), 0u);
}

// The filtered lines must equal those of the full dump, indent included. A name that matches no
// node is not an error: it adds nothing, and the answer is still ok.
TEST_F(ControlTest, DumpWithNamesPrintsOnlyThoseNodes) {
    const Lines whole = runner->dump();
    ASSERT_EQ(whole.size(), 2u);
    struct Case {
        const char* line;
        Lines expected;
    };
    const Case cases[] = {
        {"dump ProbeLayer", {whole[1], "ok t=0.000"}},
        {"dump nothing-so-named ProbeLayer", {whole[1], "ok t=0.000"}},
        {"dump nothing-so-named", {"ok t=0.000"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(session->handle(c.line));
        EXPECT_EQ(take(), c.expected) << c.line;
    }
}

TEST_F(ControlTest, TheSessionIsOverOnQuitOrWhenTheGameEnds) {
    EXPECT_TRUE(session->handle("frames 3"));
    EXPECT_TRUE(session->handle("key back"));
    EXPECT_EQ(take(), (Lines{"ok t=0.033", "ok t=0.033"}));
    // The key waits in the queue until the frame at 0.050, where the game ends. The advance stops
    // there instead of going on to 1.033, and its ok is still printed although the call returns
    // false.
    EXPECT_FALSE(session->handle("advance 1")); // the probe ends on the back key's release
    EXPECT_EQ(take(),
              (Lines{"0.050 probe-key pressed", "0.050 probe-key released", "0.050 end", "ok t=0.050"}));
    EXPECT_EQ(runner->framesRun(), 4u);
}

TEST_F(ControlTest, QuitAnswersOk) {
    EXPECT_FALSE(session->handle("quit"));
    EXPECT_EQ(take(), (Lines{"ok t=0.000"}));
}

TEST_F(ControlTest, RunReadsLinesUpToTheLimitAndDropsALongerOneWhole) {
    // 4095 spaces and the "#" make exactly 4096 bytes without the newline, the longest line
    // accepted. The next one has 9 + 5000 = 5009 bytes. Were it cut rather than dropped whole, its
    // last 913 digits would be taken for another command and give a second error.
    const std::string longest(4096 - 1, ' ');
    std::istringstream in("frames 1\n" + longest + "#\n" + "frames 1 " + std::string(5000, '9') +
                          "\nframes 1\nquit\nframes 1\n");
    int answers = 0;
    // The callback runs once for each line read, whether or not it was answered: two frames
    // commands, the blank line, the overlong one and quit. The line after quit is not read.
    session->run(in, [&] { ++answers; });
    EXPECT_EQ(take(),
              (Lines{"ok t=0.000", "error the line is longer than 4096 bytes", "ok t=0.017", "ok t=0.017"}));
    EXPECT_EQ(answers, 5); // the blank 4096-byte line is read too, and gets no answer
    EXPECT_EQ(runner->framesRun(), 2u);
}

// The key is delivered by the second frames command, which ends the game, so the third gets no
// answer.
TEST_F(ControlTest, RunEndsWithTheInputOrTheGame) {
    std::istringstream in("frames 1\nkey back\nframes 1\nframes 1\n");
    session->run(in);
    EXPECT_EQ(take(), (Lines{"ok t=0.000", "ok t=0.000", "0.017 probe-key pressed",
                             "0.017 probe-key released", "0.017 end", "ok t=0.017"}));
    std::istringstream rest("frames 1");
    session->run(rest); // the game is over: nothing more is read
    // The position is still 0 only if no read was tried. Reading this line, which has no newline,
    // would reach the end of the input and make tellg return -1.
    EXPECT_EQ(rest.tellg(), 0);
    EXPECT_TRUE(take().empty());
}

} // namespace
