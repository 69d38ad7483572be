/*
 * Keeps the timers in one list, in scheduling order, and fires the due ones in update. beginFrame
 * has to advance the frame number before update, which skips a timer whose start frame is the
 * current one. Removal only marks a timer; compact frees the marked ones but leaves the list alone
 * while a pass runs, so callbacks can schedule and unschedule without disturbing the walk.
 */
#include "engine/scheduler/Scheduler.h"

#include <algorithm>

namespace eng {

namespace {
// Timer comparisons allow for the rounding of summed frame times.
constexpr double kEpsilon = 1e-9;
} // namespace

// Passes over timers marked removed, so a key unscheduled inside a callback can be scheduled again
// at once; it then gets a new entry at the end of the list.
Scheduler::Timer* Scheduler::findTimer(const void* target, const std::string& key) const {
    for (const auto& t : timers_)
        if (!t->removed && t->target == target && t->key == key) return t.get();
    return nullptr;
}

void Scheduler::schedule(Callback callback, const void* target, const std::string& key, double interval,
                         unsigned repeat, double delay, bool paused) {
    // An existing timer also keeps its elapsed time, call count and paused state; `paused` counts
    // only for a new one.
    if (Timer* t = findTimer(target, key)) {
        t->callback = std::move(callback);
        t->interval = std::max(0.0, interval);
        t->repeat = repeat;
        t->delay = std::max(0.0, delay);
        return;
    }
    auto t = std::make_unique<Timer>();
    t->callback = std::move(callback);
    t->target = target;
    t->key = key;
    t->interval = std::max(0.0, interval);
    t->delay = std::max(0.0, delay);
    t->repeat = repeat;
    t->useDelay = delay > 0;
    t->paused = paused;
    t->startFrame = frame_;
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const void* target, const std::string& key) {
    if (Timer* t = findTimer(target, key)) t->removed = true;
    compact();
}

void Scheduler::unscheduleAll(const void* target) {
    for (auto& t : timers_)
        if (t->target == target) t->removed = true;
    compact();
}

void Scheduler::unscheduleEverything() {
    for (auto& t : timers_)
        t->removed = true;
    compact();
}

bool Scheduler::isScheduled(const void* target, const std::string& key) const {
    return findTimer(target, key) != nullptr;
}

size_t Scheduler::timerCount(const void* target) const {
    return static_cast<size_t>(std::count_if(
        timers_.begin(), timers_.end(), [&](const auto& t) { return !t->removed && t->target == target; }));
}

void Scheduler::pauseTarget(const void* target) {
    for (auto& t : timers_)
        if (t->target == target) t->paused = true;
}

void Scheduler::resumeTarget(const void* target) {
    for (auto& t : timers_) {
        if (t->target == target && t->paused) {
            t->paused = false;
            t->startFrame = frame_;
        }
    }
}

bool Scheduler::isTargetPaused(const void* target) const {
    for (const auto& t : timers_)
        if (!t->removed && t->target == target && t->paused) return true;
    return false;
}

void Scheduler::compact() {
    if (updating_ > 0) return;
    // Take the removed timers out first and destroy them once the list is
    // whole again: a callback may hold the last reference to a node, whose
    // destructor unschedules its own timers and so comes back in here.
    std::vector<std::unique_ptr<Timer>> dropped;
    for (auto& t : timers_)
        if (t->removed) dropped.push_back(std::move(t));
    if (dropped.empty()) return;
    std::erase(timers_, nullptr);
}

void Scheduler::update(double dt) {
    ++updating_;
    const size_t count = timers_.size(); // timers scheduled during the pass wait for the next one
    for (size_t i = 0; i < count; ++i) {
        // Each timer is its own heap object, so this pointer stays good when a callback's schedule
        // makes the list reallocate.
        Timer* t = timers_[i].get();
        if (t->removed || t->paused || t->startFrame == frame_) continue;
        const bool forever = t->repeat == kRepeatForever;
        auto fire = [&](double arg) {
            ++t->executed;
            // Marked before the call, so the last callback already finds its timer unscheduled.
            // With repeat 2, the third call brings executed to 3 and ends it.
            if (!forever && t->executed > t->repeat) t->removed = true;
            // Keep the callback alive even if the timer unschedules itself.
            Callback cb = t->callback;
            cb(static_cast<float>(arg));
        };
        if (t->interval <= 0 && !t->useDelay) {
            fire(dt);
            continue;
        }
        t->elapsed += dt;
        if (t->useDelay) {
            if (t->elapsed + kEpsilon < t->delay) continue;
            // The surplus counts towards the first interval: delay 0.1, interval 0.05 and a frame
            // of 0.16 leave 0.06, so the loop below fires once more and keeps 0.01.
            t->elapsed -= t->delay;
            t->useDelay = false;
            fire(t->delay);
            // At interval 0 the loop below would find the timer due without end; from the next
            // pass on, the per-frame branch above serves it.
            if (t->interval <= 0) {
                t->elapsed = 0;
                continue;
            }
        }
        // The flags are read again after each call, as a callback may remove or pause its own
        // timer.
        while (!t->removed && !t->paused && t->elapsed + kEpsilon >= t->interval) {
            t->elapsed -= t->interval;
            fire(t->interval);
        }
    }
    --updating_;
    compact();
}

} // namespace eng
