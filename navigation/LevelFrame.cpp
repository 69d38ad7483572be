/*
 * Builds the common base of a level and filters its touches. build() runs once and stores the
 * nodes the other methods work on. A scene's handlers pass their touches to admit(), which gives a
 * content-space point or nothing while a lock holds. Locks are asked afresh for each touch:
 * running actions on the background, the quit flag and the scene's own predicates. The panel calls
 * go on to the free functions, which accept a null panel.
 */
#include "navigation/LevelFrame.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "shell/SceneFactory.h"

using namespace eng;

void LevelFrame::build(Layer* sceneLayer, const LevelFrameSetup& setup) {
    if (!sceneLayer) throw std::logic_error("LevelFrame::build: no scene layer");
    if (built()) throw std::logic_error("LevelFrame::build: built twice");
    sceneLayer_ = sceneLayer;
    fit_ = setup.fit;
    quitPopupLocks_ = setup.quitPopupLocks;
    panel_ = attachSettingPanel(sceneLayer, setup.makePanel);
    // built() tests content_, so it turns true here while background_ is still null. The
    // underBackground callback should therefore work on the layer it is given and not call
    // lockInput().
    content_ = addContentLayer(sceneLayer, fit_);
    if (setup.underBackground) setup.underBackground(content_);
    background_ = Sprite::create(setup.backgroundPicture);
    background_->setPosition(setup.backgroundPosition);
    if (setup.scaleBackground) background_->setScale(fit_.contentScale);
    content_->addChild(background_);
    background_->runAction(DelayTime::create(setup.startLock));
}

void LevelFrame::requireBuilt(const char* what) const {
    if (!built()) throw std::logic_error(std::string("LevelFrame: ") + what + " before build()");
}

void LevelFrame::addInputLock(std::function<bool()> locked) {
    // An empty function is dropped because calling it in inputLocked() would throw. Locks are
    // never removed, so whatever a predicate captures must live as long as the frame is asked.
    if (locked) extraLocks_.push_back(std::move(locked));
}

bool LevelFrame::inputLocked() const {
    // Any action counts, so a move or fade run on the background locks input too.
    if (background_ && background_->getNumberOfRunningActions() > 0) return true;
    if (quitPopupLocks_ && IsQuitBool) return true;
    for (const auto& locked : extraLocks_)
        if (locked()) return true;
    return false;
}

void LevelFrame::lockInput(double seconds) const {
    requireBuilt("lockInput");
    // Delays run side by side and do not add up: 0.5 s asked with 1.0 s left still unlocks after
    // 1.0 s.
    background_->runAction(DelayTime::create(seconds));
}

std::optional<Vec2> LevelFrame::admit(const Touch* touch) const {
    if (!touch || inputLocked()) return std::nullopt;
    return contentPoint(touch);
}

std::optional<Vec2> LevelFrame::admit(const std::vector<Touch*>& touches) const {
    if (touches.empty()) return std::nullopt;
    return admit(touches.back());
}

Vec2 LevelFrame::contentPoint(const Touch* touch) const {
    requireBuilt("contentPoint");
    return content_->convertToNodeSpace(touch->getLocation());
}

Vec2 LevelFrame::layerPoint(const Touch* touch) const {
    requireBuilt("layerPoint");
    return sceneLayer_->convertToNodeSpace(touch->getLocation());
}

namespace {
template <class L> L* registered(L* listener, Layer* sceneLayer) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, sceneLayer);
    dispatcher->setEnabled(true);
    return listener;
}
} // namespace

EventListenerTouchOneByOne* LevelFrame::listen(OneByOneHandlers handlers) {
    requireBuilt("listen");
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = std::move(handlers.began);
    listener->onTouchMoved = std::move(handlers.moved);
    listener->onTouchEnded = std::move(handlers.ended);
    return registered(listener, sceneLayer_);
}

EventListenerTouchAllAtOnce* LevelFrame::listen(AllAtOnceHandlers handlers) {
    requireBuilt("listen");
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = std::move(handlers.began);
    listener->onTouchesMoved = std::move(handlers.moved);
    listener->onTouchesEnded = std::move(handlers.ended);
    return registered(listener, sceneLayer_);
}

void LevelFrame::hidePanel() const {
    hideSettingPanel(panel_);
}
void LevelFrame::showPanel() const {
    showSettingPanel(panel_);
}
// The leading :: picks the free function; the bare name would find this member, which takes no
// argument.
void LevelFrame::praiseStep() const {
    ::praiseStep(panel_);
}
void LevelFrame::finishLevel() const {
    ::finishLevel(panel_);
}
