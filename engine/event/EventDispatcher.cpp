/*
 * Keeps listeners bound to nodes and hands touches and keys to them, top-drawn node first. Adding
 * or removing a listener, or changing the root, only marks the order stale; the next dispatch
 * ranks it again. Each dispatch walks a copy of that order and tests eligibility as it goes, since
 * handlers may change listeners, nodes or the dispatcher while it runs. Touches pass through the
 * one-by-one listeners first, and what they leave goes to the all-at-once ones.
 */
#include "engine/event/EventDispatcher.h"

#include <algorithm>

namespace eng {

void Touch::setTouchInfo(int id, Vec2 world, Vec2 inView, bool start) {
    id_ = id;
    // Must run before location_ is overwritten. At the start both become the same point, so the
    // first delta is zero.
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
    // A listener bound to a node that is not yet running waits here until resumeListenersForNode
    // clears the flag.
    listener->paused_ = !node->isRunning();
    listeners_.push_back(listener);
    listenersChanged();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    // ordered_ holds plain pointers, so it has to be marked stale before the release below, which
    // may destroy the listener.
    listenersChanged();
    listener->registered_ = false;
    listener->node_ = nullptr;
    listener->release();
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> all;
    // Empties the member list before anything is released, so code run by a release finds no
    // half-removed listeners.
    all.swap(listeners_);
    listenersChanged();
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
    // Pausing leaves the order valid, because ranking ignores paused_ and eligible tests it at
    // delivery.
    for (EventListener* l : listeners_)
        if (l->node_ == node) l->paused_ = true;
}

void EventDispatcher::resumeListenersForNode(Node* node) {
    for (EventListener* l : listeners_)
        if (l->node_ == node) l->paused_ = false;
}

void EventDispatcher::removeListenersForNode(Node* node) {
    // Collected first and released only after the erase has finished, so that no listener is
    // destroyed while listeners_ is being rearranged.
    std::vector<EventListener*> gone;
    std::erase_if(listeners_, [&](EventListener* l) {
        if (l->node_ != node) return false;
        gone.push_back(l);
        return true;
    });
    if (!gone.empty()) listenersChanged();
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

void EventDispatcher::setRoot(Node* root) {
    if (root == root_) return;
    // Stored without taking a reference, so the root must be replaced here before that node is
    // destroyed.
    root_ = root;
    listenersChanged();
}

const std::vector<EventListener*>& EventDispatcher::ordered() const {
    // The generation check catches changes made in the node tree, which never call
    // listenersChanged.
    if (!orderValid_ || orderGeneration_ != Node::orderGeneration()) rank();
    return ordered_;
}

namespace {

// Where a node comes in its tree's draw order, before global z: for each
// node from the root's child down to the node itself, its local z and order
// of arrival, and then the place of the node among its own children (after
// those of negative z, before the rest). Comparing two such keys
// lexicographically compares their places in the drawn list: siblings by
// local z then arrival, children of negative z before their parent.
struct RankKey {
    float globalZ = 0;
    // Offsets rather than pointers, because the buffer can reallocate while later keys are added.
    size_t first = 0, count = 0; // the key's steps in a shared buffer
    size_t listener = 0;         // order of registration
    EventListener* l = nullptr;
};
using Step = std::pair<int, uint64_t>;
constexpr Step kOwnPlace{0, 0}; // every child has an arrival of at least 1

} // namespace

void EventDispatcher::rank() const {
    ordered_.clear();
    orderValid_ = true;
    orderGeneration_ = Node::orderGeneration();
    if (!root_) return;
    std::vector<Step> steps;
    std::vector<RankKey> keys;
    keys.reserve(listeners_.size());
    for (size_t i = 0; i < listeners_.size(); ++i) {
        EventListener* l = listeners_[i];
        const Node* node = l->node_;
        if (!node) continue;
        size_t first = steps.size();
        const Node* n = node;
        // Climbs from the node to the root, so the steps come out deepest first and are reversed
        // below. The root itself adds no step, which leaves a listener on the root with kOwnPlace
        // alone.
        for (; n && n != root_; n = n->getParent())
            steps.emplace_back(n->getLocalZOrder(), n->getOrderOfArrival());
        if (!n) {
            // Not in the running scene's tree.
            steps.resize(first);
            continue;
        }
        std::reverse(steps.begin() + static_cast<std::ptrdiff_t>(first), steps.end());
        // Places a node among its children. If a node's path is (1,5), its key is (1,5)(0,0). A
        // child with z -1 and arrival 7 has (1,5)(-1,7)(0,0) and sorts before it; a child with z 0
        // and arrival 8 has (1,5)(0,8)(0,0) and sorts after it.
        steps.push_back(kOwnPlace);
        keys.push_back({node->getGlobalZOrder(), first, steps.size() - first, i, l});
    }
    auto drawnBefore = [&steps](const RankKey& a, const RankKey& b) {
        return std::lexicographical_compare(steps.begin() + static_cast<std::ptrdiff_t>(a.first),
                                            steps.begin() + static_cast<std::ptrdiff_t>(a.first + a.count),
                                            steps.begin() + static_cast<std::ptrdiff_t>(b.first),
                                            steps.begin() + static_cast<std::ptrdiff_t>(b.first + b.count));
    };
    // Top-drawn first: the higher global z, then the later in the tree's
    // order; for one node, the listener added first. (Stable, so that even
    // global z orders that do not compare, NaN, give some order safely.)
    std::stable_sort(keys.begin(), keys.end(), [&](const RankKey& a, const RankKey& b) {
        if (a.globalZ != b.globalZ) return a.globalZ > b.globalZ;
        // The arguments are swapped on purpose: the node drawn later must be served earlier.
        if (a.l->node_ != b.l->node_) return drawnBefore(b, a);
        return a.listener < b.listener;
    });
    ordered_.reserve(keys.size());
    for (const RankKey& k : keys)
        ordered_.push_back(k.l);
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches) {
    if (!enabled_ || touches.empty()) return;
    const std::vector<EventListener*>& ranked = ordered();
    // A handler may add or remove listeners, or cause a new ranking that rewrites ordered_. The
    // copy keeps this loop's sequence fixed and its references keep removed listeners alive, while
    // eligible skips them through registered_.
    std::vector<RefPtr<EventListener>> order(ranked.begin(), ranked.end());
    std::vector<RefPtr<Touch>> keepTouches(touches.begin(), touches.end());
    Event event(Event::Type::Touch);

    std::vector<Touch*> remaining;
    for (Touch* touch : touches) {
        bool swallowed = false;
        for (auto& ref : order) {
            auto* l = dynamic_cast<EventListenerTouchOneByOne*>(ref.get());
            if (!l) continue;
            // Only Began is skipped here. In later phases a listener that has become ineligible
            // must still reach the code below, so that its claim is cleared and a touch it
            // swallowed stays hidden from the others.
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
                // The claim goes before the handler runs, so a later touch that reuses the id
                // starts unclaimed.
                if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
                    l->claimed_.erase(touch->getId());
                if (eligible(l)) {
                    auto handler = phase == TouchPhase::Moved   ? l->onTouchMoved
                                   : phase == TouchPhase::Ended ? l->onTouchEnded
                                                                : l->onTouchCancelled;
                    if (handler) handler(touch, &event);
                }
            }
            // If touches 1 and 2 begin together and a swallowing listener claims only 1, the
            // all-at-once listeners receive just touch 2.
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
        // Tested right before each call, since an earlier handler may have disabled, paused or
        // removed this listener.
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
    const std::vector<EventListener*>& ranked = ordered();
    std::vector<RefPtr<EventListener>> order(ranked.begin(), ranked.end());
    Event event(Event::Type::Keyboard);
    for (auto& ref : order) {
        auto* l = dynamic_cast<EventListenerKeyboard*>(ref.get());
        if (!l || !eligible(l)) continue;
        // Copied for the same reason as the touch handlers: the callback may assign a new one to
        // its listener while running.
        auto handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (handler) handler(key, &event);
    }
}

} // namespace eng
