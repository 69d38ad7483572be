// Easings: wrap a timed action and reshape its course. Every curve starts at 0
// and ends exactly at 1, so eased moves end exactly on their targets.
#pragma once

#include "engine/action/Action.h"

namespace eng {

// The curves come in threes, the In, Out and InOut of one shape. Among the named forms below, only
// the first three and the elastic ones pass a parameter; the others leave it at 0.
enum class EaseCurve {
    In,
    Out,
    InOut, // power curves with a rate
    ExponentialIn,
    ExponentialOut,
    ExponentialInOut,
    SineIn,
    SineOut,
    SineInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut, // with a period
    BackIn,
    BackOut,
    BackInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
};

// The curve's value at t (0..1); `param` is the rate or the period.
double easeValue(EaseCurve curve, double t, double param);

// The wrapper is an ActionInterval too, so one easing can wrap another. It does not override
// step() or isDone(), so its own clock, not the inner action's, decides when it has finished.
class EaseAction : public ActionInterval {
  public:
    // Leaving out `param` passes 0 whatever the curve: create(EaseCurve::ElasticIn, a) gets a
    // period of 0, while EaseElasticIn::create(a) gets 0.3. Name the rate or period when calling
    // this directly with a curve that has one.
    static EaseAction* create(EaseCurve curve, ActionInterval* inner, double param = 0);
    ~EaseAction() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    // Adds no reference; a caller that keeps the pointer must retain it.
    ActionInterval* inner() const { return inner_; }

  private:
    ActionInterval* inner_ = nullptr;
    EaseCurve curve_ = EaseCurve::In;
    double param_ = 0;
};

// Named forms, one per easing the game uses.
struct EaseIn {
    // The struct only names a choice of curve: the result is a plain EaseAction, so its type does
    // not tell which form made it. The rate has no default and must be given.
    static EaseAction* create(ActionInterval* a, double rate) {
        return EaseAction::create(EaseCurve::In, a, rate);
    }
};
struct EaseOut {
    static EaseAction* create(ActionInterval* a, double rate) {
        return EaseAction::create(EaseCurve::Out, a, rate);
    }
};
struct EaseInOut {
    static EaseAction* create(ActionInterval* a, double rate) {
        return EaseAction::create(EaseCurve::InOut, a, rate);
    }
};
struct EaseExponentialIn {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::ExponentialIn, a); }
};
struct EaseExponentialOut {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::ExponentialOut, a); }
};
struct EaseExponentialInOut {
    static EaseAction* create(ActionInterval* a) {
        return EaseAction::create(EaseCurve::ExponentialInOut, a);
    }
};
struct EaseSineIn {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::SineIn, a); }
};
struct EaseSineOut {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::SineOut, a); }
};
struct EaseSineInOut {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::SineInOut, a); }
};
struct EaseElasticIn {
    // The 0.3 is written out in each of the three elastic forms; change them together to keep
    // their defaults alike.
    static EaseAction* create(ActionInterval* a, double period = 0.3) {
        return EaseAction::create(EaseCurve::ElasticIn, a, period);
    }
};
struct EaseElasticOut {
    static EaseAction* create(ActionInterval* a, double period = 0.3) {
        return EaseAction::create(EaseCurve::ElasticOut, a, period);
    }
};
struct EaseElasticInOut {
    static EaseAction* create(ActionInterval* a, double period = 0.3) {
        return EaseAction::create(EaseCurve::ElasticInOut, a, period);
    }
};
struct EaseBackIn {
    // With no parameter to pass, every caller gets the same curve.
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::BackIn, a); }
};
struct EaseBackOut {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::BackOut, a); }
};
struct EaseBackInOut {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::BackInOut, a); }
};
struct EaseBounceIn {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::BounceIn, a); }
};
struct EaseBounceOut {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::BounceOut, a); }
};
// A new curve needs an enumerator, its values in easeValue() and, to be named like these, a form
// of its own.
struct EaseBounceInOut {
    static EaseAction* create(ActionInterval* a) { return EaseAction::create(EaseCurve::BounceInOut, a); }
};

} // namespace eng
