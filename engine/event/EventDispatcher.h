// Delivers touches and keys to listeners bound to nodes.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/event/Event.h"
#include "engine/scene/Node.h"

namespace eng {

class EventDispatcher : public ListenerHost {
  public:
    ~EventDispatcher() override;

    // Binds `listener` to `node` at scene-graph priority (the dispatcher keeps
    // a reference). A listener can be bound once.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node) { removeListenersForNode(node); }
    void removeAllEventListeners();
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    size_t listenerCount() const;

    // ListenerHost
    void pauseListenersForNode(Node* node) override;
    void resumeListenersForNode(Node* node) override;
    void removeListenersForNode(Node* node) override;

    // The running scene whose listeners are served.
    void setRoot(Node* root);

    void dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches);
    void dispatchKey(KeyCode key, bool pressed);

    // Listeners in service order (top-drawn node first), for tests and tools.
    std::vector<EventListener*> listenersInOrder() const { return ordered(); }

  private:
    bool eligible(EventListener* l) const;
    // The service order, ranked again only after the tree, a z order, a
    // listener or the root has changed.
    const std::vector<EventListener*>& ordered() const;
    void rank() const;
    void listenersChanged() { orderValid_ = false; }

    std::vector<EventListener*> listeners_; // retained
    Node* root_ = nullptr;
    bool enabled_ = true;
    mutable std::vector<EventListener*> ordered_;
    mutable bool orderValid_ = false;
    mutable uint64_t orderGeneration_ = 0; // Node::orderGeneration() when ranked
};

} // namespace eng
