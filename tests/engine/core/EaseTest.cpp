// Easings: the curves against the standard formulas, eased actions along
// them (past their targets where a curve overshoots), and exact ends.
#include "engine/action/Ease.h"

#include <algorithm>

#include "tests/engine/core/CoreTest.h"

namespace coretest {
namespace {

using namespace eng;

CORE_TEST_ROWS_PRINT_BY_NAME

struct CurveCase {
    const char* name;
    EaseCurve curve;
    double param;
    double quarter, half, threeQuarters; // the curve at t = 0.25, 0.5, 0.75
};

// Worked by hand from the standard curves:
//   exponential in 2^(10(t-1)): 2^-7.5, 2^-5, 2^-2.5; out 1 - 2^(-10t).
//   elastic period p = 0.3, s = p/4: in -2^(10(t-1)) sin((t-1-s) 2pi/p),
//   out 2^(-10t) sin((t-s) 2pi/p) + 1; at t = 0.5 the sine is sin(150 deg) = 1/2,
//   so out(0.5) = 1 + 1/64 and in(0.5) = -1/64. In-out, with u = 2t - 1, is
//   -2^(10u) sin((u-s) 2pi/p) / 2 below the middle and 2^(-10u) sin(...) / 2 + 1
//   above: at 0.25, u = -1/2 and the sine is again 1/2, giving -1/128.
//   back with s = 1.70158: in t^2((s+1)t - s), out (t-1)^2((s+1)(t-1) + s) + 1;
//   in-out with s' = 1.525 s on u = 2t: u^2((s'+1)u - s')/2, then from u - 2 up.
//   sine in 1 - cos(t pi/2), out sin(t pi/2), in-out (1 - cos(pi t))/2.
//   bounce out: 7.5625 t^2 below 1/2.75; 7.5625 (t - 1.5/2.75)^2 + 0.75 below
//   2/2.75; 7.5625 (t - 2.25/2.75)^2 + 0.9375 below 2.5/2.75; in(t) = 1 - out(1-t).
//   power: in t^r, out t^(1/r), in-out (2t)^r/2 then 1 - (2-2t)^r/2.
const CurveCase kCurves[] = {
    {"In", EaseCurve::In, 2, 0.0625, 0.25, 0.5625},
    {"InRate3", EaseCurve::In, 3, 0.015625, 0.125, 0.421875},
    {"Out", EaseCurve::Out, 2, 0.5, 0.7071067812, 0.8660254038},
    {"InOut", EaseCurve::InOut, 2, 0.125, 0.5, 0.875},
    {"ExponentialIn", EaseCurve::ExponentialIn, 0, 0.0055242717, 0.03125, 0.1767766953},
    {"ExponentialOut", EaseCurve::ExponentialOut, 0, 0.8232233047, 0.96875, 0.9944757283},
    {"ExponentialInOut", EaseCurve::ExponentialInOut, 0, 0.015625, 0.5, 0.984375},
    {"SineIn", EaseCurve::SineIn, 0, 0.0761204675, 0.2928932188, 0.6173165676},
    {"SineOut", EaseCurve::SineOut, 0, 0.3826834324, 0.7071067812, 0.9238795325},
    {"SineInOut", EaseCurve::SineInOut, 0, 0.1464466094, 0.5, 0.8535533906},
    {"ElasticIn", EaseCurve::ElasticIn, 0.3, -0.0055242717, -0.015625, 0.0883883476},
    {"ElasticOut", EaseCurve::ElasticOut, 0.3, 0.9116116524, 1.015625, 1.0055242717},
    {"ElasticInOut", EaseCurve::ElasticInOut, 0.3, -0.0078125, 0.5, 1.0078125},
    {"BackIn", EaseCurve::BackIn, 0, -0.0641365625, -0.0876975, 0.1825903125},
    {"BackOut", EaseCurve::BackOut, 0, 0.8174096875, 1.0876975, 1.0641365625},
    {"BackInOut", EaseCurve::BackInOut, 0, -0.0996818437, 0.5, 1.0996818437},
    {"BounceIn", EaseCurve::BounceIn, 0, 0.02734375, 0.234375, 0.52734375},
    {"BounceOut", EaseCurve::BounceOut, 0, 0.47265625, 0.765625, 0.97265625},
    {"BounceInOut", EaseCurve::BounceInOut, 0, 0.1171875, 0.5, 0.8828125},
};

class CurveTest : public CoreTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(CurveTest, FollowsTheStandardCurveAndEndsExactlyAtOne) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(easeValue(c.curve, 0.25, c.param), c.quarter, 1e-9);
    EXPECT_NEAR(easeValue(c.curve, 0.5, c.param), c.half, 1e-9);
    EXPECT_NEAR(easeValue(c.curve, 0.75, c.param), c.threeQuarters, 1e-9);
    EXPECT_EQ(easeValue(c.curve, 0, c.param), 0.0);
    EXPECT_EQ(easeValue(c.curve, 1, c.param), 1.0);
}

TEST_P(CurveTest, EasedActionsFollowTheCurveAndEndExactlyOnTarget) {
    const CurveCase& c = GetParam();
    Scene* scene = runScene();
    Node* mover = Node::create();
    Node* grower = Node::create();
    Node* turner = Node::create();
    for (Node* n : {mover, grower, turner})
        scene->addChild(n);
    mover->setPosition(10.3f, 20.9f);
    const Vec2 target{123.4f, -56.7f};
    mover->runAction(EaseAction::create(c.curve, MoveTo::create(1.0, target), c.param));
    grower->runAction(EaseAction::create(c.curve, ScaleTo::create(1.0, 2.0f), c.param));
    turner->runAction(EaseAction::create(c.curve, RotateBy::create(1.0, 360), c.param));
    frames(1);
    for (double want : {c.quarter, c.half, c.threeQuarters}) {
        frames(15);
        SCOPED_TRACE("at frame " + std::to_string(frameNo()));
        EXPECT_NEAR(mover->getPositionX(), 10.3 + (123.4 - 10.3) * want, 1e-3);
        EXPECT_NEAR(mover->getPositionY(), 20.9 + (-56.7 - 20.9) * want, 1e-3);
        EXPECT_NEAR(grower->getScale(), 1 + want, 1e-5);
        EXPECT_NEAR(turner->getRotation(), 360 * want, 1e-3);
    }
    frames(15);
    EXPECT_EQ(mover->getPosition(), target);
    EXPECT_EQ(grower->getScaleX(), 2.f);
    EXPECT_EQ(grower->getScaleY(), 2.f);
    EXPECT_EQ(turner->getRotation(), 360.f);
    EXPECT_EQ(mover->getNumberOfRunningActions(), 0u);
}

TEST_P(CurveTest, EasedSpawnCarriesEveryPartAlongTheCurve) {
    const CurveCase& c = GetParam();
    Scene* scene = runScene();
    Node* node = Node::create();
    scene->addChild(node);
    // The longest part follows the curve; the half-length part runs twice as fast.
    node->runAction(EaseAction::create(
        c.curve, Spawn::create(MoveTo::create(1.0, {100, 0}), RotateBy::create(0.5, 90)), c.param));
    frames(1);
    for (double want : {c.quarter, c.half, c.threeQuarters}) {
        frames(15);
        SCOPED_TRACE("at frame " + std::to_string(frameNo()));
        EXPECT_NEAR(node->getPositionX(), 100 * want, 1e-3);
        EXPECT_NEAR(node->getRotation(), 90 * std::min(1.0, 2 * want), 1e-3);
    }
    frames(15);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    EXPECT_EQ(node->getRotation(), 90.f);
}

INSTANTIATE_TEST_SUITE_P(Curves, CurveTest, ::testing::ValuesIn(kCurves),
                         [](const auto& info) { return std::string(info.param.name); });

class EaseTest : public CoreTest {};

TEST_F(EaseTest, NamedEasingsUseTheirCurvesAndDefaultPeriod) {
    Scene* scene = runScene();
    Node* elastic = Node::create();
    Node* back = Node::create();
    scene->addChild(elastic);
    scene->addChild(back);
    elastic->runAction(EaseElasticOut::create(MoveTo::create(1.0, {100, 0})));
    back->runAction(EaseBackOut::create(MoveTo::create(1.0, {100, 0})));
    frames(31);
    EXPECT_NEAR(elastic->getPositionX(), 101.5625, 1e-3);
    EXPECT_NEAR(back->getPositionX(), 108.76975, 1e-3);
}

TEST_F(EaseTest, OvershootingTintsHoldTheirChannelsInRange) {
    Scene* scene = runScene();
    Node* out = Node::create();
    Node* in = Node::create();
    scene->addChild(out);
    scene->addChild(in);
    out->setColor({0, 0, 0});
    in->setColor({0, 0, 0});
    out->runAction(EaseBackOut::create(TintTo::create(1.0, 255, 100, 0)));
    in->runAction(EaseBackIn::create(TintTo::create(1.0, 255, 100, 0)));
    frames(31); // out is at 1.0877 of the way, in at -0.0877
    EXPECT_EQ(out->getColor(), (Color3B{255, 108, 0}));
    EXPECT_EQ(in->getColor(), (Color3B{0, 0, 0}));
    frames(30);
    EXPECT_EQ(out->getColor(), (Color3B{255, 100, 0}));
    EXPECT_EQ(in->getColor(), (Color3B{255, 100, 0}));
}

TEST_F(EaseTest, AnEasedRepeatHoldsItsStartWhileTheCurveUndershoots) {
    Scene* scene = runScene();
    Node* node = Node::create();
    scene->addChild(node);
    auto* repeat = Repeat::create(MoveBy::create(0.1, {10, 0}), 10);
    RefPtr<Repeat> keep(repeat);
    node->runAction(EaseBackIn::create(repeat));
    frames(16); // t = 0.25: the curve is at -0.064
    EXPECT_EQ(repeat->roundsDone(), 0u);
    EXPECT_EQ(node->getPositionX(), 0.f);
    frames(30); // t = 0.75: at 0.1826 of the way, in the second round
    EXPECT_EQ(repeat->roundsDone(), 1u);
    EXPECT_NEAR(node->getPositionX(), 18.259, 1e-3);
    frames(15);
    EXPECT_EQ(repeat->roundsDone(), 10u);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
}

} // namespace
} // namespace coretest
