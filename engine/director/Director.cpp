/*
 * Runs the game frame by frame and carries scenes through their life: queued input, actions,
 * timers, fades, scene changes and drawing meet in one main loop. Scene changes asked for while a
 * scene runs are only noted, then carried out near the end of the frame, so code running in the
 * old scene is not torn down beneath itself. During a fade two scenes are held at once, and the
 * outgoing reference doubles as the sign that input must be withheld. Nodes reach the actions,
 * timers and event listeners through hosts set at construction and cleared last at teardown.
 */
#include "engine/director/Director.h"

#include <cmath>

#include "engine/base/Trace.h"

namespace eng {

TransitionFade* TransitionFade::create(double duration, Scene* scene, Color3B color) {
    auto* t = new TransitionFade();
    t->init();
    t->scene_ = scene;
    // The raw pointer owns this reference; the destructor gives it back, so the incoming scene
    // lives at least as long as the transition.
    if (scene) scene->retain();
    t->duration_ = duration;
    t->color_ = color;
    t->autorelease();
    return t;
}

TransitionFade::~TransitionFade() {
    if (scene_) scene_->release();
}

namespace {
Director* g_director = nullptr;
}

Director* Director::getInstance() {
    if (!g_director) g_director = new Director();
    return g_director;
}

void Director::reset() {
    delete g_director;
    g_director = nullptr;
    AutoreleasePool::instance().drain();
}

Director::Director() {
    Node::setHosts(&actions_, &scheduler_, &dispatcher_);
    view_ = std::make_unique<View>(Size{640, 1136});
    // A fresh director starts the clock and the visible area afresh too.
    ViewMetrics::set(view_->getVisibleSize(), view_->getVisibleOrigin());
    Trace::setTime(0);
}

// Scenes leave first, while the node hosts are still set, because their exit and cleanup code may
// use them. Only then are leftover actions, timers and listeners dropped, and the hosts are
// cleared last. The repeated drains free objects autoreleased by the steps before them.
Director::~Director() {
    AutoreleasePool::instance().drain();
    auto leave = [](RefPtr<Scene>& s) {
        if (!s) return;
        if (s->isRunning()) s->onExit();
        s->cleanup();
        s.reset();
    };
    next_.reset();
    leave(outgoing_);
    leave(running_);
    dispatcher_.setRoot(nullptr);
    touches_.clear();
    AutoreleasePool::instance().drain();
    actions_.removeAllActions();
    scheduler_.unscheduleEverything();
    dispatcher_.removeAllEventListeners();
    AutoreleasePool::instance().drain();
    Node::setHosts(nullptr, nullptr, nullptr);
}

void Director::setOpenGLView(std::unique_ptr<View> view) {
    if (!view) return;
    view_ = std::move(view);
    ViewMetrics::set(view_->getVisibleSize(), view_->getVisibleOrigin());
}

Size Director::getWinSize() const {
    return view_->getDesignResolutionSize();
}
Size Director::getVisibleSize() const {
    return view_->getVisibleSize();
}
Vec2 Director::getVisibleOrigin() const {
    return view_->getVisibleOrigin();
}

// The first scene enters at once, outside any frame; with a scene already running the request
// waits like any replace.
void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    enterScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!running_) {
        runWithScene(scene);
        return;
    }
    // A second request in the same frame overwrites the first, so only the last scene asked for
    // enters.
    next_ = scene;
}

void Director::enterScene(Scene* scene) {
    running_ = scene;
    dispatcher_.setRoot(scene);
    Trace::emit("scene", scene->sceneName());
    scene->onEnter();
}

void Director::setNextScene() {
    if (!next_) return;
    // The request is taken out before any scene code runs, so a replace made from an enter or exit
    // handler is kept for the next frame instead of being lost.
    RefPtr<Scene> next = next_;
    next_.reset();
    if (outgoing_) finishFade(); // a new replace cuts a running fade short
    if (auto* fade = dynamic_cast<TransitionFade*>(next.get())) {
        Scene* incoming = fade->inScene();
        if (!incoming) return;
        // The old scene must be saved here, since entering the incoming one overwrites the running
        // scene.
        outgoing_ = running_;
        fadeTotal_ = fade->duration();
        fadeElapsed_ = 0;
        fadeColor_ = fade->color();
        // With no time to fade, both steps happen in one go, but the incoming scene still enters
        // before the old one exits, the reverse of a plain replace.
        if (fadeTotal_ <= 0) {
            enterScene(incoming);
            finishFade();
            return;
        }
        enterScene(incoming);
        return;
    }
    RefPtr<Scene> old = running_;
    if (old) {
        old->onExit();
        old->cleanup();
    }
    enterScene(next.get());
}

void Director::finishFade() {
    // The fade state is cleared before the exit handler runs, so that code already sees the
    // transition as over.
    RefPtr<Scene> old = outgoing_;
    outgoing_.reset();
    fadeTotal_ = fadeElapsed_ = 0;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
}

void Director::end() {
    if (ended_) return;
    // Only a flag is set: a frame in progress runs to its end, and later ones return at once.
    ended_ = true;
    Trace::emit("end");
}

void Director::queueTouch(TouchPhase phase, int id, Vec2 framePixel) {
    input_.push_back({false, phase, id, framePixel, KeyCode::None, false});
}

void Director::queueKey(KeyCode key, bool pressed) {
    input_.push_back({true, TouchPhase::Began, 0, {}, key, pressed});
}

// Replays the queue over the delivered touches without dispatching anything. If touch 1 is down at
// (10, 20) and the queue holds its move to (30, 40) plus a begin and end of touch 2, only touch 1
// is cancelled, at (30, 40).
void Director::cancelTouches() {
    // Each touch's last point, as deliverInput will leave them.
    std::map<int, Vec2> down;
    for (const auto& [id, touch] : touches_)
        down[id] = touch->getLocationInView();
    for (const InputEvent& ev : input_) {
        if (ev.isKey) continue;
        if (ev.phase == TouchPhase::Began) {
            down[ev.id] = ev.pixel;
        } else if (auto it = down.find(ev.id); it != down.end()) {
            if (ev.phase == TouchPhase::Moved)
                it->second = ev.pixel;
            else
                down.erase(it);
        }
    }
    for (const auto& [id, pixel] : down)
        queueTouch(TouchPhase::Cancelled, id, pixel);
}

void Director::deliverInput() {
    while (!input_.empty()) {
        InputEvent ev = input_.front();
        // Popping before dispatch lets a handler queue more input safely; the loop then delivers
        // it in this same frame.
        input_.pop_front();
        // Input is off for the whole of a fade.
        bool off = isInTransition();
        if (ev.isKey) {
            if (!off) dispatcher_.dispatchKey(ev.key, ev.pressed);
            continue;
        }
        bool start = ev.phase == TouchPhase::Began;
        RefPtr<Touch> touch;
        auto it = touches_.find(ev.id);
        if (start || it == touches_.end()) {
            if (!start) continue; // a move or end without a begin is dropped
            touch = new Touch();
            // Drops the creation reference, leaving the counted pointers as the owners.
            touch->release();
            touches_[ev.id] = touch;
        } else {
            touch = it->second;
        }
        touch->setTouchInfo(ev.id, view_->frameToWorld(ev.pixel), ev.pixel, start);
        // The touch leaves the table before its last dispatch; the local reference keeps it alive
        // until the handlers return. This also happens during a fade, so a finger lifted then is
        // not left recorded as down.
        if (ev.phase == TouchPhase::Ended || ev.phase == TouchPhase::Cancelled) touches_.erase(ev.id);
        if (!off) dispatcher_.dispatchTouches(ev.phase, {touch.get()});
    }
}

void Director::mainLoop(double dt) {
    if (ended_) return;
    if (!animating_) {
        // The animation loop is stopped: nothing moves and input waits.
        AutoreleasePool::instance().drain();
        return;
    }
    if (frames_ == 0) dt = 0;                 // the first frame is the start of time
    if (!std::isfinite(dt) || dt < 0) dt = 0; // a broken clock moves nothing
    ++frames_;
    // Compensated summation: the carry holds the rounding error of the last addition and is taken
    // off the next step, so many small steps do not drift. It must be computed before the total is
    // overwritten.
    double y = dt - timeCarry_;
    double t = time_ + y;
    timeCarry_ = (t - time_) - y;
    time_ = t;
    Trace::setTime(time_);

    scheduler_.beginFrame();
    actions_.beginFrame();
    deliverInput();
    actions_.update(dt);
    scheduler_.update(dt);
    if (outgoing_) {
        // The fade started in an earlier frame's step 4, with the incoming
        // scene's clock: this frame's time counts for both.
        fadeElapsed_ += dt;
        if (reached(fadeElapsed_, fadeTotal_)) finishFade();
    }
    setNextScene();
    draw();
    if (view_) view_->present();
    AutoreleasePool::instance().drain();
}

void Director::redraw() {
    if (ended_ || frames_ == 0) return; // nothing was drawn yet
    draw();
}

void Director::draw() {
    if (!renderer_ || !running_) return;
    float fade = 0;
    if (outgoing_ && fadeTotal_ > 0) {
        double p = fadeElapsed_ / fadeTotal_;
        // Rises to full colour at the midpoint and falls again: for a 2 second fade, 0.5 s gives
        // 0.5, 1 s gives 1 and 1.5 s gives 0.5.
        fade = static_cast<float>(p < 0.5 ? p * 2 : (1 - p) * 2);
    }
    renderer_->drawFrame(running_.get(), outgoing_.get(), fade, fadeColor_);
}

} // namespace eng
