// The scene graph's node.
//
// Geometry rules:
// - A node's transform (node to parent) is: move to `position`, turn by
//   `rotation` degrees clockwise and scale by (scaleX, scaleY) about the anchor
//   point, which is (anchorPoint x contentSize) in the node's own space. Nodes
//   that ignore the anchor for their position (layers and scenes) have their
//   lower-left corner at `position` and still scale and turn about the anchor.
// - The bounding box is the axis-aligned box, in the parent's space, of the
//   content rectangle under that transform; visibility and opacity do not
//   change it. See Rect for edge and empty-box rules.
// - Converting into the space of a node whose transform cannot be inverted
//   (scale 0) gives kUnreachablePoint, which is finite and lies in no box.
//
// Order rules: siblings sort by local z, then by order of addition; children
// with a negative local z draw before their parent. The whole drawn list is
// then sorted by global z (stable). Touch listeners are served in the reverse
// of that order.
//
// Running state: a node is running while it is in the running scene. A node
// that is not running keeps its actions and timers paused until it enters.
// Removing a child with clean-up stops its actions and timers (and those of
// its subtree) and drops its event listeners.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Action;
class Node;
class Scheduler;

// What nodes need of the running engine's action manager; the director
// installs it.
class ActionHost {
  public:
    virtual ~ActionHost() = default;
    virtual void addAction(Action* action, Node* target, bool paused) = 0;
    virtual void removeAllActionsFromTarget(Node* target) = 0;
    virtual void removeAction(Action* action) = 0;
    virtual void removeActionByTag(int tag, Node* target) = 0;
    virtual void removeAllActionsByTag(int tag, Node* target) = 0;
    virtual Action* getActionByTag(int tag, const Node* target) const = 0;
    virtual size_t numberOfRunningActions(const Node* target) const = 0;
    virtual void pauseTarget(Node* target) = 0;
    virtual void resumeTarget(Node* target) = 0;
};

// What nodes need of the event dispatcher; the director installs it.
class ListenerHost {
  public:
    virtual ~ListenerHost() = default;
    virtual void pauseListenersForNode(Node* node) = 0;
    virtual void resumeListenersForNode(Node* node) = 0;
    virtual void removeListenersForNode(Node* node) = 0;
};

inline constexpr Vec2 kUnreachablePoint{-1.0e9f, -1.0e9f};

class Node : public Ref {
  public:
    static constexpr int kInvalidTag = -1;

    static Node* create();
    Node();
    ~Node() override;
    virtual bool init() { return true; }

    // Engine kind shown by `dump` ("Node", "Sprite", "Layer"...).
    virtual const char* kind() const { return "Node"; }
    // The class name of a game class derived from an engine node, else empty.
    std::string gameClassName() const;
    // The name shown by `dump`: game class name, picture file for sprites,
    // else the node's name or "-".
    virtual std::string dumpName() const;
    // Extra `key=value` pairs for `dump` (each starting with a space).
    virtual std::string dumpExtra() const { return {}; }
    // The picture file the node shows (a sprite's, say), by which `dump NAME`
    // finds it whatever its dump name; empty when it shows none.
    virtual std::string dumpPicture() const { return {}; }
    // The tint `dump` writes last on the line (` color=R,G,B`) for a node
    // that draws a picture with it (a sprite, a progress timer); none for
    // the others.
    virtual std::optional<Color3B> dumpTint() const { return std::nullopt; }
    // The node's number in `dump`: unique among the nodes made since the last
    // restartIds(), counted from 1 in the order they were made, and kept for
    // the node's whole life.
    uint64_t dumpId() const { return dumpId_; }
    // Numbers the next node made 1 again (a fresh run gives the same numbers
    // to the same nodes).
    static void restartIds();

    // Geometry.
    virtual void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a);
    Vec2 getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }
    virtual void setContentSize(Size s);
    Size getContentSize() const { return size_; }
    void setScale(float s) { setScaleX(s), setScaleY(s); }
    void setScale(float sx, float sy) { setScaleX(sx), setScaleY(sy); }
    void setScaleX(float s);
    void setScaleY(float s);
    // The x scale (the two are equal unless set apart).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    // Looks.
    // Own opacity, an exact integer 0..255 (values outside are clamped).
    virtual void setOpacity(int opacity);
    int getOpacity() const { return opacity_; }
    // When set, children draw with their opacity multiplied by this node's.
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }

    // Identity.
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    // Order.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    void setGlobalZOrder(float z);
    float getGlobalZOrder() const { return globalZ_; }
    uint64_t getOrderOfArrival() const { return arrival_; }
    // Counts every change, in any tree, of what the draw order depends on (a
    // child added or removed, a local or global z changed): whoever keeps an
    // order of nodes compares it to know when to rank them again.
    static uint64_t orderGeneration();

    // Tree. A child that already has a parent, or that is this node or one of
    // its ancestors, is not added.
    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void addChild(Node* child, int localZ, const std::string& name);
    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const { return children_; }
    // Children in draw order among siblings (local z, then order of addition).
    std::vector<Node*> sortedChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    // The root of this node's tree.
    Node* root();

    // Running state.
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Stops the actions and timers of this node and its subtree.
    virtual void cleanup();

    // Actions (through the director's action manager).
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Timers (through the director's scheduler). `repeat` counts the calls
    // after the first; Scheduler::kRepeatForever runs without end.
    void schedule(std::function<void(float)> callback, const std::string& key, double interval = 0,
                  unsigned repeat = 0xFFFFFFFFu, double delay = 0);
    void scheduleOnce(std::function<void(float)> callback, double delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}

    // Transforms. The node's own transform and bounding box are kept until a
    // setter of its position, anchor, size, scale or rotation changes them.
    AffineTransform nodeToParentTransform() const;
    AffineTransform nodeToWorldTransform() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // As above, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(Vec2 world) const;
    Vec2 convertToWorldSpaceAR(Vec2 local) const;
    Rect getBoundingBox() const;
    // The bounding box in world space.
    Rect getWorldBoundingBox() const;

    // The engine's hosts, installed by the director.
    static void setHosts(ActionHost* actions, Scheduler* scheduler, ListenerHost* listeners);
    static ActionHost* actionHost();
    static Scheduler* scheduler();
    static ListenerHost* listenerHost();

  protected:
    virtual void childrenChanged() {}

  private:
    bool canAdopt(const Node* child) const;
    void insertChild(Node* child, int localZ);
    void detachChild(Node* child, bool cleanup);
    void transformChanged() { transformValid_ = boxValid_ = false; }

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    bool ignoreAnchorForPosition_ = false;
    int opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;
    bool visible_ = true;
    int tag_ = kInvalidTag;
    std::string name_;
    int localZ_ = 0;
    float globalZ_ = 0;
    uint64_t arrival_ = 0;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    bool running_ = false;
    mutable bool transformValid_ = false, boxValid_ = false;
    mutable AffineTransform transform_;
    mutable Rect box_;
    uint64_t dumpId_;
};

} // namespace eng
