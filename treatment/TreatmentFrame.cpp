#include "treatment/TreatmentFrame.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "shell/Globals.h"

using namespace eng;

namespace treatment {

TreatmentFrame::TreatmentFrame(TreatmentParams params) : params_(std::move(params)) {}

float TreatmentFrame::scaleFactor() {
    const bool landscape = screenSize.width > screenSize.height;
    const Size design =
        landscape ? Size{designResolutionSize.height, designResolutionSize.width} : designResolutionSize;
    if (design.width <= 0 || design.height <= 0 || screenSize.width <= 0 || screenSize.height <= 0) return 1;
    return (screenSize.width / design.width + screenSize.height / design.height) / 2;
}

Layer* TreatmentFrame::buildContentLayer(Layer* sceneLayer) {
    sceneLayer_ = sceneLayer;
    content_ = Layer::create();
    sceneLayer->addChild(content_);
    content_->setScale(scaleFactor());
    content_->setPosition(GameLayerPositionX, GameLayerPositionY);
    return content_;
}

Sprite* TreatmentFrame::buildBackground() {
    background_ = Sprite::create(params_.backgroundPicture);
    background_->setPosition(params_.backgroundPosition);
    content_->addChild(background_);
    background_->runAction(DelayTime::create(params_.startLock));
    if (params_.clock.present) clock.setUp(sceneLayer_, background_, params_.clock);
    return background_;
}

void TreatmentFrame::buildCells(const std::vector<Vec2>& points, Vec2 foamShift) {
    if (params_.cells.count > 0) cells.build(content_, params_.cells, points, foamShift);
}

void TreatmentFrame::buildSnapshotOverlay() {
    snapshot.buildOverlay(content_);
}

void TreatmentFrame::buildDot() {
    snapshot.buildDot(sceneLayer_, params_.snapshot);
}

void TreatmentFrame::buildTray(const std::vector<TrayToolEntry>& entries) {
    tray.build(content_, params_.tray, entries);
}

Sprite* TreatmentFrame::buildCollider() {
    const ColliderParams& c = params_.collider;
    collider_ = Sprite::create(c.picture);
    collider_->setPosition(c.position);
    collider_->setScale(c.scale);
    content_->addChild(collider_, c.z);
    collider_->setVisible(c.visible);
    if (c.globalZ != 0) collider_->setGlobalZOrder(c.globalZ);
    return collider_;
}

const std::vector<Sprite*>& TreatmentFrame::buildArrows() {
    arrows_.clear();
    for (int k = 0; k < params_.arrows.count; ++k)
        arrows_.push_back(makeArrow(content_, params_.arrows));
    return arrows_;
}

void TreatmentFrame::buildHintHand() {
    if (params_.hintHand.present) hintHand.build(content_, params_.hintHand);
}

void TreatmentFrame::startFirstTrayCall(std::function<void()> trayOperation) {
    background_->runAction(Sequence::create(DelayTime::create(params_.firstTrayCall),
                                            CallFunc::create(std::move(trayOperation))));
}

EventListenerTouchOneByOne* TreatmentFrame::bindTouches(OneByOneHandlers handlers) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = std::move(handlers.began);
    listener->onTouchMoved = std::move(handlers.moved);
    listener->onTouchEnded = std::move(handlers.ended);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, sceneLayer_);
    dispatcher->setEnabled(true);
    return listener;
}

EventListenerTouchAllAtOnce* TreatmentFrame::bindTouches(AllAtOnceHandlers handlers) {
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = std::move(handlers.began);
    listener->onTouchesMoved = std::move(handlers.moved);
    listener->onTouchesEnded = std::move(handlers.ended);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, sceneLayer_);
    dispatcher->setEnabled(true);
    return listener;
}

bool TreatmentFrame::inputLocked() const {
    return background_ && background_->getNumberOfRunningActions() > 0;
}

void TreatmentFrame::lockInput(double seconds) {
    if (background_) background_->runAction(DelayTime::create(seconds));
}

Vec2 worldPoint(const Touch* touch) {
    View* view = Director::getInstance()->getOpenGLView();
    return view ? view->frameToWorld(touch->getLocationInView()) : touch->getLocation();
}

Vec2 TreatmentFrame::contentPoint(const Touch* touch) const {
    return content_ ? content_->convertToNodeSpace(worldPoint(touch)) : worldPoint(touch);
}

Vec2 TreatmentFrame::layerPoint(const Touch* touch) const {
    return sceneLayer_ ? sceneLayer_->convertToNodeSpace(worldPoint(touch)) : worldPoint(touch);
}

void TreatmentFrame::hold(Vec2& touch, Sprite* tool, const HoldParams& params) const {
    treatment::hold(touch, tool, collider_, params);
}

Rect TreatmentFrame::colliderBox() const {
    return boxOf(collider_);
}

Sprite* TreatmentFrame::arrow(int k) const {
    if (k < 1 || k > static_cast<int>(arrows_.size())) return nullptr;
    return arrows_[static_cast<size_t>(k) - 1];
}

} // namespace treatment
