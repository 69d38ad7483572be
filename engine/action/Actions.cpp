/*
 * Changes a node over time, fires one-shot effects on it, and runs other actions in order,
 * together or in rounds. Instants do their whole work in one update call, and intervals map a
 * fraction t to a property value. Composites work in elapsed seconds: advanceTo hands each child
 * its own local time and stops it at its end, while update serves a caller that has only a
 * fraction. startWithTarget captures the starting state, so it has to come before any update or
 * advanceTo. Composites retain their children on creation and release them on destruction.
 */
#include "engine/action/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Sprite.h"

namespace eng {

namespace {
// Gives up the reference held by the creator, so whoever keeps the action must retain it, as the
// composites do with their children.
template <class T> T* adopt(T* action) {
    action->autorelease();
    return action;
}
// Rounds before an instant repeat is cut off (a zero-length round repeated
// without end would otherwise never return).
constexpr uint64_t kInstantRoundCap = 100000;
} // namespace

// --- instants ---

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->fn_ = std::move(fn);
    return adopt(a);
}
void CallFunc::update(double) {
    // Calling an empty std::function throws std::bad_function_call, hence the test.
    if (fn_) {
        auto fn = fn_; // the callback may drop the last reference to this action
        fn();
    }
}

Show* Show::create() {
    return adopt(new Show());
}
void Show::update(double) {
    if (target_) target_->setVisible(true);
}
Hide* Hide::create() {
    return adopt(new Hide());
}
void Hide::update(double) {
    if (target_) target_->setVisible(false);
}
ToggleVisibility* ToggleVisibility::create() {
    return adopt(new ToggleVisibility());
}
// Reads the visibility at the moment it fires, so two toggles in a row cancel out.
void ToggleVisibility::update(double) {
    if (target_) target_->setVisible(!target_->isVisible());
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->cleanup_ = cleanup;
    return adopt(a);
}
void RemoveSelf::update(double) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Place* Place::create(Vec2 position) {
    auto* a = new Place();
    a->position_ = position;
    return adopt(a);
}
void Place::update(double) {
    if (target_) target_->setPosition(position_);
}

// --- composites ---

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    auto* s = new Sequence();
    double total = 0;
    for (FiniteTimeAction* a : actions) {
        // Null entries are dropped here, so the loops over actions_ need no null test.
        if (!a) continue;
        a->retain();
        s->actions_.push_back(a);
        // The start is the sum of the durations before it: lengths 1, 0 and 2 give starts 0, 1 and
        // 1, and a total of 3.
        s->starts_.push_back(total);
        total += a->getDuration();
    }
    s->setDuration(total);
    return adopt(s);
}

Sequence::~Sequence() {
    for (auto* a : actions_)
        a->release();
}

// Resets the progress only. Children are started one by one in advanceTo, so a MoveTo in second
// place reads the position that the first child left behind.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = -1;
    finished_ = -1;
}

// Only a child that was started but not finished is stopped here; advanceTo has already stopped
// the finished ones.
void Sequence::stop() {
    if (current_ > finished_ && current_ >= 0) actions_[static_cast<size_t>(current_)]->stop();
    ActionInterval::stop();
}

void Sequence::update(double t) {
    advanceTo(t * getDuration());
}

// Resumes at the first unfinished child and goes on until one is still running, so a long frame
// can finish several. With lengths 1, 0 and 2 and elapsed 1.5, the first is completed, the second
// fires, and the third starts and is advanced to 0.5.
void Sequence::advanceTo(double elapsed) {
    // A child's callback may drop the last reference to this sequence while the loop still reads
    // its members.
    RefPtr<Sequence> keep(this);
    const int n = static_cast<int>(actions_.size());
    for (int i = finished_ + 1; i < n; ++i) {
        FiniteTimeAction* a = actions_[static_cast<size_t>(i)];
        double start = starts_[static_cast<size_t>(i)], d = a->getDuration();
        // The first child is exempt, so it starts even when an easing hands in a time below zero.
        if (i > 0 && !reached(elapsed, start)) break;
        if (current_ < i) {
            current_ = i;
            a->startWithTarget(target_);
        }
        double local = elapsed - start;
        if (reached(local, d)) {
            // Passes the full length rather than the larger local time, so the child lands on its
            // end state. The surplus isn't lost, because the next child's local time is taken from
            // the same elapsed value.
            a->advanceTo(d);
            a->stop();
            finished_ = i;
            continue;
        }
        // An easing can take the time back before this child's start; the child then holds its
        // beginning.
        a->advanceTo(local < 0 ? 0 : local);
        break;
    }
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    auto* s = new Spawn();
    double longest = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        a->retain();
        s->actions_.push_back(a);
        longest = std::max(longest, a->getDuration());
    }
    s->setDuration(longest);
    return adopt(s);
}

Spawn::~Spawn() {
    for (auto* a : actions_)
        a->release();
}

// All children start before any of them is advanced, so each reads the target as it was when the
// spawn began. The done_ flags are cleared so that the same spawn can run again.
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_.assign(actions_.size(), false);
    for (auto* a : actions_)
        a->startWithTarget(target);
}

// Finished children were stopped when they ended, so stopping is left to those still running.
void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (!done_[i]) actions_[i]->stop();
    ActionInterval::stop();
}

// Reached through an easing only (stepping goes through advanceTo): `t` is the
// eased fraction of the whole, and may leave 0..1. Each part follows it at its
// own pace, so the longest part takes the curve as it is, overshoot included,
// and a shorter one holds its end once its share is over.
void Spawn::update(double t) {
    RefPtr<Spawn> keep(this);
    const double whole = getDuration();
    for (size_t i = 0; i < actions_.size(); ++i) {
        FiniteTimeAction* a = actions_[i];
        const double d = a->getDuration();
        // A zero-length part has no pace of its own, and whole / d would divide by zero. It fires
        // on the first call, and done_ keeps it from firing again.
        if (d <= 0 || whole <= 0) {
            if (!done_[i]) {
                a->update(1);
                done_[i] = true;
                a->stop();
            }
            continue;
        }
        // With a whole of 2 s and a part of 0.5 s the factor is 4: t = 0.1 gives 0.4, and from t =
        // 0.25 on the part holds 1. A part as long as the whole gets 1.1 unchanged.
        double part = t == 1 ? 1 : t * (whole / d);
        if (d < whole && part > 1) part = 1;
        // Timed parts aren't marked done here, since an eased value may fall back below 1. They
        // keep receiving updates until stop() ends them.
        a->update(part);
    }
}

void Spawn::advanceTo(double elapsed) {
    RefPtr<Spawn> keep(this);
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (done_[i]) continue;
        double d = actions_[i]->getDuration();
        bool finished = reached(elapsed, d);
        // Caps the shared clock at the child's own length, so a late frame still ends it exactly.
        actions_[i]->advanceTo(finished ? d : elapsed);
        if (finished) {
            done_[i] = true;
            actions_[i]->stop();
        }
    }
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    auto* r = new Repeat();
    r->inner_ = action;
    if (action) action->retain();
    r->times_ = times;
    // Three rounds of 0.5 s last 1.5 s. A null action gives a length of zero, and advanceTo then
    // returns at once.
    r->setDuration(action ? action->getDuration() * static_cast<double>(times) : 0);
    return adopt(r);
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

// The first round starts here and each later one in finishRound, so the inner action is running
// exactly while round_ < times_. stop() relies on this.
void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    round_ = 0;
    if (inner_ && times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (inner_ && round_ < times_) inner_->stop();
    ActionInterval::stop();
}

void Repeat::update(double t) {
    advanceTo(t * getDuration());
}

void Repeat::advanceTo(double elapsed) {
    if (!inner_ || times_ == 0) return;
    // An easing's undershoot holds the start: there is no negative round.
    if (!(elapsed > 0)) elapsed = 0;
    RefPtr<Repeat> keep(this);
    const double d = inner_->getDuration();
    // Ends the round exactly before starting the next, so relative actions build on each other: a
    // MoveBy of 10 repeated three times moves the node by 30.
    auto finishRound = [&] {
        inner_->advanceTo(d);
        inner_->stop();
        ++round_;
        if (round_ < times_) inner_->startWithTarget(target_);
    };
    // Without a length there is nothing to divide by, so the rounds run in this one call, up to
    // the cap.
    if (d <= 0) {
        while (round_ < std::min(times_, kInstantRoundCap))
            finishRound();
        return;
    }
    // Counts the rounds that should be complete by now. With d = 0.5, four rounds and elapsed 1.2,
    // floor(2.4) gives 2, and the third round is then advanced to 0.2. The small addend keeps
    // rounding error from delaying a round that ends right on a boundary.
    uint64_t want =
        reached(elapsed, getDuration()) ? times_ : static_cast<uint64_t>(std::floor((elapsed + 1e-9) / d));
    want = std::min(want, times_);
    while (round_ < want)
        finishRound();
    // Completed rounds aren't undone, so the remainder can drop below zero when an easing runs
    // backwards or the addend above rounds up.
    if (round_ < times_) inner_->advanceTo(std::max(0.0, elapsed - static_cast<double>(round_) * d));
}

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
    auto* r = new RepeatForever();
    r->inner_ = action;
    if (action) action->retain();
    return adopt(r);
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = carry_ = 0;
    round_ = 0;
    firstTick_ = true;
    if (inner_) inner_->startWithTarget(target);
}

// Another round is started as soon as one ends, so there is no round count to test as in Repeat.
void RepeatForever::stop() {
    if (inner_) inner_->stop();
    Action::stop();
}

void RepeatForever::step(double dt) {
    if (!inner_) return;
    RefPtr<RepeatForever> keep(this);
    // The first frame's dt isn't counted, so the first round begins at time zero however long that
    // frame was.
    if (firstTick_) {
        firstTick_ = false;
    } else {
        // Compensated (Kahan) summation: carry_ holds what the last addition rounded away and is
        // corrected in the next one. Plain adding would let the error grow over an endless run.
        double y = dt - carry_;
        double t = elapsed_ + y;
        carry_ = (t - elapsed_) - y;
        elapsed_ = t;
    }
    const double d = inner_->getDuration();
    auto finishRound = [&] {
        inner_->advanceTo(d);
        inner_->stop();
        ++round_;
        inner_->startWithTarget(target_);
    };
    if (d <= 0) { // a zero-length round runs once per frame
        finishRound();
        return;
    }
    // A long frame catches up on every round it covers: elapsed 1.2 with d = 0.5 finishes rounds
    // until two are done.
    auto want = static_cast<uint64_t>(std::floor((elapsed_ + 1e-9) / d));
    while (round_ < want)
        finishRound();
    inner_->advanceTo(std::max(0.0, elapsed_ - static_cast<double>(round_) * d));
}

// --- intervals ---
//
// update(t) lands exactly on the end state at t == 1. An easing may hand in a
// t outside 0..1 (back, elastic): the course then carries on past its ends.

DelayTime* DelayTime::create(double seconds) {
    auto* a = new DelayTime();
    a->setDuration(seconds);
    return adopt(a);
}

MoveTo* MoveTo::create(double duration, Vec2 target) {
    auto* a = new MoveTo();
    a->setDuration(duration);
    a->end_ = target;
    return adopt(a);
}
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at the start rather than on creation, so the move begins wherever the node is by then.
    start_ = target->getPosition();
    delta_ = end_ - start_;
}
void MoveTo::update(double t) {
    if (!target_) return;
    // start_ + delta_ can miss end_ by a float rounding error, so the last step sets end_ itself.
    if (t == 1)
        target_->setPosition(end_);
    else
        target_->setPosition(start_ + delta_ * static_cast<float>(t));
}

MoveBy* MoveBy::create(double duration, Vec2 delta) {
    auto* a = new MoveBy();
    a->setDuration(duration);
    a->delta_ = delta;
    return adopt(a);
}
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}
void MoveBy::update(double t) {
    if (!target_) return;
    Vec2 current = target_->getPosition();
    // For a move of 100 from 0, t = 0.5 sets 50. If other code then sets 70, the base becomes 20
    // and t = 0.6 gives 80.
    start_ += current - previous_; // a position set from outside moves the base
    Vec2 next = start_ + delta_ * static_cast<float>(t);
    target_->setPosition(next);
    previous_ = next;
}

JumpBy* JumpBy::create(double duration, Vec2 delta, float height, int jumps) {
    auto* a = new JumpBy();
    a->setDuration(duration);
    a->delta_ = delta;
    a->height_ = height;
    a->jumps_ = std::max(1, jumps);
    return adopt(a);
}
void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}
void JumpBy::update(double t) {
    if (!target_) return;
    // The fraction within the current hop; 4 * frac * (1 - frac) is 0 at both ends and 1 in the
    // middle. With height 40 and two jumps, t = 0.125 gives frac 0.25 and a lift of 30, and t =
    // 0.25 gives the full 40.
    double frac = std::fmod(t * jumps_, 1.0);
    auto y = static_cast<float>(height_ * 4 * frac * (1 - frac) + delta_.y * t);
    auto x = static_cast<float>(delta_.x * t);
    // The absolute form keeps its base fixed, so a position set from outside is overwritten and
    // the jump still lands on its target.
    if (absolute_) {
        target_->setPosition(t == 1 ? start_ + delta_ : start_ + Vec2{x, y});
        return;
    }
    Vec2 current = target_->getPosition();
    start_ += current - previous_;
    Vec2 next = t == 1 ? start_ + delta_ : start_ + Vec2{x, y};
    target_->setPosition(next);
    previous_ = next;
}

JumpTo* JumpTo::create(double duration, Vec2 position, float height, int jumps) {
    auto* a = new JumpTo();
    a->setDuration(duration);
    a->end_ = position;
    a->height_ = height;
    a->jumps_ = std::max(1, jumps);
    a->absolute_ = true;
    return adopt(a);
}
void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Has to follow the base call, which fills start_.
    delta_ = end_ - start_;
}

ScaleTo* ScaleTo::create(double duration, float scale) {
    return create(duration, scale, scale);
}
ScaleTo* ScaleTo::create(double duration, float sx, float sy) {
    auto* a = new ScaleTo();
    a->setDuration(duration);
    a->endX_ = sx;
    a->endY_ = sy;
    return adopt(a);
}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    // The end is worked out anew at every start, so repeating a factor of 2 from scale 1 reaches
    // 2, then 4.
    if (relative_) {
        endX_ = startX_ * byX_;
        endY_ = startY_ * byY_;
    }
}
void ScaleTo::update(double t) {
    if (!target_) return;
    if (t == 1) {
        target_->setScaleX(endX_);
        target_->setScaleY(endY_);
        return;
    }
    target_->setScaleX(startX_ + (endX_ - startX_) * static_cast<float>(t));
    target_->setScaleY(startY_ + (endY_ - startY_) * static_cast<float>(t));
}

ScaleBy* ScaleBy::create(double duration, float scale) {
    return create(duration, scale, scale);
}
ScaleBy* ScaleBy::create(double duration, float sx, float sy) {
    auto* a = new ScaleBy();
    a->setDuration(duration);
    a->relative_ = true;
    a->byX_ = sx;
    a->byY_ = sy;
    return adopt(a);
}

RotateTo* RotateTo::create(double duration, float degrees) {
    auto* a = new RotateTo();
    a->setDuration(duration);
    a->end_ = degrees;
    return adopt(a);
}
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}
void RotateTo::update(double t) {
    if (target_) target_->setRotation(t == 1 ? end_ : start_ + (end_ - start_) * static_cast<float>(t));
}

RotateBy* RotateBy::create(double duration, float degrees) {
    auto* a = new RotateBy();
    a->setDuration(duration);
    a->delta_ = degrees;
    return adopt(a);
}
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}
void RotateBy::update(double t) {
    if (target_) target_->setRotation(t == 1 ? start_ + delta_ : start_ + delta_ * static_cast<float>(t));
}

FadeTo* FadeTo::create(double duration, int opacity) {
    auto* a = new FadeTo();
    a->setDuration(duration);
    a->to_ = std::clamp(opacity, 0, 255);
    return adopt(a);
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}
void FadeTo::update(double t) {
    if (!target_) return;
    // The cast drops the fraction: halfway from 255 to 0 gives 127.
    target_->setOpacity(t == 1 ? to_ : static_cast<int>(from_ + (to_ - from_) * t));
}

FadeIn* FadeIn::create(double duration) {
    auto* a = new FadeIn();
    a->setDuration(duration);
    a->to_ = 255;
    return adopt(a);
}
FadeOut* FadeOut::create(double duration) {
    auto* a = new FadeOut();
    a->setDuration(duration);
    a->to_ = 0;
    return adopt(a);
}

TintTo* TintTo::create(double duration, uint8_t r, uint8_t g, uint8_t b) {
    auto* a = new TintTo();
    a->setDuration(duration);
    a->to_ = {r, g, b};
    return adopt(a);
}
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}
void TintTo::update(double t) {
    if (!target_) return;
    if (t == 1) {
        target_->setColor(to_);
        return;
    }
    // An easing may overshoot: hold the channel within 0..255 rather than wrap.
    auto mix = [t](uint8_t a, uint8_t b) {
        // The bytes are promoted to int, so b - a may be negative: 200 to 100 at t = 0.25 gives
        // 175.
        return static_cast<uint8_t>(std::clamp(a + (b - a) * t, 0.0, 255.0));
    };
    target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
}

Blink* Blink::create(double duration, int times) {
    auto* a = new Blink();
    a->setDuration(duration);
    a->times_ = std::max(1, times);
    return adopt(a);
}
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}
void Blink::stop() {
    // A blink cut short in its hidden half would otherwise leave the node invisible.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}
void Blink::update(double t) {
    if (!target_) return;
    if (t >= 1) {
        target_->setVisible(originalVisible_);
        return;
    }
    // Each slice is hidden in its first half and shown in its second. Two blinks give slices of
    // 0.5, so the node is hidden at t = 0.2 and visible at t = 0.3.
    double slice = 1.0 / times_;
    double m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2);
}

Animate* Animate::create(std::vector<std::string> pictures, double secondsPerFrame, unsigned loops) {
    auto* a = new Animate();
    a->loops_ = std::max(1u, loops);
    // Has to precede the move below, which takes the list away. Four pictures at 0.1 s and two
    // loops last 0.8 s.
    a->setDuration(secondsPerFrame * static_cast<double>(pictures.size()) * a->loops_);
    a->pictures_ = std::move(pictures);
    return adopt(a);
}
void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No picture has index -1, so the first update sets a texture even for picture 0.
    current_ = -1;
}
void Animate::update(double t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (!sprite || pictures_.empty()) return;
    if (t < 0) t = 0; // an easing's undershoot holds the first picture
    const auto n = static_cast<double>(pictures_.size());
    int index;
    // At the end the modulo below would wrap round to the first picture, so the last one is chosen
    // directly.
    if (t >= 1) {
        index = static_cast<int>(pictures_.size()) - 1;
    } else {
        // Counts pictures across all loops. With four pictures and two loops, t = 0.6 gives
        // floor(4.8) = 4, which is picture 0 of the second loop.
        auto k = static_cast<uint64_t>(std::floor(t * n * loops_ + 1e-9));
        index = static_cast<int>(k % pictures_.size());
    }
    if (index != current_) {
        current_ = index;
        sprite->setTexture(pictures_[static_cast<size_t>(index)]);
    }
}

ProgressTo* ProgressTo::create(double duration, float percent) {
    auto* a = new ProgressTo();
    a->setDuration(duration);
    a->to_ = percent;
    return adopt(a);
}
ProgressTo* ProgressTo::create(double duration, float from, float to) {
    auto* a = new ProgressTo();
    a->setDuration(duration);
    a->from_ = from;
    a->to_ = to;
    a->fromSet_ = true;
    return adopt(a);
}
void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!fromSet_)
        if (auto* p = dynamic_cast<PercentageTarget*>(target)) from_ = p->getPercentage();
}
void ProgressTo::update(double t) {
    // The cast succeeds only if the node's class also derives from PercentageTarget; for other
    // nodes the time passes without effect.
    if (auto* p = dynamic_cast<PercentageTarget*>(target_))
        p->setPercentage(t == 1 ? to_ : from_ + (to_ - from_) * static_cast<float>(t));
}

} // namespace eng
