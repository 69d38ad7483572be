// The headless frame loop: launches an application without a window or a
// sound device and runs it in simulated time, one frame every 1/60 s.
//
// Time: frame k (k = 0, 1, ...) runs at exactly k/60 s (computed from the
// frame count, never summed). The first frame is the start of time (the
// director gives it dt 0). now() is the time of the last frame run, 0 before
// any; advancing by S seconds runs every frame not yet run whose time is at
// most now() + S, so a fresh runner's advanceSeconds(1) runs frames 0..60 and
// the next advanceSeconds(1) frames 61..120. Every trace event is stamped
// with the runner's clock: the time of the frame being run, or between frames
// the time of the last frame run. So everything traced during frame k carries
// k/60, also after a stop of the animation loop (the director's own clock
// stands still then). Trace::setTime is set to the same time before and after
// each frame.
//
// Input: points are design units in world space. They are turned into frame
// pixels with the view's worldToFrame and queued on the director
// (queueTouch), the same road a real touch takes, and so are delivered at the
// start of the next frame run. A tap is a down delivered with the next frame
// and an up at the same point delivered with the frame after: the up is
// queued right after the down's frame has run. A touch's finger is its touch
// id: 0 unless told otherwise, so that one finger needs no id and a second
// one can be down at the same time.
//
// Timed callbacks (at()): a callback for time T runs in the first frame whose
// time is >= T (allowing 1e-9 s), before that frame's input is delivered
// (BeforeFrame) or after the frame has run (AfterFrame). Callbacks due in the
// same frame run in time order, ties in the order they were added. A tap's
// up, queued at the end of the previous frame, is delivered before anything a
// BeforeFrame callback queues.
//
// The runner owns the engine's process-wide state while it lives: it installs
// the trace sink, seeds the shared random engine, sets the asset search
// roots, installs the null audio player, the settings store (a file store, or
// a memory one), the null URL opener and the calendar clock, and starts a
// fresh director. When it is destroyed the trace sink is removed first (so
// tear-down is not traced), then the director is reset, the application
// destroyed, and every service and cache put back to its default, so one
// process can run many runners one after another. Only one runner may exist
// at a time.
//
// Calendar time: unless told otherwise the game reads a headless calendar
// clock: the launch time (RunnerOptions::launchTime) plus the whole seconds of
// the game's time (the runner's clock, or the director's with
// directorClock). So the same run reads the same calendar seconds every time
// it is played, and a second later in the game is a second later on the
// calendar.
//
// When the game calls Director::end() (traced as `end`) the runner stops:
// later advances run nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Trace.h"
#include "engine/director/Application.h"
#include "engine/event/Event.h"
#include "engine/platform/null/FixedCalendarClock.h"

namespace eng {

class AudioPlayer;
class CalendarClock;
class Scene;

using ApplicationFactory = std::function<std::unique_ptr<Application>()>;

struct RunnerOptions {
    // The frame (the device's drawable area) in pixels.
    Size frame{640, 1136};
    // Seeds eng::Random before launch.
    uint32_t seed = std::mt19937::default_seed;
    // The settings file (a FileSettingsStore on it); empty: a memory store.
    std::string storePath;
    // Asset search roots in order (the game's own folder first; later roots win).
    std::vector<std::string> assetRoots;
    // Receives every trace event from launch on; empty: tracing off.
    Trace::Sink trace;
    // Makes the audio player installed before launch; empty (or giving
    // nothing): the null player. The window build plays on a sound device.
    std::function<std::unique_ptr<AudioPlayer>()> audio;
    // The calendar time at launch (seconds since 1970, UTC) of the headless
    // calendar clock (see above).
    int64_t launchTime = FixedCalendarClock::kDefaultLaunchTime;
    // Makes the calendar clock installed before launch; empty (or giving
    // nothing): the headless one. The window program reads the system's.
    std::function<std::unique_ptr<CalendarClock>()> calendar;
    // For a loop that runs the director itself in real time (the window):
    // trace events carry the director's clock instead of the runner's.
    bool directorClock = false;
};

class Runner {
  public:
    static constexpr double kFramesPerSecond = 60;
    static constexpr double kTimeSlack = 1e-9;
    static constexpr int kTouchId = 0;
    // The most one advance may be asked to run (a day), in the control
    // protocol and on the command line alike.
    static constexpr double kMaxAdvanceSeconds = 86400;
    // The time of frame k.
    static double frameTime(uint64_t k) { return static_cast<double>(k) / kFramesPerSecond; }

    // Sets everything up and launches the application (initGLContextAttrs,
    // then applicationDidFinishLaunching). Throws std::logic_error when
    // another runner exists and std::invalid_argument when the factory gives
    // no application.
    Runner(RunnerOptions options, const ApplicationFactory& factory);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Whether applicationDidFinishLaunching returned true.
    bool launched() const { return launched_; }
    Application* application() const { return app_.get(); }
    const RunnerOptions& options() const { return options_; }

    // Frames run so far.
    uint64_t framesRun() const { return frames_; }
    // Time of the last frame run (0 before any).
    double now() const { return frames_ == 0 ? 0 : frameTime(frames_ - 1); }
    // Time of the next frame to run.
    double nextFrameTime() const { return frameTime(frames_); }
    // The game has called Director::end().
    bool ended() const;

    // Each returns the number of frames run (fewer when the game ends).
    uint64_t advanceFrames(uint64_t n);
    uint64_t advanceSeconds(double seconds);
    // Runs frames until `done()` holds (checked before the first frame and
    // after each) or `maxSeconds` have passed or the game ends; returns
    // whether `done()` held.
    bool runUntil(const std::function<bool()>& done, double maxSeconds);

    // Input, delivered with the next frame run (see above).
    void queueDown(Vec2 world, int finger = kTouchId);
    void queueMove(Vec2 world, int finger = kTouchId);
    void queueUp(Vec2 world, int finger = kTouchId);
    // The system takes the touch away (a call, a gesture): it ends cancelled.
    void queueCancel(Vec2 world, int finger = kTouchId);
    void queueTap(Vec2 world, int finger = kTouchId);
    // A key press and its release, both delivered with the next frame.
    void key(KeyCode code = KeyCode::Back);
    // Tell the application at once. Going to the background first cancels
    // every touch that is down (Director::cancelTouches), as the platform
    // does when the app loses focus: the window and the headless program
    // both go to the background through here. The cancels wait in the
    // director's queue with the rest of the input, so a game that stops its
    // animation loop in the background sees them with its first frame back.
    void background();
    void foreground();

    enum class When { BeforeFrame, AfterFrame };
    // Runs `fn` in the first frame whose time is >= `time` (see above). A time
    // already past runs at the next chance: in the pass under way when added
    // from a callback of the same kind, else with the next frame. A time that
    // is not finite is ignored.
    void at(double time, std::function<void()> fn, When when = When::BeforeFrame);
    // Timed callbacks not yet run.
    size_t pendingCallbacks() const { return before_.size() + after_.size(); }

    Scene* runningScene() const;
    // The running scene's node tree (see Dump.h); empty without a scene.
    std::vector<std::string> dump() const;
    // Only the nodes with these names or pictures (see Dump.h).
    std::vector<std::string> dump(const std::vector<std::string>& names) const;

  private:
    void runFrame();
    void runDue(When when, double t);
    void queueTouch(TouchPhase phase, Vec2 world, int finger);

    struct Timed {
        double time;
        std::function<void()> fn;
    };

    RunnerOptions options_;
    double clock_ = 0; // the time trace events are stamped with
    std::unique_ptr<Application> app_;
    bool launched_ = false;
    uint64_t frames_ = 0;
    struct PendingUp {
        Vec2 world;
        int finger;
    };
    std::vector<PendingUp> upsAfterFrame_;
    // Each kind by itself, sorted by time, ties in the order added; due
    // callbacks are taken from the front, so a long script costs the same per
    // event as a short one.
    std::deque<Timed> before_, after_;
    std::deque<Timed>& timed(When when) { return when == When::BeforeFrame ? before_ : after_; }
};

} // namespace eng
