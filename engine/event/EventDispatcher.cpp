#include "engine/event/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/DrawOrder.h"

namespace eng {

void Touch::setTouchInfo(int id, Vec2 world, Vec2 inView, bool start) {
    id_ = id;
    previous_ = start ? world : location_;
    location_ = world;
    inView_ = inView;
    if (start) {
        start_ = world;
        startInView_ = inView;
    }
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}
EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* l = new EventListenerTouchAllAtOnce();
    l->autorelease();
    return l;
}
EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->registered_) return;
    listener->retain();
    listener->registered_ = true;
    listener->node_ = node;
    listener->paused_ = !node->isRunning();
    listeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    listener->registered_ = false;
    listener->node_ = nullptr;
    listener->release();
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> all;
    all.swap(listeners_);
    for (EventListener* l : all) {
        l->registered_ = false;
        l->node_ = nullptr;
        l->release();
    }
}

size_t EventDispatcher::listenerCount() const {
    return listeners_.size();
}

void EventDispatcher::pauseListenersForNode(Node* node) {
    for (EventListener* l : listeners_)
        if (l->node_ == node) l->paused_ = true;
}

void EventDispatcher::resumeListenersForNode(Node* node) {
    for (EventListener* l : listeners_)
        if (l->node_ == node) l->paused_ = false;
}

void EventDispatcher::removeListenersForNode(Node* node) {
    std::vector<EventListener*> gone;
    std::erase_if(listeners_, [&](EventListener* l) {
        if (l->node_ != node) return false;
        gone.push_back(l);
        return true;
    });
    for (EventListener* l : gone) {
        l->registered_ = false;
        l->node_ = nullptr;
        l->release();
    }
}

bool EventDispatcher::eligible(EventListener* l) const {
    return l->registered_ && l->enabled_ && !l->paused_ && l->node_ && l->node_->isRunning() && root_ &&
           l->node_->root() == root_;
}

std::vector<EventListener*> EventDispatcher::listenersInOrder() const {
    std::unordered_map<const Node*, size_t> rank;
    if (root_) {
        auto order = drawOrder(root_, true);
        for (size_t i = 0; i < order.size(); ++i)
            rank[order[i].node] = i;
    }
    std::vector<EventListener*> out;
    for (EventListener* l : listeners_)
        if (l->node_ && rank.count(l->node_)) out.push_back(l);
    // Top-drawn first; for one node, the listener added first.
    std::stable_sort(out.begin(), out.end(),
                     [&](EventListener* a, EventListener* b) { return rank[a->node_] > rank[b->node_]; });
    return out;
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches) {
    if (!enabled_ || touches.empty()) return;
    std::vector<RefPtr<EventListener>> order;
    for (EventListener* l : listenersInOrder())
        order.emplace_back(l);
    std::vector<RefPtr<Touch>> keepTouches(touches.begin(), touches.end());
    Event event(Event::Type::Touch);

    std::vector<Touch*> remaining;
    for (Touch* touch : touches) {
        bool swallowed = false;
        for (auto& ref : order) {
            auto* l = dynamic_cast<EventListenerTouchOneByOne*>(ref.get());
            if (!l) continue;
            if (!eligible(l) && phase == TouchPhase::Began) continue;
            bool claimed = false;
            if (phase == TouchPhase::Began) {
                if (!eligible(l)) continue;
                // Through a copy: a handler may replace itself while it runs.
                auto began = l->onTouchBegan;
                claimed = began ? began(touch, &event) : false;
                if (claimed) l->claimed_.insert(touch->getId());
            } else if (l->claimed_.count(touch->getId())) {
                claimed = true;
                if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
                    l->claimed_.erase(touch->getId());
                if (eligible(l)) {
                    auto handler = phase == TouchPhase::Moved   ? l->onTouchMoved
                                   : phase == TouchPhase::Ended ? l->onTouchEnded
                                                                : l->onTouchCancelled;
                    if (handler) handler(touch, &event);
                }
            }
            if (claimed && l->swallow_) {
                swallowed = true;
                break;
            }
        }
        if (!swallowed) remaining.push_back(touch);
    }
    if (remaining.empty()) return;
    for (auto& ref : order) {
        auto* l = dynamic_cast<EventListenerTouchAllAtOnce*>(ref.get());
        if (!l || !eligible(l)) continue;
        auto handler = phase == TouchPhase::Began   ? l->onTouchesBegan
                       : phase == TouchPhase::Moved ? l->onTouchesMoved
                       : phase == TouchPhase::Ended ? l->onTouchesEnded
                                                    : l->onTouchesCancelled;
        if (handler) handler(remaining, &event);
    }
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    if (!enabled_) return;
    std::vector<RefPtr<EventListener>> order;
    for (EventListener* l : listenersInOrder())
        order.emplace_back(l);
    Event event(Event::Type::Keyboard);
    for (auto& ref : order) {
        auto* l = dynamic_cast<EventListenerKeyboard*>(ref.get());
        if (!l || !eligible(l)) continue;
        auto handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (handler) handler(key, &event);
    }
}

} // namespace eng
