// Timers: remainders carried from frame to frame, delays, repeat counts and
// unscheduling from inside a callback.
#include <functional>
#include <vector>

#include "tests/engine/core/CoreTest.h"

namespace coretest {
namespace {

using namespace eng;

CORE_TEST_ROWS_PRINT_BY_NAME

class TimerTest : public CoreTest {
  protected:
    // A running node, after the first frame.
    Node* node() {
        Scene* scene = runScene();
        Node* n = Node::create();
        scene->addChild(n);
        // This frame leaves frameNo() at 1, so a timer scheduled straight after node() can first
        // fire in frame 2.
        frames(1);
        return n;
    }
    // Frames (counted from the scheduling) in which the timer fired.
    std::vector<int> fired_;
    // The dt passed to each recorded call, in step with fired_.
    std::vector<float> args_;
    // Taken when recorder() is called, not at the first firing, so recorder() has to be called in
    // the schedule call itself for the counts in fired_ to start at the right frame.
    uint64_t scheduledAt_ = 0;
    Scheduler::Callback recorder() {
        scheduledAt_ = frameNo();
        return [this](float dt) {
            fired_.push_back(static_cast<int>(frameNo() - scheduledAt_));
            args_.push_back(dt);
        };
    }
};

// Three default frames make 0.05 s, so 543 frames hold 181 ticks. The run is long on purpose: if
// the remainder were dropped or rounding errors piled up, some late tick would land a frame off 3
// * (i + 1).
TEST_F(TimerTest, TwentiethOfASecondTimerFiresOnEveryThirdFrame) {
    Node* n = node();
    n->schedule(recorder(), "tick", 0.05);
    frames(543);
    ASSERT_EQ(fired_.size(), 181u);
    for (size_t i = 0; i < fired_.size(); ++i)
        ASSERT_EQ(fired_[i], 3 * static_cast<int>(i + 1)) << "tick " << i;
    // The callback receives the timer's interval, not the length of the frame it fired in.
    for (float dt : args_)
        EXPECT_FLOAT_EQ(dt, 0.05f);
}

struct LongFrameCase {
    const char* name;
    std::vector<double> frames;
    // One entry for each entry of frames, since the test reads both with the same index.
    std::vector<int> firesPerFrame;
};

class LongFrameTest : public TimerTest, public ::testing::WithParamInterface<LongFrameCase> {};

// The callback counts into a local that is set back to zero before each frame, so each expectation
// covers one frame's calls. Every call must report the 0.05 s interval, even when several come
// from one long frame.
TEST_P(LongFrameTest, FiresOncePerWholeIntervalThatPassed) {
    const LongFrameCase& c = GetParam();
    Node* n = node();
    int fires = 0;
    n->schedule(
        [&](float dt) {
            ++fires;
            EXPECT_FLOAT_EQ(dt, 0.05f);
        },
        "tick", 0.05);
    for (size_t i = 0; i < c.frames.size(); ++i) {
        fires = 0;
        frames(1, c.frames[i]);
        EXPECT_EQ(fires, c.firesPerFrame[i]) << "frame " << i << " of " << c.frames[i] << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, LongFrameTest,
                         ::testing::Values(LongFrameCase{"CarriesTheRest", {0.125, 0.03, 0.2}, {2, 1, 4}},
                                           LongFrameCase{"TenInOne", {0.5}, {10}},
                                           LongFrameCase{"ShortFramesAddUp", {0.04, 0.04, 0.04}, {0, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    double interval;
    // Calls after the first: 4 means five calls, 0 means one, and kRepeatForever never runs out.
    unsigned repeat;
    double delay;
    std::vector<int> fired; // frames after scheduling, over 40 frames
};

class StartTest : public TimerTest, public ::testing::WithParamInterface<StartCase> {};

// A delay replaces the wait before the first call and is not added to the interval. With interval
// 0.1, repeat 2 and delay 0.25 the calls come at frame 15, then six frames apart at 21 and 27.
TEST_P(StartTest, FirstCallAfterTheDelayElseAfterOneIntervalForOnePlusRepeatCalls) {
    const StartCase& c = GetParam();
    Node* n = node();
    n->schedule(recorder(), "t", c.interval, c.repeat, c.delay);
    frames(40);
    EXPECT_EQ(fired_, c.fired);
    const bool endless = c.repeat == Scheduler::kRepeatForever;
    EXPECT_EQ(n->isScheduled("t"), endless) << "a counted timer is gone after its last call";
}

// An interval of 0 means a call in every frame, so after a 0.25 s delay the calls run from frame
// 15 through the last of the 40 frames.
const std::vector<int> kEveryFrameFrom15 = [] {
    std::vector<int> v;
    for (int f = 15; f <= 40; ++f)
        v.push_back(f);
    return v;
}();

INSTANTIATE_TEST_SUITE_P(
    Starts, StartTest,
    ::testing::Values(StartCase{"IntervalOnly", 0.1, 4, 0, {6, 12, 18, 24, 30}},
                      StartCase{"DelayThenInterval", 0.1, 2, 0.25, {15, 21, 27}},
                      StartCase{"DelayThenEveryFrame", 0, Scheduler::kRepeatForever, 0.25, kEveryFrameFrom15},
                      StartCase{"OnceAfterDelay", 0, 0, 0.25, {15}}, StartCase{"OnceNextFrame", 0, 0, 0, {1}},
                      StartCase{"EndlessInterval", 0.2, Scheduler::kRepeatForever, 0, {12, 24, 36}}),
    [](const auto& info) { return std::string(info.param.name); });

// Half a second is 30 frames. The other 70 show that no second call follows, and the callback's
// argument is the delay.
TEST_F(TimerTest, ScheduleOnceCallsOnceAfterItsDelay) {
    Node* n = node();
    n->scheduleOnce(recorder(), 0.5, "once");
    frames(100);
    EXPECT_EQ(fired_, (std::vector<int>{30}));
    EXPECT_FLOAT_EQ(args_[0], 0.5f);
}

// Left alone, a 0.05 s timer would fire ten times in 30 frames, so a count of 3 shows that the
// third call was the last.
TEST_F(TimerTest, UnschedulingItselfFromItsCallbackStopsAtOnce) {
    Node* n = node();
    int calls = 0;
    n->schedule(
        [&](float) {
            if (++calls == 3) n->unschedule("self");
        },
        "self", 0.05);
    frames(30);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(n->isScheduled("self"));

    // Even when one long frame holds many intervals.
    calls = 0;
    n->schedule(
        [&](float) {
            ++calls;
            n->unschedule("burst");
        },
        "burst", 0.05);
    // The 0.5 s frame holds ten intervals. The scheduler has to notice the removal between two
    // calls of the same frame, or calls would reach 10.
    frames(1, 0.5);
    EXPECT_EQ(calls, 1);
}

// Scheduling under a key already in use replaces the callback but not the position: "a2" runs
// where "a" stood, ahead of "b", and the old "a" callback no longer runs.
TEST_F(TimerTest, ReschedulingKeepsTheTimersPlaceAndTakesTheNewInterval) {
    Node* n = node();
    std::vector<std::string> order;
    n->schedule([&](float) { order.push_back("a"); }, "a", 0);
    n->schedule([&](float) { order.push_back("b"); }, "b", 0);
    n->schedule([&](float) { order.push_back("a2"); }, "a", 0);
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"a2", "b"}));
}

// The outer timer fires in frame 2 and adds "inner" during that pass. Although "inner" has no
// delay, it must not join the pass under way, so it logs frame 3. Its repeat count of 0 keeps the
// last frame silent.
TEST_F(TimerTest, TimerScheduledInACallbackWaitsForTheNextPass) {
    Node* n = node();
    n->scheduleOnce(
        [&](float) {
            log_.push_back("outer @" + std::to_string(frameNo()));
            n->schedule([&](float) { log_.push_back("inner @" + std::to_string(frameNo())); }, "inner", 0, 0);
        },
        0, "outer");
    frames(3);
    EXPECT_EQ(log_, (Log{"outer @2", "inner @3"}));
}

// A callback may hold the last reference to a node; when its timer goes, that
// node dies inside the scheduler and unschedules its own timers from there.
struct HeldNodeCase {
    const char* name;
    // Ends the timer "hold" of `owner` (scheduled once after 0.1 s).
    std::function<void(Node* owner)> end;
};

class HeldNodeTest : public TimerTest, public ::testing::WithParamInterface<HeldNodeCase> {};

TEST_P(HeldNodeTest, DiesOnceWhenTheTimerHoldingItGoes) {
    Node* owner = node();
    RefPtr<Node> held(DyingNode::create(&log_, "held"));
    held->schedule([](float) {}, "own", 1); // paused: the held node is in no scene
    // The closure takes its own reference. After the reset and the pool drain below it is the last
    // one, so destroying the callback destroys the node.
    owner->scheduleOnce([keep = held](float) {}, 0.1, "hold");
    // A second timer on the owner, too long to fire here, so that ending just "hold" still leaves
    // the owner with a timer.
    owner->schedule([](float) {}, "other", 1);
    // Saved before the reset because the node is dead when timerCount() is asked. It serves as a
    // lookup key and is not dereferenced.
    const void* heldAddress = held.get();
    held.reset();
    AutoreleasePool::instance().drain();
    ASSERT_TRUE(log_.empty()) << "the timer keeps the node alive";

    GetParam().end(owner);
    // A single entry means the node died exactly once.
    EXPECT_EQ(log_, (Log{"dead held"}));
    Scheduler* scheduler = director_->getScheduler();
    EXPECT_EQ(scheduler->timerCount(heldAddress), 0u);
    EXPECT_FALSE(scheduler->isScheduled(owner, "hold"));
    frames(2); // the scheduler still works
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HeldNodeTest,
    ::testing::Values(HeldNodeCase{"Unscheduled", [](Node* owner) { owner->unschedule("hold"); }},
                      HeldNodeCase{"AllUnscheduled", [](Node* owner) { owner->unscheduleAllCallbacks(); }},
                      HeldNodeCase{"RanOut",
                                   [](Node*) {
                                       // Ten frames are more than the 0.1 s delay needs. The loop
                                       // drives the director directly because this lambda is no
                                       // fixture member and cannot call frames().
                                       for (int i = 0; i < 10; ++i)
                                           Director::getInstance()->mainLoop(kFrame);
                                   }},
                      HeldNodeCase{"OwnerRemoved", [](Node* owner) { owner->removeFromParent(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace coretest
