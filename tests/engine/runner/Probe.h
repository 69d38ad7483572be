// A tiny application for runner tests. It traces every touch, key, frame and
// background change it sees, so tests read what happened, and when, from the
// runner's trace:
//   probe-touch began|moved|ended|cancelled X Y [finger=F]
//                                        (world point, two decimals; the
//                                        finger when it is not 0)
//   probe-key pressed|released
//   probe-update                         (each frame's timer pass)
//   probe-app background|foreground
// Releasing the back key ends the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/event/Event.h"
#include "engine/event/EventDispatcher.h"
#include "engine/runner/Runner.h"
#include "engine/scene/Layer.h"

namespace probe {

struct Record {
    std::vector<eng::TraceEvent> events;

    // Events of `kind` whose details start with `prefix`.
    std::vector<eng::TraceEvent> of(std::string_view kind, std::string_view prefix = {}) const {
        std::vector<eng::TraceEvent> out;
        for (const auto& e : events)
            if (e.kind == kind && std::string_view(e.details).substr(0, prefix.size()) == prefix)
                out.push_back(e);
        return out;
    }
    std::vector<double> times(std::string_view kind, std::string_view prefix = {}) const {
        std::vector<double> out;
        for (const auto& e : of(kind, prefix))
            out.push_back(e.time);
        return out;
    }
    // `T kind details` lines of the events of `kind`.
    std::vector<std::string> lines(std::string_view kind) const {
        std::vector<std::string> out;
        for (const auto& e : of(kind))
            out.push_back(e.line());
        return out;
    }
    size_t updates() const { return of("probe-update").size(); }
};

// Runner options that record the trace into `record`.
inline eng::RunnerOptions recording(Record& record, eng::RunnerOptions options = {}) {
    options.trace = [&record](const eng::TraceEvent& e) { record.events.push_back(e); };
    return options;
}

class ProbeLayer : public eng::Layer {
  public:
    static ProbeLayer* create() { return eng::createAutoreleased<ProbeLayer>(); }
    bool init() override {
        Layer::init();
        auto note = [](const char* phase, eng::Touch* t) {
            std::string finger = t->getId() != 0 ? " finger=" + std::to_string(t->getId()) : std::string();
            eng::Trace::emit("probe-touch", std::string(phase) + " " + eng::formatNumber(t->getLocation().x) +
                                                " " + eng::formatNumber(t->getLocation().y) + finger);
        };
        auto* touch = eng::EventListenerTouchOneByOne::create();
        touch->onTouchBegan = [note](eng::Touch* t, eng::Event*) {
            note("began", t);
            return true;
        };
        touch->onTouchMoved = [note](eng::Touch* t, eng::Event*) { note("moved", t); };
        touch->onTouchEnded = [note](eng::Touch* t, eng::Event*) { note("ended", t); };
        touch->onTouchCancelled = [note](eng::Touch* t, eng::Event*) { note("cancelled", t); };
        auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
        dispatcher->addEventListenerWithSceneGraphPriority(touch, this);
        auto* keys = eng::EventListenerKeyboard::create();
        keys->onKeyPressed = [](eng::KeyCode, eng::Event*) { eng::Trace::emit("probe-key", "pressed"); };
        keys->onKeyReleased = [](eng::KeyCode k, eng::Event*) {
            eng::Trace::emit("probe-key", "released");
            if (k == eng::KeyCode::Back) eng::Director::getInstance()->end();
        };
        dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
        scheduleUpdate();
        return true;
    }
    void update(float) override { eng::Trace::emit("probe-update"); }
};

class ProbeApp : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        auto* director = eng::Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(640, 1136, eng::ResolutionPolicy::FixedWidth);
        auto* scene = eng::Scene::create();
        scene->addChild(ProbeLayer::create());
        director->runWithScene(scene);
        return true;
    }
    // The animation loop stops in the background, as the game's does.
    void applicationDidEnterBackground() override {
        eng::Trace::emit("probe-app", "background");
        eng::Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        eng::Trace::emit("probe-app", "foreground");
        eng::Director::getInstance()->startAnimation();
    }
};

inline std::unique_ptr<eng::Application> makeProbe() {
    return std::make_unique<ProbeApp>();
}

} // namespace probe
