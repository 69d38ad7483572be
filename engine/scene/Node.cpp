/*
 * Keeps a tree of reference-counted nodes and passes their actions, timers and listeners on to
 * three shared hosts. Adding goes through canAdopt and insertChild, removal through detachChild,
 * and these keep the parent link, the reference and the running state in step. Entering or leaving
 * spreads down the tree and resumes or pauses the hosts' work for each node reached. Transforms
 * are worked out on demand: a setter only marks the node's cached matrix and box as stale.
 */
#include "engine/scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "engine/scheduler/Scheduler.h"

namespace eng {

namespace {
// The hosts are not owned here and may be null; calls through them check first, so nodes also work
// with no engine installed.
ActionHost* g_actions = nullptr;
Scheduler* g_scheduler = nullptr;
ListenerHost* g_listeners = nullptr;
// One counter serves all trees. It is raised before use, so 0 means a node was never added to a
// parent.
uint64_t g_arrival = 0;
uint64_t g_orderGeneration = 0;
const std::string kUpdateKey = "__update";
} // namespace

void Node::setHosts(ActionHost* actions, Scheduler* scheduler, ListenerHost* listeners) {
    g_actions = actions;
    g_scheduler = scheduler;
    g_listeners = listeners;
}
ActionHost* Node::actionHost() {
    return g_actions;
}
Scheduler* Node::scheduler() {
    return g_scheduler;
}
ListenerHost* Node::listenerHost() {
    return g_listeners;
}

Node* Node::create() {
    return createAutoreleased<Node>();
}

namespace {
uint64_t g_nextDumpId = 1;
} // namespace

Node::Node() : dumpId_(g_nextDumpId++) {}

void Node::restartIds() {
    g_nextDumpId = 1;
}

uint64_t Node::orderGeneration() {
    return g_orderGeneration;
}

Node::~Node() {
    if (!children_.empty()) ++g_orderGeneration;
    // A child may outlive this node through another reference, so its parent link is cleared
    // before the release. No onExit runs on this path.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    // The hosts were given this node's plain address as target, so their entries must go before
    // the memory does.
    if (g_actions) g_actions->removeAllActionsFromTarget(this);
    if (g_scheduler) g_scheduler->unscheduleAll(this);
    if (g_listeners) g_listeners->removeListenersForNode(this);
}

std::string Node::gameClassName() const {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(*this).name();
    std::free(demangled);
    // Engine classes give an empty name; for others the namespace is cut, so "game::Menu" gives
    // "Menu".
    if (name.rfind("eng::", 0) == 0) return {};
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string Node::dumpName() const {
    std::string cls = gameClassName();
    if (!cls.empty()) return cls;
    return name_.empty() ? "-" : name_;
}

void Node::setPosition(Vec2 p) {
    position_ = p;
    transformChanged();
}
void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
    transformChanged();
}
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchorForPosition_ = ignore;
    transformChanged();
}
void Node::setContentSize(Size s) {
    size_ = s;
    transformChanged();
}
void Node::setScaleX(float s) {
    scaleX_ = s;
    transformChanged();
}
void Node::setScaleY(float s) {
    scaleY_ = s;
    transformChanged();
}
void Node::setRotation(float degrees) {
    rotation_ = degrees;
    transformChanged();
}
void Node::setOpacity(int opacity) {
    opacity_ = std::clamp(opacity, 0, 255);
}

void Node::setLocalZOrder(int z) {
    // Setting the same z again must not raise the generation, or keepers of an order would rank
    // their nodes again for nothing.
    if (z == localZ_) return;
    localZ_ = z;
    ++g_orderGeneration;
    if (parent_) parent_->childrenChanged();
}

void Node::setGlobalZOrder(float z) {
    // Compared bit for bit, so that a NaN set again still counts as a change.
    if (std::memcmp(&z, &globalZ_, sizeof z) == 0) return;
    globalZ_ = z;
    ++g_orderGeneration;
}

void Node::addChild(Node* child) {
    // The null test only guards the read of localZ_; canAdopt then refuses the null child.
    addChild(child, child ? child->localZ_ : 0);
}

bool Node::canAdopt(const Node* child) const {
    if (!child || child->parent_) return false;
    // A node cannot hold itself or one of its own ancestors (the tree would
    // become a loop).
    for (const Node* n = this; n; n = n->parent_)
        if (n == child) return false;
    return true;
}

void Node::addChild(Node* child, int localZ) {
    if (!canAdopt(child)) return;
    insertChild(child, localZ);
}

void Node::addChild(Node* child, int localZ, int tag) {
    // The check comes before the tag is written, so a refused child keeps its old tag.
    if (!canAdopt(child)) return;
    child->tag_ = tag;
    insertChild(child, localZ);
}

void Node::addChild(Node* child, int localZ, const std::string& name) {
    if (!canAdopt(child)) return;
    child->name_ = name;
    insertChild(child, localZ);
}

// Expects a child that canAdopt has accepted. The reference taken here is given back by
// detachChild or the destructor. A fresh arrival number puts a child that was removed and added
// again behind its siblings of equal z.
void Node::insertChild(Node* child, int localZ) {
    child->retain();
    child->parent_ = this;
    child->localZ_ = localZ;
    child->arrival_ = ++g_arrival;
    ++g_orderGeneration;
    children_.push_back(child);
    // The child is already linked and listed here, so its onEnter can use its parent and siblings.
    if (running_) child->onEnter();
    childrenChanged();
}

// Sorts a copy, so children_ stays in order of addition. Children added with z 1, 0, 0 come back
// as second, third, first.
std::vector<Node*> Node::sortedChildren() const {
    std::vector<Node*> sorted = children_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Node* a, const Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    return sorted;
}

Node* Node::getChildByTag(int tag) const {
    // With duplicate tags the child added earliest wins.
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // The list is read afresh on each pass because exit and clean-up callbacks may change it; a
    // child they add is removed too.
    while (!children_.empty())
        detachChild(children_.back(), cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Keep the child alive until it has fully left, whatever its callbacks do.
    RefPtr<Node> keep(child);
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // Looked up only after the callbacks, which may have changed the list. If one of them already
    // removed the child, nothing is found and the reference is not released twice.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
        child->parent_ = nullptr;
        ++g_orderGeneration;
        child->release();
    }
    childrenChanged();
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_)
        n = n->parent_;
    return n;
}

void Node::onEnter() {
    // Set before the children enter, so that a child added during their onEnter is entered at once
    // by insertChild.
    running_ = true;
    if (g_actions) g_actions->resumeTarget(this);
    if (g_scheduler) g_scheduler->resumeTarget(this);
    if (g_listeners) g_listeners->resumeListenersForNode(this);
    // A child's onEnter may change the list; walk a retained copy.
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& c : copy)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

// Children leave before their parent, the reverse of onEnter, so the parent still counts as
// running during their callbacks.
void Node::onExit() {
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& c : copy)
        if (c->parent_ == this && c->running_) c->onExit();
    running_ = false;
    if (g_actions) g_actions->pauseTarget(this);
    if (g_scheduler) g_scheduler->pauseTarget(this);
    if (g_listeners) g_listeners->pauseListenersForNode(this);
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    if (g_listeners) g_listeners->removeListenersForNode(this);
    // Clean-up covers the whole subtree, running or not, and leaves the parent links alone.
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& c : copy)
        c->cleanup();
}

Action* Node::runAction(Action* action) {
    if (!action || !g_actions) return action;
    // On a node that is not running the action is added paused; onEnter resumes it.
    g_actions->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    if (g_actions) g_actions->removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    if (g_actions && action) g_actions->removeAction(action);
}
void Node::stopActionByTag(int tag) {
    if (g_actions) g_actions->removeActionByTag(tag, this);
}
void Node::stopAllActionsByTag(int tag) {
    if (g_actions) g_actions->removeAllActionsByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return g_actions ? g_actions->getActionByTag(tag, this) : nullptr;
}
size_t Node::getNumberOfRunningActions() const {
    return g_actions ? g_actions->numberOfRunningActions(this) : 0;
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, double interval,
                    unsigned repeat, double delay) {
    if (g_scheduler)
        g_scheduler->schedule(std::move(callback), this, key, interval, repeat, delay, !running_);
}

void Node::scheduleOnce(std::function<void(float)> callback, double delay, const std::string& key) {
    // A repeat of 0 means no calls after the first.
    schedule(std::move(callback), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) {
    if (g_scheduler) g_scheduler->unschedule(this, key);
}
void Node::unscheduleAllCallbacks() {
    if (g_scheduler) g_scheduler->unscheduleAll(this);
}
bool Node::isScheduled(const std::string& key) const {
    return g_scheduler && g_scheduler->isScheduled(this, key);
}

void Node::scheduleUpdate() {
    // The callback holds a plain pointer to this node, which is sound because the destructor
    // unschedules all its timers.
    schedule([this](float dt) { update(dt); }, kUpdateKey, 0);
}
void Node::unscheduleUpdate() {
    unschedule(kUpdateKey);
}

// In concat the right-hand transform acts first, so a point is moved by minus the anchor, scaled,
// turned, then placed. With position (100, 50), size 40 x 20 and anchor (0.5, 0.5), the corner (0,
// 0) lands on (80, 40); when the anchor is ignored for position it lands on (100, 50).
AffineTransform Node::nodeToParentTransform() const {
    if (transformValid_) return transform_;
    Vec2 ap = getAnchorPointInPoints();
    AffineTransform t = AffineTransform::translation(position_.x, position_.y);
    if (ignoreAnchorForPosition_) t = t.concat(AffineTransform::translation(ap.x, ap.y));
    t = t.concat(AffineTransform::rotation(rotation_));
    t = t.concat(AffineTransform::scaling(scaleX_, scaleY_));
    t = t.concat(AffineTransform::translation(-ap.x, -ap.y));
    transform_ = t;
    transformValid_ = true;
    return t;
}

// Built anew on each call: a moved ancestor does not tell its descendants, so a stored world
// transform could go stale unnoticed.
AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_)
        t = p->nodeToParentTransform().concat(t);
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
    AffineTransform t = nodeToWorldTransform();
    if (!t.invertible()) return kUnreachablePoint;
    Vec2 p = t.inverse().apply(world);
    // An invertible but extreme transform can still overflow, so a result that is not finite
    // becomes the unreachable point as well.
    return p.isFinite() ? p : kUnreachablePoint;
}

Vec2 Node::convertToWorldSpace(Vec2 local) const {
    return nodeToWorldTransform().apply(local);
}

Vec2 Node::convertToNodeSpaceAR(Vec2 world) const {
    Vec2 p = convertToNodeSpace(world);
    // Returned as it is, because subtracting the anchor could shift the marker and callers could
    // no longer recognise it by comparison.
    if (p == kUnreachablePoint) return p;
    return p - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(Vec2 local) const {
    return convertToWorldSpace(local + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    if (!boxValid_) {
        box_ = nodeToParentTransform().apply(Rect(0, 0, size_.width, size_.height));
        boxValid_ = true;
    }
    return box_;
}

Rect Node::getWorldBoundingBox() const {
    // Takes the content rectangle straight to world space. Boxing the parent-space bounding box
    // again would give too large a box under a turned parent.
    return nodeToWorldTransform().apply(Rect(0, 0, size_.width, size_.height));
}

} // namespace eng
