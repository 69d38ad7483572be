// The opacity-step rules that carry a step's progress in one sprite: how
// many qualifying moves each takes to its end, its companions, moves that do
// not qualify, and the 8-bit bounds.
#include <algorithm>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/treatment/ProbeScene.h"
#include "treatment/OpacityRules.h"

using eng::Sprite;
using treatment::OpacityStep;
using treatment::OpacityStepRule;

namespace {

struct StepCase {
    const char* name;
    OpacityStepRule rule;
    int start;
    int companionStep;
    int steppedMoves; // moves that step before the one that finishes
    int endOpacity;   // the target's opacity when the finishing move comes
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class OpacityRuleRun : public ::testing::TestWithParam<StepCase> {};

TEST_P(OpacityRuleRun, StepsUntilPastThenFinishesWithoutStepping) {
    const StepCase& c = GetParam();
    probe::Probe probe;
    Sprite* target = Sprite::create("HairSpaLiqudeFoam.png");
    Sprite* companion = Sprite::create("HairSpaSampooDurt.png");
    target->setOpacity(c.start);
    companion->setOpacity(c.companionStep < 0 ? 255 : 0);
    const int companionStart = companion->getOpacity();
    int stepped = 0;
    OpacityStep result = OpacityStep::Stepped;
    while (stepped < 400) {
        result = treatment::stepOpacity(true, target, c.rule, {{companion, c.companionStep}});
        if (result != OpacityStep::Stepped) break;
        ++stepped;
    }
    EXPECT_EQ(result, OpacityStep::Finished);
    EXPECT_EQ(stepped, c.steppedMoves);
    EXPECT_EQ(target->getOpacity(), c.endOpacity);
    // The companion took exactly one step per stepped move, within 0..255.
    const int expected = std::clamp(companionStart + c.companionStep * stepped, 0, 255);
    EXPECT_EQ(companion->getOpacity(), expected);
    // The finishing move changes nothing, however often it comes again.
    EXPECT_EQ(treatment::stepOpacity(true, target, c.rule, {{companion, c.companionStep}}),
              OpacityStep::Finished);
    EXPECT_EQ(target->getOpacity(), c.endOpacity);
    EXPECT_EQ(companion->getOpacity(), expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, OpacityRuleRun,
                         ::testing::Values(StepCase{"LatherFromClear", {2, 250}, 0, -2, 126, 252},
                                           StepCase{"RinseFromFullFoam", {-2, 20}, 255, -2, 118, 19},
                                           StepCase{"StyleOverlayFromClear", {1, 249}, 0, 0, 250, 250},
                                           StepCase{"LatherAlreadyPast", {2, 250}, 251, -2, 0, 251},
                                           StepCase{"RinseAlreadyPast", {-2, 20}, 19, -2, 0, 19}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpacityRules, AMoveThatDoesNotQualifyChangesNothing) {
    probe::Probe probe;
    Sprite* target = Sprite::create("HairSpaLiqudeFoam.png");
    Sprite* companion = Sprite::create("HairSpaSampooDurt.png");
    target->setOpacity(100);
    companion->setOpacity(100);
    EXPECT_EQ(treatment::stepOpacity(false, target, {2, 250}, {{companion, -2}}), OpacityStep::Missed);
    // Not even a target past its threshold finishes without a qualifying move.
    target->setOpacity(255);
    EXPECT_EQ(treatment::stepOpacity(false, target, {2, 250}, {{companion, -2}}), OpacityStep::Missed);
    EXPECT_EQ(target->getOpacity(), 255);
    EXPECT_EQ(companion->getOpacity(), 100);
    EXPECT_EQ(treatment::stepOpacity(true, nullptr, {2, 250}), OpacityStep::Missed);
}

TEST(OpacityRules, AStepNeverLeavesEightBits) {
    probe::Probe probe;
    Sprite* target = Sprite::create("HairSpaLiqudeFoam.png");
    target->setOpacity(254);
    // A raising rule whose threshold lies beyond 255 clamps at 255.
    EXPECT_EQ(treatment::stepOpacity(true, target, {5, 300}), OpacityStep::Stepped);
    EXPECT_EQ(target->getOpacity(), 255);
    target->setOpacity(1);
    EXPECT_EQ(treatment::stepOpacity(true, target, {-5, -10}), OpacityStep::Stepped);
    EXPECT_EQ(target->getOpacity(), 0);
}

} // namespace
