/*
 * Runs the touch input of a full-screen layer: setUpScreen routes the listener's callbacks to
 * virtual handlers, and storeTouchPoint turns the reported position into content-layer space.
 * setToucheOff and setTouche work as a pair through one named timer. setUpScreen has to run before
 * a touch arrives, since storeTouchPoint uses contentLayer without testing it.
 */
#include "shell/ScreenLayer.h"

#include "engine/director/Director.h"
#include "shell/SceneFactory.h"

using namespace eng;

namespace {
constexpr const char* kTouchTimer = "setTouche";
} // namespace

void ScreenLayer::setUpScreen() {
    touchListener = EventListenerTouchAllAtOnce::create();
    touchListener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
    touchListener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
    touchListener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener,
                                                                                          this);
    contentLayer = addContentLayer(this, currentScreenFit());
}

void ScreenLayer::setTouche(float value) {
    if (value != 0 && touchListener) touchListener->setEnabled(true);
}

void ScreenLayer::setToucheOff(float seconds) {
    if (touchListener) touchListener->setEnabled(false);
    // Dropping a wait still running makes the time count from the latest call: a 2 second wait
    // renewed after 1 second ends at 3, not 2.
    unschedule(kTouchTimer);
    scheduleOnce([this](float dt) { setTouche(dt); }, seconds, kTouchTimer);
}

void ScreenLayer::storeTouchPoint(const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    touchPoint = contentLayer->convertToNodeSpace(touches.back()->getLocation());
}

void ScreenLayer::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    storeTouchPoint(touches);
}
void ScreenLayer::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    storeTouchPoint(touches);
}
void ScreenLayer::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    storeTouchPoint(touches);
}
