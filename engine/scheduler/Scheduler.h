// Per-target timers.
//
// A timer calls its callback every `interval` seconds (0: every frame), first
// after `delay` if one is given, else after one interval, for 1 + `repeat`
// calls in all (kRepeatForever: without end). Timers carry their remainder: a
// 0.05 s timer at 1/60 s frames fires on exactly every third frame, and a frame
// longer than the interval fires it once per whole interval that passed.
//
// Clocks start in the frame in which a timer is scheduled (or its target
// resumed): that frame's timer pass gives it no time, the next one does.
// Timers fire in the order they were scheduled. Scheduling, unscheduling
// (also a timer unscheduling itself from its own callback) and pausing are
// safe at any time, including from inside a callback.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Scheduler {
  public:
    using Callback = std::function<void(float dt)>;
    static constexpr unsigned kRepeatForever = UINT_MAX;

    // Schedules `callback` under (target, key). If that timer exists already,
    // its interval, repeat and delay are updated and it keeps its place.
    void schedule(Callback callback, const void* target, const std::string& key, double interval,
                  unsigned repeat = kRepeatForever, double delay = 0, bool paused = false);
    void unschedule(const void* target, const std::string& key);
    void unscheduleAll(const void* target);
    void unscheduleEverything();
    bool isScheduled(const void* target, const std::string& key) const;
    size_t timerCount(const void* target) const;

    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    // True when the target has a paused timer.
    bool isTargetPaused(const void* target) const;

    // Starts a new frame; the director calls it before anything of the frame runs.
    void beginFrame() { ++frame_; }
    uint64_t frame() const { return frame_; }
    // The frame's timer pass.
    void update(double dt);

  private:
    struct Timer {
        Callback callback;
        const void* target;
        std::string key;
        double interval, delay;
        unsigned repeat;
        unsigned executed = 0;
        double elapsed = 0;
        bool useDelay;
        bool paused;
        bool removed = false;
        uint64_t startFrame;
    };
    Timer* findTimer(const void* target, const std::string& key) const;
    void compact();

    std::vector<std::unique_ptr<Timer>> timers_;
    uint64_t frame_ = 0;
    int updating_ = 0;
};

} // namespace eng
