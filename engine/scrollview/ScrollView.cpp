/*
 * Scrolls a container node inside a fixed view by changing the container's position, which is the
 * content offset. A claimed touch moves it through dragTo and moveContainer; on lifting,
 * touchEnded either starts a move back into range or hands a speed to update, which applies it
 * frame by frame. Drag, inertia and the tagged move action all drive the same position, so
 * whichever starts first stops the others. Calls qualified with Node:: act on the scroll view
 * itself, where its own versions would act on the container.
 */
#include "engine/scrollview/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/action/Actions.h"
#include "engine/base/Trace.h"
#include "engine/director/Director.h"

namespace eng {

ScrollView* ScrollView::create() {
    return createAutoreleased<ScrollView>();
}

ScrollView* ScrollView::create(Size viewSize, Node* container) {
    auto* view = new ScrollView();
    if (!view->initWithViewSize(viewSize, container)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

// Fails on a second call and for a container that already has a parent. Both checks come before
// any change, so a refused call leaves the scroll view as it was.
bool ScrollView::initWithViewSize(Size viewSize, Node* container) {
    if (container_) return false; // initialised once
    if (container && container->getParent()) return false;
    Layer::init();
    if (container) {
        container_ = container;
    } else {
        container_ = Layer::create();
        container_->setContentSize(viewSize);
    }
    // With the anchor and position at the lower-left corner, the container's position equals the
    // content offset, starting at (0, 0).
    container_->setAnchorPoint({0, 0});
    container_->setPosition(0, 0);
    // The class's own addChild would add the container to itself.
    Node::addChild(container_.get());
    setViewSize(viewSize);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(false);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t, false); };
    listener_->onTouchCancelled = [this](Touch* t, Event*) { touchEnded(t, true); };
    registerListener();
    return true;
}

ScrollView::~ScrollView() = default;

// Called from both initWithViewSize and onEnter; the isRegistered check keeps the listener from
// being added twice.
void ScrollView::registerListener() {
    if (listener_ && !listener_->isRegistered())
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                              this);
}

std::string ScrollView::dumpExtra() const {
    Vec2 o = getContentOffset();
    return " offset=" + formatNumber(o.x) + "," + formatNumber(o.y) +
           " view=" + formatNumber(viewSize_.width) + "," + formatNumber(viewSize_.height);
}

void ScrollView::setViewSize(Size size) {
    viewSize_ = size;
    // Sizes the scroll view's own box, which is the view; the override below would resize the
    // container instead.
    Node::setContentSize(size);
}

void ScrollView::setContentSize(Size size) {
    // Layer::init sizes the layer before the container exists.
    if (!container_) {
        Node::setContentSize(size);
        return;
    }
    container_->setContentSize(size);
}

Size ScrollView::getContentSize() const {
    return container_ ? container_->getContentSize() : Size{};
}

void ScrollView::addChild(Node* child) {
    container_->addChild(child);
}
void ScrollView::addChild(Node* child, int localZ) {
    container_->addChild(child, localZ);
}
void ScrollView::addChild(Node* child, int localZ, int tag) {
    container_->addChild(child, localZ, tag);
}
void ScrollView::addChild(Node* child, int localZ, const std::string& name) {
    container_->addChild(child, localZ, name);
}

Vec2 ScrollView::getContentOffset() const {
    return container_ ? container_->getPosition() : Vec2{};
}

// A view 300 wide over content 1000 wide gives -700, or -200 with the container scaled to 0.5.
// Content smaller than the view gives a positive value, which clampOffset has to allow for.
Vec2 ScrollView::minContainerOffset() const {
    Size content = getContentSize();
    float sx = container_ ? container_->getScaleX() : 1, sy = container_ ? container_->getScaleY() : 1;
    return {viewSize_.width - content.width * sx, viewSize_.height - content.height * sy};
}

Vec2 ScrollView::clampOffset(Vec2 offset) const {
    Vec2 lo = minContainerOffset();
    // x in [min(lo, 0), 0]: narrow content stays left. y in [lo, max(lo, 0)]:
    // short content stays at the top.
    float x = std::clamp(offset.x, std::min(lo.x, 0.0f), 0.0f);
    // View height 400 over content 300 high gives lo.y 100 and the range [100, 100], which pins
    // the content to the top. Content 1000 high gives [-600, 0].
    float y = std::clamp(offset.y, lo.y, std::max(lo.y, 0.0f));
    // std::clamp passes NaN through because its comparisons are false, so NaN is replaced here.
    // Infinite values already end at a limit.
    if (std::isnan(offset.x)) x = 0;
    if (std::isnan(offset.y)) y = std::max(lo.y, 0.0f);
    return {x, y};
}

void ScrollView::moveContainer(Vec2 offset) {
    // Even with bounce on, a NaN or infinite offset must not become the container's position.
    if (!offset.isFinite()) offset = clampOffset(offset);
    container_->setPosition(bounceable_ ? offset : clampOffset(offset));
}

void ScrollView::stopOffsetAnimation() {
    container_->stopActionByTag(kOffsetActionTag);
}

bool ScrollView::isAnimatingOffset() const {
    return container_->getActionByTag(kOffsetActionTag) != nullptr;
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedSeconds);
        return;
    }
    stopOffsetAnimation();
    decelerating_ = false;
    speed_ = {};
    moveContainer(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, double seconds) {
    // Written as a negation so that NaN also takes the immediate path. That path passes animated =
    // false, so the two methods cannot call each other endlessly.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        setContentOffset(offset, false);
        return;
    }
    stopOffsetAnimation();
    decelerating_ = false;
    speed_ = {};
    // Only a finite target with bounce on may lie outside the range.
    Vec2 target = bounceable_ && offset.isFinite() ? offset : clampOffset(offset);
    Action* move = MoveTo::create(seconds, target);
    move->setTag(kOffsetActionTag);
    container_->runAction(move);
}

Vec2 ScrollView::allowed(Vec2 delta) const {
    switch (direction_) {
    case Direction::Horizontal:
        return {delta.x, 0};
    case Direction::Vertical:
        return {0, delta.y};
    case Direction::Both:
        break;
    }
    return delta;
}

bool ScrollView::visibleInTree() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

Rect ScrollView::getViewRect() const {
    return nodeToWorldTransform().apply(Rect(0, 0, viewSize_.width, viewSize_.height));
}

void ScrollView::setTouchEnabled(bool on) {
    touchEnabled_ = on;
    if (on) return;
    decelerating_ = false;
    speed_ = {};
    // With trackedTouch_ cleared, later events of the touch still down no longer match and are
    // ignored. Content dragged beyond the range still moves back.
    if (trackedTouch_ >= 0 || dragging_) {
        stopTracking();
        relocateIfNeeded();
    }
}

bool ScrollView::touchBegan(Touch* touch) {
    if (!touchEnabled_ || trackedTouch_ >= 0 || !visibleInTree()) return false;
    // Testing in the view's own space makes a scaled or rotated view claim just the points it
    // covers.
    Vec2 local = convertToNodeSpace(touch->getLocation());
    if (local == kUnreachablePoint || !Rect(0, 0, viewSize_.width, viewSize_.height).containsPoint(local))
        return false;
    trackedTouch_ = touch->getId();
    dragging_ = true;
    decelerating_ = false;
    speed_ = movedThisFrame_ = lastFrameMove_ = {};
    stopOffsetAnimation();
    lastLocal_ = local;
    return true;
}

void ScrollView::dragTo(Vec2 local) {
    if (local == kUnreachablePoint) return;
    // Points are in the scroll view's space, not the container's, so moving the container does not
    // shift the next delta.
    Vec2 delta = allowed(local - lastLocal_);
    lastLocal_ = local;
    Vec2 before = getContentOffset();
    moveContainer(before + delta);
    // Adds the movement that took effect, not the finger's. Without bounce, pushing against an end
    // therefore builds up no speed.
    movedThisFrame_ += getContentOffset() - before;
}

void ScrollView::touchMoved(Touch* touch) {
    if (touch->getId() != trackedTouch_ || !touchEnabled_) return;
    dragTo(convertToNodeSpace(touch->getLocation()));
}

void ScrollView::touchEnded(Touch* touch, bool cancelled) {
    if (touch->getId() != trackedTouch_) return;
    if (!cancelled) dragTo(convertToNodeSpace(touch->getLocation()));
    // The lift may come before any movement in the new frame; the last full frame's movement then
    // counts. Read it before stopTracking, which clears both values.
    Vec2 speed = movedThisFrame_ == Vec2{} ? lastFrameMove_ : movedThisFrame_;
    stopTracking();
    Vec2 offset = getContentOffset();
    // Outside the range the move back takes the place of inertia.
    if (clampOffset(offset) != offset) {
        relocateIfNeeded();
        return;
    }
    if (!cancelled && speed.length() >= kStopSpeed) {
        speed_ = speed;
        decelerating_ = true;
    }
}

void ScrollView::stopTracking() {
    trackedTouch_ = -1;
    dragging_ = false;
    movedThisFrame_ = lastFrameMove_ = {};
}

// Does nothing when the offset is in range, so callers need not check first.
void ScrollView::relocateIfNeeded() {
    Vec2 offset = getContentOffset();
    Vec2 inside = clampOffset(offset);
    if (inside == offset) return;
    stopOffsetAnimation();
    Action* move = MoveTo::create(kBounceSeconds, inside);
    move->setTag(kOffsetActionTag);
    container_->runAction(move);
}

void ScrollView::update(float) {
    if (dragging_) {
        // The finger's movement over the frame just ended: the speed it hands
        // on if it lifts next.
        lastFrameMove_ = movedThisFrame_;
        movedThisFrame_ = {};
        return;
    }
    if (!decelerating_) return;
    Vec2 before = getContentOffset();
    // The speed is a distance per frame, so dt is unused. A speed of 10 moves the content by 10,
    // then 9.5, then 9.025.
    Vec2 next = before + speed_;
    Vec2 inside = clampOffset(next);
    if (!bounceable_) {
        // Stop along an axis at its end.
        if (inside.x != next.x) speed_.x = 0;
        if (inside.y != next.y) speed_.y = 0;
        container_->setPosition(inside);
    } else {
        // One step may overshoot, and the move back starts from there: offset -3 with speed 10
        // lands on 7, then returns to 0.
        container_->setPosition(next);
        if (inside != next) {
            decelerating_ = false;
            speed_ = {};
            relocateIfNeeded();
            return;
        }
    }
    speed_ = speed_ * kDeceleration;
    if (speed_.length() < kStopSpeed) {
        decelerating_ = false;
        speed_ = {};
        relocateIfNeeded();
    }
}

void ScrollView::onEnter() {
    Layer::onEnter();
    // A clean-up on an earlier removal dropped the listener and the update.
    registerListener();
    scheduleUpdate();
}

// Drops the touch and the inertia, so scrolling does not resume by itself when the view enters
// again.
void ScrollView::onExit() {
    if (dragging_) stopTracking();
    decelerating_ = false;
    speed_ = {};
    Layer::onExit();
}

} // namespace eng
