/*
 * Drives a small probe game through a runner frame by frame and checks the trace events that a
 * record keeps of it. The runner's time is the number of its last frame divided by 60, so the
 * tests can compare most times exactly. Touches, keys and timed callbacks go in through the
 * runner, reach the game with a frame, and come back as trace lines. A runner installs
 * process-wide services such as the director, the settings store, the asset roots and the
 * calendar, and a second one is refused while it lives, so tests that need several close the scope
 * of one before making the next.
 */
#include "engine/runner/Runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/picture/Texture.h"
#include "engine/platform/CalendarClock.h"
#include "engine/store/SettingsStore.h"
#include "tests/engine/runner/Probe.h"

namespace {

using eng::Runner;
using probe::makeProbe;
using probe::recording;
using Times = std::vector<double>;

// Frames per second as a double, so that 93 / k60 divides in floating point; with an int, 93 / 60
// would give 1.
constexpr double k60 = 60;

// advanceSeconds runs the frames that lie after the current time, up to and including the target,
// and returns how many ran; at the start frame 0 is still due. The counts add up to 1 + 60 + 30 +
// 0 + 3 = 94 frames, and since numbering starts at 0 the last of them is frame 93.
TEST(RunnerTime, AdvancingSecondsRunsTheFramesUpToThatTime) {
    // The record is declared before the runner, so it is destroyed after it and outlives any event
    // traced while the runner shuts down.
    probe::Record rec;
    Runner runner(recording(rec), makeProbe);
    ASSERT_TRUE(runner.launched());
    EXPECT_EQ(runner.now(), 0);
    EXPECT_EQ(runner.advanceSeconds(0), 1u); // frame 0 is at time 0
    EXPECT_EQ(runner.advanceSeconds(1), 60u);
    EXPECT_EQ(runner.now(), 1.0);
    EXPECT_EQ(runner.advanceSeconds(0.5), 30u);
    EXPECT_EQ(runner.now(), 1.5);
    EXPECT_EQ(runner.advanceSeconds(0.001), 0u); // no frame falls in (1.5, 1.501]
    EXPECT_EQ(runner.advanceFrames(3), 3u);
    EXPECT_EQ(runner.framesRun(), 94u);
    EXPECT_EQ(runner.now(), 93 / k60);
    EXPECT_EQ(rec.updates(), 94u);
}

// 36001 frames are numbers 0 to 36000, and 36000 / 60 is exactly 600. A clock that added 1/60
// frame after frame would collect rounding error, so the times are compared for equality and not
// within a tolerance.
TEST(RunnerTime, TraceTimesComeFromTheFrameCountWithoutDrift) {
    probe::Record rec;
    Runner runner(recording(rec), makeProbe);
    runner.advanceFrames(36001);
    EXPECT_EQ(runner.now(), 600.0);
    Times updates = rec.times("probe-update");
    ASSERT_EQ(updates.size(), 36001u);
    for (size_t k = 0; k < updates.size(); ++k)
        ASSERT_EQ(updates[k], static_cast<double>(k) / k60) << "frame " << k;
    EXPECT_EQ(eng::Trace::time(), 600.0); // between frames too
}

// runUntil checks its condition before it runs a frame and again after it, and its result says
// whether the condition came true within the seconds given.
TEST(RunnerTime, RunUntilStopsAtTheFirstFrameWhereTheConditionHolds) {
    probe::Record rec;
    Runner runner(recording(rec), makeProbe);
    EXPECT_TRUE(runner.runUntil([&] { return rec.updates() == 10; }, 5));
    EXPECT_EQ(runner.framesRun(), 10u);
    EXPECT_TRUE(runner.runUntil([] { return true; }, 5));
    EXPECT_EQ(runner.framesRun(), 10u); // already true: no frame
    EXPECT_FALSE(runner.runUntil([] { return false; }, 1));
    // A condition that stays false uses up the whole second: 60 frames on top of the first 10, so
    // the last one is number 69.
    EXPECT_EQ(runner.framesRun(), 70u);
    EXPECT_DOUBLE_EQ(runner.now(), 69 / k60);
}

struct TapCase {
    double at;
    uint64_t downFrame;
};
std::ostream& operator<<(std::ostream& os, const TapCase& c) {
    return os << "tap at " << c.at;
}

class RunnerTapTiming : public testing::TestWithParam<TapCase> {};

// The tap is queued from a timed callback, which runs just before its frame, so the down is
// delivered in that same frame. The up waits for the next one, so the game sees the finger held
// across two frames.
TEST_P(RunnerTapTiming, DownArrivesInTheFrameAtItsTimeAndUpOneFrameLater) {
    const TapCase c = GetParam();
    probe::Record rec;
    eng::RunnerOptions options;
    options.frame = {750, 1334}; // not the design size: points go through the view's scale
    Runner runner(recording(rec, options), makeProbe);
    runner.at(c.at, [&] { runner.queueTap({123.5f, 456.25f}); });
    runner.advanceSeconds(3);
    auto touches = rec.of("probe-touch");
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].details, "began 123.5 456.25");
    EXPECT_EQ(touches[0].time, Runner::frameTime(c.downFrame));
    EXPECT_EQ(touches[1].details, "ended 123.5 456.25");
    EXPECT_EQ(touches[1].time, Runner::frameTime(c.downFrame + 1));
}

// A time between frames goes to the next frame: 0.51 * 60 = 30.6 gives frame 31. Rounding noise
// must not cost a frame, so a time a hair past a frame still belongs to it: 2.0 + 1e-10 is
// 120.000000006 frames and stays at 120, while 2.0 + 1e-6 is 120.00006 frames and goes to 121.
INSTANTIATE_TEST_SUITE_P(Times, RunnerTapTiming,
                         testing::Values(TapCase{0, 0}, TapCase{0.5, 30}, TapCase{0.51, 31},
                                         TapCase{7 / k60, 7}, TapCase{0.1, 6}, TapCase{2.0 - 1e-10, 120},
                                         TapCase{2.0 + 1e-10, 120}, TapCase{2.0 + 1e-6, 121}));

// Callbacks that share a frame still run by their own times: 0.495 * 60 = 29.7 goes to frame 30,
// the frame of 0.5, yet d runs before a. Between a and c, both at 0.5, the order of adding
// decides.
TEST(RunnerInput, TimedCallbacksRunInTimeOrderTiesInTheOrderAdded) {
    probe::Record rec;
    Runner runner(recording(rec), makeProbe);
    std::vector<std::string> order;
    Times when;
    auto note = [&](const char* name) {
        return [&, name] {
            order.push_back(name);
            when.push_back(eng::Trace::time());
        };
    };
    runner.at(0.5, note("a"));
    runner.at(0.2, note("b"));
    runner.at(0.5, note("c"));
    runner.at(0.495, note("d")); // falls in the same frame as 0.5
    runner.at(0.5, note("after"), Runner::When::AfterFrame);
    runner.at(0.3, [&] { runner.at(0, note("added late")); }); // a time already past: at once
    runner.advanceSeconds(1);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "added late", "d", "a", "c", "after"}));
    // 0.2 s is frame 12 and 0.3 s is frame 18, and the callback added late reads the time of the
    // frame that added it. The after-frame callback also reads 0.5, since the clock moves on with
    // the next frame and not at the end of this one.
    EXPECT_EQ(when, (Times{12 / k60, 18 / k60, 0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(runner.pendingCallbacks(), 0u);
}

// Callbacks of both kinds mixed, in and out of time order, some adding
// more from within: each kind runs in time order (ties as added) in its own
// pass of the frame, and the ones not yet due wait.
TEST(RunnerInput, MixedCallbacksKeepTheirPassAndOrderAcrossManyFrames) {
    probe::Record rec;
    Runner runner(recording(rec), makeProbe);
    std::vector<std::string> order;
    auto note = [&](std::string name) {
        return [&, name] { order.push_back(name + "@" + std::to_string(runner.framesRun())); };
    };
    const auto after = Runner::When::AfterFrame;
    runner.at(3 / k60, note("b3"));
    runner.at(1 / k60, note("a1"), after);
    runner.at(1 / k60, note("b1"));
    runner.at(3 / k60, note("a3"), after);
    // Runs before frame 2 and adds callbacks while that pass is still going on, so adding must be
    // allowed in the middle of a pass. Two of the new times are already past; 5 / 60 is still to
    // come.
    runner.at(2 / k60, [&] {
        note("b2")();
        runner.at(1 / k60, note("b-late"));        // past, same pass
        runner.at(1 / k60, note("a-late"), after); // past, this frame's after pass
        runner.at(5 / k60, note("b5"));
    });
    runner.at(3 / k60, note("b3-tie"));
    runner.at(0, note("a0"), after);
    // These are the seven at() calls made so far; the three inside the frame 2 callback are not
    // added until it runs.
    EXPECT_EQ(runner.pendingCallbacks(), 7u);
    runner.advanceFrames(4);
    // framesRun() counts the frame itself once it has run: before-frame
    // callbacks of frame k see k, after-frame ones k + 1.
    EXPECT_EQ(order, (std::vector<std::string>{"a0@1", "b1@1", "a1@2", "b2@2", "b-late@2", "a-late@3", "b3@3",
                                               "b3-tie@3", "a3@4"}));
    EXPECT_EQ(runner.pendingCallbacks(), 1u);
    runner.advanceFrames(2);
    EXPECT_EQ(order.back(), "b5@5");
    EXPECT_EQ(runner.pendingCallbacks(), 0u);
}

// Queued touches wait for the next frame and carry its time. Five frames are numbers 0 to 4, so
// down and move arrive in frame 5 at 5 / 60 = 0.083, and up arrives in frame 6 at 0.100.
TEST(RunnerInput, TouchesQueuedBetweenFramesArriveWithTheNextFrameInOrder) {
    probe::Record rec;
    Runner runner(recording(rec), makeProbe);
    runner.advanceFrames(5);
    runner.queueDown({10, 20});
    runner.queueMove({30, 40});
    EXPECT_TRUE(rec.of("probe-touch").empty());
    runner.advanceFrames(1);
    runner.queueUp({50, 60});
    runner.advanceFrames(1);
    EXPECT_EQ(rec.lines("probe-touch"),
              (std::vector<std::string>{"0.083 probe-touch began 10 20", "0.083 probe-touch moved 30 40",
                                        "0.100 probe-touch ended 50 60"}));
}

// Frames keep being counted while the game is in the background; otherwise the callback that
// brings it back at 2 s would never come due.
TEST(RunnerInput, BackgroundStopsTheGameButNotTheClock) {
    probe::Record rec;
    Runner runner(recording(rec), makeProbe);
    runner.at(1, [&] { runner.background(); });
    runner.at(2, [&] { runner.foreground(); });
    runner.at(2.5, [&] { runner.queueTap({1, 1}); });
    runner.advanceSeconds(3);
    EXPECT_EQ(rec.times("probe-app", "background"), (Times{1.0}));
    EXPECT_EQ(rec.times("probe-app", "foreground"), (Times{2.0}));
    EXPECT_EQ(runner.now(), 3.0);
    // The probe stops the animation loop in the background: frames 60..119 ran no timers.
    Times updates = rec.times("probe-update");
    // Three seconds are frames 0 to 180, which is 181, less 60 without an update. The background
    // callback runs before frame 60, so that frame already has none; the foreground callback runs
    // before frame 120, so that frame has one again.
    ASSERT_EQ(updates.size(), 181u - 60u);
    EXPECT_EQ(updates[59], 59 / k60);
    EXPECT_EQ(updates[60], 2.0);
    // The director counts the frames it ran itself, 60 before the stop and 61 after the return,
    // and so falls 60 behind the runner.
    EXPECT_EQ(eng::Director::getInstance()->frameCount(), 121u);
    // After the stop the trace still carries the runner's clock, not the director's.
    EXPECT_EQ(rec.times("probe-touch"), (Times{2.5, 151 / k60}));
}

// What the game sees of its touches once it is back from the background, for
// what was given before it went there: every touch still down ends cancelled,
// at its last point, and nothing else.
struct BackgroundCase {
    const char* name;
    std::function<void(Runner&)> before;
    std::vector<std::string> after; // the probe's touch lines from the background on
    bool twice = false;             // sent to the background twice over
};

std::ostream& operator<<(std::ostream& os, const BackgroundCase& c) {
    return os << c.name;
}

class BackgroundTouches : public testing::TestWithParam<BackgroundCase> {};

TEST_P(BackgroundTouches, EndCancelledWhenStillDown) {
    const BackgroundCase& c = GetParam();
    probe::Record rec;
    Runner runner(recording(rec), makeProbe);
    runner.advanceFrames(1);
    c.before(runner);
    // Events up to here belong to the setup, so a begin delivered before the background is left
    // out of the comparison.
    const size_t mark = rec.events.size();
    runner.background();
    if (c.twice) runner.background();
    runner.advanceFrames(3); // stopped: nothing is delivered
    runner.foreground();
    runner.advanceFrames(2);
    std::vector<std::string> touches;
    for (size_t i = mark; i < rec.events.size(); ++i)
        if (rec.events[i].kind == "probe-touch") touches.push_back(rec.events[i].details);
    EXPECT_EQ(touches, c.after);
    EXPECT_EQ(rec.times("probe-app", "background").size(), c.twice ? 2u : 1u);
    // The director holds no touch any more: a later lift is dropped.
    const size_t seen = rec.of("probe-touch").size();
    // Lifts for the default finger and for finger 1. If either were still held, an ended line
    // would raise the count.
    runner.queueUp({1, 1});
    runner.queueUp({1, 1}, 1);
    runner.advanceFrames(1);
    EXPECT_EQ(rec.of("probe-touch").size(), seen);
}

INSTANTIATE_TEST_SUITE_P(Table, BackgroundTouches,
                         testing::Values(BackgroundCase{"FingerHeld",
                                                        [](Runner& r) {
                                                            r.queueDown({10, 20});
                                                            r.queueMove({30, 40});
                                                            r.advanceFrames(1);
                                                        },
                                                        {"cancelled 30 40"}},
                                         BackgroundCase{"MoveNotYetDelivered",
                                                        [](Runner& r) {
                                                            r.queueDown({10, 20});
                                                            r.advanceFrames(1);
                                                            // This move is still queued when the background
                                                            // comes. It is delivered ahead of the cancel, which
                                                            // then takes its point.
                                                            r.queueMove({50, 60});
                                                        },
                                                        {"moved 50 60", "cancelled 50 60"}},
                                         BackgroundCase{"BeginNotYetDelivered",
                                                        [](Runner& r) {
                                                            r.queueDown({5, 5});
                                                        },
                                                        {"began 5 5", "cancelled 5 5"}},
                                         BackgroundCase{"FingerLifted",
                                                        [](Runner& r) {
                                                            r.queueDown({10, 20});
                                                            r.advanceFrames(1);
                                                            r.queueUp({10, 20});
                                                            r.advanceFrames(1);
                                                        },
                                                        {}},
                                         BackgroundCase{"LiftNotYetDelivered",
                                                        [](Runner& r) {
                                                            r.queueDown({10, 20});
                                                            r.advanceFrames(1);
                                                            // The waiting lift ends the touch at its own point,
                                                            // 1 2; a cancel after it would end the same touch
                                                            // twice.
                                                            r.queueUp({1, 2});
                                                        },
                                                        {"ended 1 2"}},
                                         BackgroundCase{"TapWhoseUpWaits",
                                                        [](Runner& r) {
                                                            // One frame delivers the down of the tap and leaves
                                                            // its up waiting. That up still reaches the game, so
                                                            // the tap is completed and not cancelled.
                                                            r.queueTap({7, 8});
                                                            r.advanceFrames(1);
                                                        },
                                                        {"ended 7 8"}},
                                         BackgroundCase{"AlreadyCancelled",
                                                        [](Runner& r) {
                                                            r.queueDown({10, 20});
                                                            r.advanceFrames(1);
                                                            r.queueCancel({3, 4});
                                                        },
                                                        {"cancelled 3 4"}},
                                         BackgroundCase{"TwoFingersByTheirIds",
                                                        [](Runner& r) {
                                                            // The fingers go down as 3 and then 1, but the
                                                            // cancels come in order of id, whatever the order of
                                                            // the downs.
                                                            r.queueDown({1, 1}, 3);
                                                            r.queueDown({2, 2}, 1);
                                                            r.advanceFrames(1);
                                                        },
                                                        {"cancelled 2 2 finger=1", "cancelled 1 1 finger=3"}},
                                         BackgroundCase{"TwiceOver",
                                                        [](Runner& r) {
                                                            // The first call leaves no touch down for the second
                                                            // to cancel, so there is one cancel although the
                                                            // game is told of the background twice.
                                                            r.queueDown({10, 20});
                                                            r.advanceFrames(1);
                                                        },
                                                        {"cancelled 10 20"},
                                                        true}),
                         [](const testing::TestParamInfo<BackgroundCase>& info) {
                             // GoogleTest uses this as the test's suffix, so the case names must
                             // be unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// The back key ends the probe game. 0.25 s is frame 15, so frames 0 to 15 run, 16 in all, and the
// rest of the ten seconds is dropped.
TEST(RunnerInput, KeyIsPressedAndReleasedAndTheGameCanEnd) {
    probe::Record rec;
    Runner runner(recording(rec), makeProbe);
    runner.at(0.25, [&] { runner.key(eng::KeyCode::Back); });
    EXPECT_EQ(runner.advanceSeconds(10), 16u);
    EXPECT_TRUE(runner.ended());
    EXPECT_EQ(rec.times("probe-key", "pressed"), (Times{0.25}));
    EXPECT_EQ(rec.times("probe-key", "released"), (Times{0.25}));
    EXPECT_EQ(rec.lines("end"), (std::vector<std::string>{"0.250 end"}));
    EXPECT_EQ(rec.times("probe-update").back(), 0.25); // the ending frame is the last
    // After the end no frame runs, so runUntil must give up by itself here: its condition can
    // never hold and its clock no longer moves.
    EXPECT_EQ(runner.advanceFrames(10), 0u);
    EXPECT_FALSE(runner.runUntil([] { return false; }, 1));
    EXPECT_EQ(runner.framesRun(), 16u);
}

TEST(RunnerSetup, InstallsTheServicesAndPutsEverythingBackWhenDestroyed) {
    const int64_t liveBefore = eng::Ref::liveCount();
    // The process id keeps test processes that run at the same time out of each other's directory.
    // A leftover under the same id is removed before the store is opened.
    auto dir = std::filesystem::temp_directory_path() / ("runner-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        probe::Record rec;
        eng::RunnerOptions options;
        options.seed = 42;
        options.storePath = (dir / "settings.txt").string();
        options.assetRoots = {"/nowhere/game", "/nowhere/extra"};
        Runner runner(recording(rec, options), makeProbe);
        std::mt19937 expected(42);
        // A generator of the same type and seed gives the same first number, provided nothing has
        // drawn from the engine since it was seeded.
        EXPECT_EQ(eng::Random::engine()(), expected());
        EXPECT_EQ(eng::AssetPaths::roots(), options.assetRoots);
        EXPECT_EQ(eng::Director::getInstance()->getOpenGLView()->getFrameSize(), (eng::Size{640, 1136}));
        EXPECT_THROW(Runner({}, makeProbe), std::logic_error);

        eng::SettingsStore::instance().setBool("probeKey", true);
        eng::SettingsStore::instance().flush();
        EXPECT_EQ(rec.lines("store"),
                  (std::vector<std::string>{"0.000 store set probeKey true", "0.000 store flush"}));
        EXPECT_EQ(rec.lines("scene"), (std::vector<std::string>{"0.000 scene ProbeLayer"}));
    }
    std::ifstream file(dir / "settings.txt");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "vestrimo-settings 1\nprobeKey\t1\n");
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(eng::Trace::enabled());
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_FALSE(eng::SettingsStore::instance().contains("probeKey"));
    EXPECT_TRUE(eng::AssetPaths::roots().empty());
    EXPECT_EQ(eng::TextureCache::instance().count(), 0u);
    // The director is reset before the objects are counted, since whatever it still holds would
    // count as live.
    eng::Director::reset();
    EXPECT_EQ(eng::Ref::liveCount(), liveBefore);

    // A second runner starts afresh, with the memory store.
    probe::Record rec;
    Runner again(recording(rec), makeProbe);
    EXPECT_FALSE(eng::SettingsStore::instance().contains("probeKey"));
    again.advanceFrames(1);
    EXPECT_EQ(rec.times("probe-update"), (Times{0}));
}

// The game reads the launch time plus the whole seconds of the game's time,
// in a frame and between frames alike; a clock the options make wins.
TEST(RunnerSetup, TheCalendarIsTheLaunchTimePlusTheWholeSecondsOfTheGamesTime) {
    struct Reading {
        uint64_t frame;
        int64_t seconds; // after the launch time
    };
    // Frames 59 and 60, and 119 and 120, lie on either side of a whole second, so a clock that
    // rounded to the nearest second would fail. Frame 5430 is at 90.5 s and reads 90.
    const Reading readings[] = {{0, 0}, {59, 0}, {60, 1}, {119, 1}, {120, 2}, {5430, 90}};
    {
        eng::RunnerOptions options;
        options.launchTime = 5000;
        Runner runner(std::move(options), makeProbe);
        EXPECT_EQ(eng::calendarSeconds(), 5000); // before the first frame
        std::vector<int64_t> inFrame;
        for (const Reading& r : readings)
            runner.at(Runner::frameTime(r.frame), [&] { inFrame.push_back(eng::calendarSeconds()); });
        for (const Reading& r : readings) {
            // Runs on until r.frame is the last frame run: from frame 0 to frame 59 that is 59 + 1
            // - 1 = 59 frames. The table's frames must rise, as the difference is unsigned and
            // would wrap around.
            runner.advanceFrames(r.frame + 1 - runner.framesRun());
            EXPECT_EQ(eng::calendarSeconds(), 5000 + r.seconds) << "after frame " << r.frame;
        }
        ASSERT_EQ(inFrame.size(), std::size(readings));
        for (size_t i = 0; i < inFrame.size(); ++i)
            EXPECT_EQ(inFrame[i], 5000 + readings[i].seconds) << "in frame " << readings[i].frame;
    }
    EXPECT_EQ(eng::calendarSeconds(), eng::FixedCalendarClock::kDefaultLaunchTime);
    {
        // A loop that runs the director itself: the director's time counts.
        eng::RunnerOptions options;
        options.directorClock = true;
        Runner runner(std::move(options), makeProbe);
        for (int i = 0; i < 200; ++i)
            eng::Director::getInstance()->mainLoop(1.0 / 60);
        const double t = eng::Director::getInstance()->totalTime();
        // 200 steps make about 3.33 s. Near 0 the check below would also pass for a calendar that
        // stands still at the launch time.
        ASSERT_GT(t, 3);
        EXPECT_EQ(eng::calendarSeconds(),
                  eng::FixedCalendarClock::kDefaultLaunchTime + static_cast<int64_t>(std::floor(t)));
        EXPECT_EQ(runner.framesRun(), 0u);
    }
    {
        eng::RunnerOptions options;
        options.calendar = [] { return std::make_unique<eng::FixedCalendarClock>(7); };
        Runner runner(std::move(options), makeProbe);
        runner.advanceSeconds(3);
        EXPECT_EQ(eng::calendarSeconds(), 7);
    }
    eng::RunnerOptions nothing;
    // A factory that yields no clock is not an error: the default clock takes over and follows the
    // game's time.
    nothing.calendar = [] { return std::unique_ptr<eng::CalendarClock>(); };
    Runner runner(std::move(nothing), makeProbe);
    runner.advanceSeconds(2);
    EXPECT_EQ(eng::calendarSeconds(), eng::FixedCalendarClock::kDefaultLaunchTime + 2);
}

TEST(RunnerSetup, EachRunNumbersItsNodesFromOneSoTheSameRunDumpsTheSame) {
    std::vector<std::string> first;
    {
        Runner runner({}, makeProbe);
        first = runner.dump();
    }
    // Nodes made in between (by a test, say) do not shift the next run's numbers.
    eng::RefPtr<eng::Node> between = eng::Node::create();
    Runner runner({}, makeProbe);
    EXPECT_EQ(runner.dump(), first);
    ASSERT_EQ(first.size(), 2u);
    // The spaces around the number keep id=1 from matching a longer number such as id=12.
    EXPECT_NE(first[0].find(" id=1 "), std::string::npos) << first[0];
    EXPECT_NE(first[1].find(" id=2 "), std::string::npos) << first[1];
}

TEST(RunnerSetup, RefusesAMissingApplication) {
    EXPECT_THROW(Runner({}, [] { return std::unique_ptr<eng::Application>(); }), std::invalid_argument);
    EXPECT_THROW(Runner({}, eng::ApplicationFactory()), std::invalid_argument);
    // The failed attempts left no runner behind.
    Runner runner({}, makeProbe);
    // A runner still registered as alive would make this construction throw std::logic_error.
    EXPECT_TRUE(runner.launched());
}

} // namespace
