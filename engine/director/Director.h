// The director: the frame loop, the running scene and the engine's services.
//
// One frame, in this order:
//   1. queued input is delivered in arrival order;
//   2. the action manager's update;
//   3. timers, in the order they were scheduled;
//   4. a fade in progress advances; a replace requested during the frame
//      takes effect (the new scene enters, and is traced as `scene NAME`);
//   5. the frame is drawn (by the installed renderer, if any);
//   6. the autorelease pool is drained.
//
// A fade of T seconds: input is off for the whole fade; the incoming scene
// enters at the start (its actions and timers begin to count then) and is the
// running scene from then on; the outgoing scene keeps drawing and running
// under the fade and exits at the end.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "engine/action/Action.h"
#include "engine/director/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scheduler/Scheduler.h"

namespace eng {

// A scene that replaces the running one through a fade to a colour and back.
class TransitionFade : public Scene {
  public:
    static TransitionFade* create(double duration, Scene* scene, Color3B color = Color3B::black());
    ~TransitionFade() override;
    Scene* inScene() const { return scene_; }
    double duration() const { return duration_; }
    Color3B color() const { return color_; }

  private:
    Scene* scene_ = nullptr;
    double duration_ = 0;
    Color3B color_;
};

// Draws the running scene; backends implement it.
class Renderer {
  public:
    virtual ~Renderer() = default;
    // `fade` is 0 outside a fade; during one, `outgoing` is the old scene and
    // `fade` the amount (0..1) of fade colour to lay over the scene(s).
    virtual void drawFrame(Scene* running, Scene* outgoing, float fade, Color3B fadeColor) = 0;
};

class Director {
  public:
    static Director* getInstance();
    // Tears everything down: scenes, actions, timers, listeners, view. The next
    // getInstance() starts afresh.
    static void reset();

    void setOpenGLView(std::unique_ptr<View> view);
    View* getOpenGLView() const { return view_.get(); }
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setContentScaleFactor(float f) { contentScale_ = f; }
    float getContentScaleFactor() const { return contentScale_; }

    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    void runWithScene(Scene* scene);
    // Plain replace, or a fade when `scene` is a TransitionFade.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }
    bool isInTransition() const { return static_cast<bool>(outgoing_) || fadeTotal_ > 0; }

    void end();
    bool hasEnded() const { return ended_; }

    Scheduler* getScheduler() { return &scheduler_; }
    ActionManager* getActionManager() { return &actions_; }
    EventDispatcher* getEventDispatcher() { return &dispatcher_; }
    void setRenderer(std::unique_ptr<Renderer> renderer) { renderer_ = std::move(renderer); }
    Renderer* getRenderer() const { return renderer_.get(); }

    // Input from the platform, in frame pixels (origin top-left); delivered at
    // the start of the next frame.
    void queueTouch(TouchPhase phase, int id, Vec2 framePixel);
    void queueKey(KeyCode key, bool pressed);
    // Queues a cancel, at its last point, for every touch that is down once
    // the input queued so far is delivered: one whose begin was delivered or
    // is queued, with no end or cancel after it. In the order of their ids.
    // The platform does this when the app loses focus; each cancel reaches
    // the game with the next frame run, like any queued input.
    void cancelTouches();
    size_t queuedInput() const { return input_.size(); }

    // Runs one frame of `dt` seconds.
    void mainLoop(double dt);
    // Draws the scene again as it stands, with no time passing and no input
    // taken: for a window that must show its last frame once more.
    void redraw();
    uint64_t frameCount() const { return frames_; }
    // Seconds of frames run so far.
    double totalTime() const { return time_; }

  private:
    Director();
    ~Director();
    void deliverInput();
    void setNextScene();
    void draw();
    void enterScene(Scene* scene);
    void finishFade();

    struct InputEvent {
        bool isKey;
        TouchPhase phase;
        int id;
        Vec2 pixel;
        KeyCode key;
        bool pressed;
    };

    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher dispatcher_;
    std::unique_ptr<View> view_;
    std::unique_ptr<Renderer> renderer_;
    RefPtr<Scene> running_, outgoing_, next_;
    double fadeTotal_ = 0, fadeElapsed_ = 0;
    Color3B fadeColor_;
    double interval_ = 1.0 / 60;
    float contentScale_ = 1;
    bool animating_ = true, ended_ = false;
    std::deque<InputEvent> input_;
    std::map<int, RefPtr<Touch>> touches_;
    uint64_t frames_ = 0;
    double time_ = 0, timeCarry_ = 0;
};

} // namespace eng
