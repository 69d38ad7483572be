// An hour of play at 60 frames a second: endless hops neither drift nor lose
// a round.
#include <functional>

#include "tests/engine/core/CoreTest.h"

namespace coretest {
namespace {

using namespace eng;

// Three kinds of endless one-second hop are run for 216000 frames, with the node's place and the
// action's round count checked at each whole second. A row supplies both the action and the
// function that reads its count, since the two repeat classes share no common accessor here. A
// separate test pins the length of the largest repeat count.
CORE_TEST_ROWS_PRINT_BY_NAME

constexpr unsigned kEndless = 4294967295u; // the largest 32-bit count: endless in play
// 3600 rounds of 60 frames each.
constexpr int kHour = 216000;              // frames of 1/60 s

struct HopCase {
    const char* name;
    std::function<Action*(Vec2 home)> make;
    std::function<uint64_t(const Action*)> rounds;
};

// The cast is unchecked, so a row must pair this with a make that returns a Repeat; foreverRounds
// likewise needs a RepeatForever.
uint64_t repeatRounds(const Action* a) {
    return static_cast<const Repeat*>(a)->roundsDone();
}
uint64_t foreverRounds(const Action* a) {
    return static_cast<const RepeatForever*>(a)->roundsDone();
}

class HourTest : public CoreTest, public ::testing::WithParamInterface<HopCase> {};

TEST_P(HourTest, HopsForAnHourWithoutDrift) {
    const HopCase& c = GetParam();
    const Vec2 home{95, 325};
    Scene* scene = runScene();
    Node* tool = Node::create();
    tool->setPosition(home);
    scene->addChild(tool);
    Action* hop = c.make(home);
    // Keeps the action alive for the counts read from it later.
    RefPtr<Action> keep(hop);
    tool->runAction(hop);
    frames(1); // 0 s

    // Failures are counted, so a drifting hop gives one message instead of thousands.
    int offHome = 0, wrongRounds = 0;
    for (int i = 1; i <= kHour; ++i) {
        director_->mainLoop(kFrame);
        if (i % 60 == 0) { // a round boundary
            // Compared exactly, because a tolerance would hide a small error that grows each
            // round.
            if (tool->getPosition() != home) ++offHome;
            if (c.rounds(hop) != static_cast<uint64_t>(i / 60)) ++wrongRounds;
        }
    }
    EXPECT_EQ(director_->totalTime(), 3600.0);
    EXPECT_EQ(offHome, 0) << "rounds that ended away from home";
    EXPECT_EQ(wrongRounds, 0) << "round boundaries with a wrong count";
    EXPECT_EQ(c.rounds(hop), 3600u);
    EXPECT_EQ(tool->getPosition(), home);

    frames(30); // 3600.5 s: the top of the next hop
    EXPECT_EQ(c.rounds(hop), 3600u);
    EXPECT_EQ(tool->getPositionX(), home.x);
    // Halfway through a round the jump is at its full height of 10.
    EXPECT_NEAR(tool->getPositionY(), home.y + 10, 1e-3);
    EXPECT_EQ(tool->getNumberOfRunningActions(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Hops, HourTest,
    ::testing::Values(HopCase{"RepeatedJumpTo",
                              [](Vec2 home) {
                                  return Repeat::create(JumpTo::create(1.0, home, 10, 1), kEndless);
                              },
                              repeatRounds},
                      HopCase{"RepeatedJumpBy",
                              [](Vec2) {
                                  return Repeat::create(JumpBy::create(1.0, {0, 0}, 10, 1), kEndless);
                              },
                              repeatRounds},
                      HopCase{"ForeverJumpBy",
                              [](Vec2) {
                                  return RepeatForever::create(JumpBy::create(1.0, {0, 0}, 10, 1));
                              },
                              foreverRounds}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepeatCount, IsUnsigned32BitAndItsLengthIsKeptInDoublePrecision) {
    auto* r = Repeat::create(DelayTime::create(1.0), kEndless);
    RefPtr<Repeat> keep(r);
    AutoreleasePool::instance().drain();
    // A float cannot hold this value and would round it to 4294967296.
    EXPECT_EQ(r->getDuration(), 4294967295.0);
}

} // namespace
} // namespace coretest
