/*
 * Bends the course of a timed action without changing its length. EaseAction starts and stops its
 * inner action along with itself, and on each update passes its own fraction through easeValue and
 * hands the result to the inner update. Elastic and back curves leave 0..1 on the way, so inner
 * actions have to cope with such fractions.
 */
#include "engine/action/Ease.h"

#include <cmath>
#include <numbers>

namespace eng {

namespace {
constexpr double kPi = std::numbers::pi;
// Sets how far the back curves swing out: BackIn dips to about -0.1 near t = 0.42.
constexpr double kBackOvershoot = 1.70158;

// Four parabolas of equal width factor, each shifted so that it meets its neighbour at 1. The
// second is lowest at t = 1.5 / 2.75, where it gives 0.75.
double bounceOut(double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}
} // namespace

double easeValue(EaseCurve curve, double t, double param) {
    // The ends are fixed here because some formulas miss them: ExponentialIn would give 2^-10 at
    // 0.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double period = param > 0 ? param : 0.3;
    switch (curve) {
    case EaseCurve::In:
        return std::pow(t, param > 0 ? param : 2);
    case EaseCurve::Out:
        return std::pow(t, 1 / (param > 0 ? param : 2));
    case EaseCurve::InOut: {
        double rate = param > 0 ? param : 2;
        t *= 2;
        // The second half mirrors the first: with rate 2, t = 0.25 gives 0.125 and t = 0.75 gives
        // 0.875.
        return t < 1 ? 0.5 * std::pow(t, rate) : 1 - 0.5 * std::pow(2 - t, rate);
    }
    case EaseCurve::ExponentialIn:
        return std::pow(2, 10 * (t - 1));
    case EaseCurve::ExponentialOut:
        return 1 - std::pow(2, -10 * t);
    case EaseCurve::ExponentialInOut:
        return t < 0.5 ? 0.5 * std::pow(2, 10 * (2 * t - 1)) : 0.5 * (2 - std::pow(2, -10 * (2 * t - 1)));
    case EaseCurve::SineIn:
        return 1 - std::cos(t * kPi / 2);
    case EaseCurve::SineOut:
        return std::sin(t * kPi / 2);
    case EaseCurve::SineInOut:
        return -0.5 * (std::cos(kPi * t) - 1);
    case EaseCurve::ElasticIn: {
        // A quarter-period shift puts the sine at -1 when t reaches 1, so the curve arrives at 1.
        double s = period / 4;
        t -= 1;
        return -std::pow(2, 10 * t) * std::sin((t - s) * 2 * kPi / period);
    }
    case EaseCurve::ElasticOut: {
        double s = period / 4;
        return std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
    }
    case EaseCurve::ElasticInOut: {
        double s = period / 4;
        t = t * 2 - 1;
        if (t < 0) return -0.5 * std::pow(2, 10 * t) * std::sin((t - s) * 2 * kPi / period);
        return std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / period) * 0.5 + 1;
    }
    case EaseCurve::BackIn:
        return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
    case EaseCurve::BackOut:
        t -= 1;
        return t * t * ((kBackOvershoot + 1) * t + kBackOvershoot) + 1;
    case EaseCurve::BackInOut: {
        double s = kBackOvershoot * 1.525;
        t *= 2;
        if (t < 1) return t * t * ((s + 1) * t - s) / 2;
        t -= 2;
        return t * t * ((s + 1) * t + s) / 2 + 1;
    }
    case EaseCurve::BounceIn:
        // Runs the bounce backwards and upside down.
        return 1 - bounceOut(1 - t);
    case EaseCurve::BounceOut:
        return bounceOut(t);
    case EaseCurve::BounceInOut:
        return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) * 0.5 : bounceOut(2 * t - 1) * 0.5 + 0.5;
    }
    return t;
}

EaseAction* EaseAction::create(EaseCurve curve, ActionInterval* inner, double param) {
    auto* e = new EaseAction();
    e->curve_ = curve;
    e->param_ = param;
    e->inner_ = inner;
    if (inner) inner->retain();
    // Same length as the inner action: only the pace changes.
    e->setDuration(inner ? inner->getDuration() : 0);
    e->autorelease();
    return e;
}

EaseAction::~EaseAction() {
    if (inner_) inner_->release();
}

void EaseAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void EaseAction::stop() {
    if (inner_) inner_->stop();
    ActionInterval::stop();
}

void EaseAction::update(double t) {
    if (!inner_) return;
    double e = easeValue(curve_, t, param_);
    if (t >= 1) e = 1;
    // Goes through update, not advanceTo, because the eased value is a fraction.
    inner_->update(e);
}

} // namespace eng
