// A scroll view: a layer that shows a window (the view) onto a larger
// container and lets the finger scroll the container under it.
//
// Geometry: the scroll view's own box is its view (position = lower-left
// corner, like every layer; Node::getContentSize through a plain Node pointer
// and getBoundingBox speak of the view). Through a ScrollView pointer,
// getContentSize and setContentSize speak of the container, and addChild adds
// to the container (a node added through a plain Node pointer lands on the
// scroll view itself and does not scroll). The container anchors at its
// lower-left corner; its position in the view is the content offset.
//
// Offsets: the largest offset is (0, 0) (the content's lower-left corner at
// the view's); the smallest is view size - content size x container scale,
// per axis. Clamping keeps an offset in that range; content narrower than the
// view stays at its left edge (x 0) and content shorter than the view at its
// top edge (y = view height - content height).
//
// Bounce: without it every move (drag, inertia, setContentOffset and the
// target of an animated offset) is clamped. With it a drag may carry the
// content beyond the range, and after the finger lifts it moves back into the
// range in kBounceSeconds; offsets set by the game are taken as they are.
//
// Touch: the scroll view has its own one-by-one listener, bound to itself and
// not swallowing, so the scene's own listeners still get every touch. It
// claims a touch only when the touch begins inside the view (in the view's
// space, so scale and rotation count), while the view and all its parents are
// visible and its touch is enabled, and while it tracks no other touch. While
// it tracks a touch the content follows the finger one to one along the
// allowed direction(s). Turning touch off ends that touch's scrolling for
// good (and any inertia); turning it back on serves the next touch.
//
// Inertia: when the finger lifts, the content keeps the speed of the finger's
// last frame of movement (none if it did not move in its last frame) and, in
// each later frame, moves by that speed, which is then multiplied by
// kDeceleration, until it is below kStopSpeed. It depends on frames only,
// never on wall-clock time, so two identical runs scroll identically. A new
// touch, a set offset or an animated offset stops it.
//
// Animated offsets run a linear move on the container (tag kOffsetActionTag);
// they reach their target exactly at the end of their duration.
//
// Clipping to the view is a flag for the renderer (getViewRect gives the
// view's box in world space); headless nothing is clipped.
#pragma once

#include "engine/event/Event.h"
#include "engine/scene/Layer.h"

namespace eng {

class ScrollView : public Layer {
  public:
    enum class Direction { Horizontal, Vertical, Both };

    static constexpr float kDeceleration = 0.95f;
    static constexpr float kStopSpeed = 0.5f; // design units per frame
    static constexpr double kBounceSeconds = 0.2;
    static constexpr double kAnimatedSeconds = 0.15; // setContentOffset(offset, true)
    static constexpr int kOffsetActionTag = 0x5C011;

    // A scroll view with an empty view (set it with setViewSize).
    static ScrollView* create();
    // A scroll view of `viewSize` over `container`, or over a new plain layer
    // as large as the view.
    static ScrollView* create(Size viewSize, Node* container = nullptr);
    bool init() override { return initWithViewSize({}, nullptr); }
    bool initWithViewSize(Size viewSize, Node* container);
    ~ScrollView() override;

    const char* kind() const override { return "ScrollView"; }
    // ` offset=X,Y view=W,H`.
    std::string dumpExtra() const override;

    void setViewSize(Size size);
    Size getViewSize() const { return viewSize_; }
    // The container's content size.
    void setContentSize(Size size) override;
    Size getContentSize() const;
    Node* getContainer() const { return container_.get(); }

    // Children go into the container.
    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void addChild(Node* child, int localZ, const std::string& name);

    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }

    void setContentOffset(Vec2 offset, bool animated = false);
    void setContentOffsetInDuration(Vec2 offset, double seconds);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const { return {0, 0}; }
    // The nearest offset in the allowed range (see the header).
    Vec2 clampOffset(Vec2 offset) const;

    void setBounceable(bool on) { bounceable_ = on; }
    bool isBounceable() const { return bounceable_; }
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setClippingToBounds(bool on) { clipping_ = on; }
    bool isClippingToBounds() const { return clipping_; }

    // A claimed touch is down and scrolling.
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // An animated offset (or a bounce back) is under way.
    bool isAnimatingOffset() const;
    // The view's box in world space (for the renderer's clip).
    Rect getViewRect() const;
    EventListenerTouchOneByOne* getTouchListener() const { return listener_.get(); }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

  private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch, bool cancelled);
    void dragTo(Vec2 local);
    void stopTracking();
    void relocateIfNeeded();
    void stopOffsetAnimation();
    void moveContainer(Vec2 offset);
    Vec2 allowed(Vec2 delta) const;
    bool visibleInTree() const;
    void registerListener();

    RefPtr<Node> container_; // a child, held so that it outlives a removal of the scroll view's children
    RefPtr<EventListenerTouchOneByOne> listener_;
    Size viewSize_;
    Direction direction_ = Direction::Both;
    bool bounceable_ = true, touchEnabled_ = true, clipping_ = true;
    int trackedTouch_ = -1;
    bool dragging_ = false, decelerating_ = false;
    Vec2 lastLocal_, movedThisFrame_, lastFrameMove_, speed_;
};

} // namespace eng
