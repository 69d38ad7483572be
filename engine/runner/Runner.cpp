/*
 * Drives an application through fixed-step frames and holds the engine's process-wide state while
 * it does so. The constructor clears the director and the services, installs this run's own and
 * launches the application; the destructor takes it all down again. advanceFrames, advanceSeconds
 * and runUntil differ only in when they stop: each steps through runFrame, which sets the clock,
 * runs due callbacks, steps the director and queues the ups of taps. Touch and key methods only
 * queue on the director, so the game sees them when a later frame runs.
 */
#include "engine/runner/Runner.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/null/NullAudioPlayer.h"
#include "engine/base/Random.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/director/Director.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/picture/Texture.h"
#include "engine/platform/CalendarClock.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/null/NullUrlOpener.h"
#include "engine/runner/Dump.h"
#include "engine/scene/Node.h"
#include "engine/store/SettingsStore.h"

namespace eng {

namespace {
bool g_runnerAlive = false;

// Puts every process-wide service and cache back to its default.
void resetServices() {
    AudioPlayer::install(nullptr);
    SettingsStore::install(nullptr);
    UrlOpener::install(nullptr);
    CalendarClock::install(nullptr);
    JavaBridge::install(nullptr);
    TextureCache::instance().removeAllTextures();
    ParticleSystem::forgetMissingFiles();
    AssetPaths::setRoots({});
}
} // namespace

Runner::Runner(RunnerOptions options, const ApplicationFactory& factory) : options_(std::move(options)) {
    // Both checks come before the flag is set and before the try block, so a refused second runner
    // leaves the living one's director and services untouched.
    if (g_runnerAlive) throw std::logic_error("only one Runner may exist at a time");
    if (!factory) throw std::invalid_argument("Runner needs an application factory");
    g_runnerAlive = true;
    try {
        Director::reset();
        resetServices();
        Node::restartIds(); // the same run numbers its nodes the same way
        // Events carry the runner's clock, whatever Trace::setTime was last
        // told: the director keeps its own clock, which stands still while the
        // animation loop is stopped and is a sum of frame steps.
        if (options_.trace) {
            // The sink captures `this`, so it must be gone before the runner is: the destructor
            // and the catch block both clear it first.
            Trace::setSink([this](const TraceEvent& e) {
                TraceEvent stamped = e;
                if (!options_.directorClock) stamped.time = clock_;
                options_.trace(stamped);
            });
        } else {
            Trace::setSink({});
        }
        Trace::setTime(0);
        // Seeded before the factory is called, so numbers drawn during launch already belong to
        // the repeatable sequence.
        Random::seed(options_.seed);
        AssetPaths::setRoots(options_.assetRoots);
        if (options_.audio)
            AudioPlayer::install(options_.audio()); // nothing given: a null player
        else
            AudioPlayer::install(std::make_unique<NullAudioPlayer>());
        if (!options_.storePath.empty())
            SettingsStore::install(std::make_unique<FileSettingsStore>(options_.storePath));
        UrlOpener::install(std::make_unique<NullUrlOpener>());
        std::unique_ptr<CalendarClock> calendar = options_.calendar ? options_.calendar() : nullptr;
        if (!calendar)
            calendar = std::make_unique<FixedCalendarClock>(options_.launchTime, [this] {
                // Read at the time of the call, not at construction, so the calendar moves on with
                // the frames.
                return options_.directorClock ? Director::getInstance()->totalTime() : clock_;
            });
        CalendarClock::install(std::move(calendar));

        Director::getInstance()->getOpenGLView()->setFrameSize(options_.frame);
        app_ = factory();
        if (!app_) throw std::invalid_argument("the application factory gave no application");
        app_->initGLContextAttrs();
        launched_ = app_->applicationDidFinishLaunching();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the tear-down is repeated here.
        // Without it g_runnerAlive would stay true and every later Runner would be refused.
        Trace::setSink({});
        Director::reset();
        app_.reset();
        Director::reset();
        resetServices();
        g_runnerAlive = false;
        throw;
    }
}

Runner::~Runner() {
    Trace::setSink({});
    Director::reset();
    // Released by hand: left to member destruction, the application would go only after this body,
    // with the services already reset and the flag cleared.
    app_.reset();
    Director::reset(); // in case the application's destructor touched the director again
    resetServices();
    Trace::setTime(0);
    g_runnerAlive = false;
}

bool Runner::ended() const {
    return Director::getInstance()->hasEnded();
}

// The queue is sorted, so testing the front is enough. The slack forgives rounded times: a
// callback for 0.0166666667 lies about 3e-11 above 1/60 and still runs in frame 1, not frame 2.
void Runner::runDue(When when, double t) {
    // A callback may add more, even before the ones still due: look at the
    // front again after each one.
    std::deque<Timed>& queue = timed(when);
    while (!queue.empty() && queue.front().time <= t + kTimeSlack) {
        // Taken out and popped before the call, since the callback may insert into this same deque
        // and so invalidate references to its elements.
        auto fn = std::move(queue.front().fn);
        queue.pop_front();
        fn();
    }
}

// frames_ goes up only after the main loop, so during frame 3 now() still gives 2/60 to
// BeforeFrame callbacks and the game, while clock_ is already 3/60. AfterFrame callbacks see 3/60
// from both.
void Runner::runFrame() {
    double t = frameTime(frames_);
    clock_ = t;
    Trace::setTime(t);
    runDue(When::BeforeFrame, t);
    Director::getInstance()->mainLoop(1.0 / kFramesPerSecond);
    Trace::setTime(t);
    ++frames_;
    std::vector<PendingUp> ups;
    // Emptied before the AfterFrame callbacks run: a tap queued by one of them then keeps its up
    // until the next frame has delivered its down. Flushing afterwards would put both into one
    // frame.
    ups.swap(upsAfterFrame_);
    for (const PendingUp& up : ups)
        queueTouch(TouchPhase::Ended, up.world, up.finger);
    runDue(When::AfterFrame, t);
}

uint64_t Runner::advanceFrames(uint64_t n) {
    uint64_t run = 0;
    while (run < n && !ended()) {
        runFrame();
        ++run;
    }
    return run;
}

uint64_t Runner::advanceSeconds(double seconds) {
    // Written as a negated test so that NaN is refused along with negative values.
    if (!(seconds >= 0)) return 0;
    // The target counts from the last frame run. On a fresh runner 0 seconds still runs frame 0;
    // after that, an advance of 0.01 is shorter than a frame, runs nothing and is not carried
    // over.
    double target = now() + seconds;
    uint64_t run = 0;
    while (!ended() && nextFrameTime() <= target + kTimeSlack) {
        runFrame();
        ++run;
    }
    return run;
}

bool Runner::runUntil(const std::function<bool()>& done, double maxSeconds) {
    if (done()) return true;
    // A negative or NaN limit counts as 0, which can still run frame 0 on a fresh runner.
    double target = now() + (maxSeconds >= 0 ? maxSeconds : 0);
    while (!ended() && nextFrameTime() <= target + kTimeSlack) {
        runFrame();
        if (done()) return true;
    }
    return false;
}

void Runner::queueTouch(TouchPhase phase, Vec2 world, int finger) {
    Director* director = Director::getInstance();
    director->queueTouch(phase, finger, director->getOpenGLView()->worldToFrame(world));
}

void Runner::queueDown(Vec2 world, int finger) {
    queueTouch(TouchPhase::Began, world, finger);
}
void Runner::queueMove(Vec2 world, int finger) {
    queueTouch(TouchPhase::Moved, world, finger);
}
void Runner::queueUp(Vec2 world, int finger) {
    queueTouch(TouchPhase::Ended, world, finger);
}

void Runner::queueCancel(Vec2 world, int finger) {
    queueTouch(TouchPhase::Cancelled, world, finger);
}

void Runner::queueTap(Vec2 world, int finger) {
    queueDown(world, finger);
    // Kept in world units and converted to frame pixels only when the up is queued, with the view
    // as it is by then.
    upsAfterFrame_.push_back({world, finger});
}

void Runner::key(KeyCode code) {
    Director::getInstance()->queueKey(code, true);
    Director::getInstance()->queueKey(code, false);
}

void Runner::background() {
    Director::getInstance()->cancelTouches();
    if (app_) app_->applicationDidEnterBackground();
}

void Runner::foreground() {
    if (app_) app_->applicationWillEnterForeground();
}

void Runner::at(double time, std::function<void()> fn, When when) {
    // A NaN time would break the sorted order that runDue and the search below rely on. Negative
    // times are accepted and are due at once.
    if (!fn || !std::isfinite(time)) return;
    std::deque<Timed>& queue = timed(when);
    // Scripts come in time order: most times go at the end.
    auto pos = queue.empty() || queue.back().time <= time
                   ? queue.end()
                   : std::upper_bound(queue.begin(), queue.end(), time,
                                      [](double t, const Timed& e) { return t < e.time; });
    // Both ways of finding the place put a new entry behind equal times: adding 2 to 1, 2, 5 gives
    // 1, 2, 2, 5 with the new one third.
    queue.insert(pos, Timed{time, std::move(fn)});
}

Scene* Runner::runningScene() const {
    return Director::getInstance()->getRunningScene();
}

std::vector<std::string> Runner::dump() const {
    return dumpTree(runningScene());
}

std::vector<std::string> Runner::dump(const std::vector<std::string>& names) const {
    return dumpTree(runningScene(), names);
}

} // namespace eng
