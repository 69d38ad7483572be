// Touches, keys and their listeners.
//
// Touch rules:
// - A touch's location is in world (design) space, origin bottom-left; its
//   location in view is in frame pixels, origin top-left.
// - Listeners bound to nodes are served in the reverse of the draw order (the
//   node drawn on top first), one-by-one listeners before all-at-once ones. A
//   listener gets events only while it is enabled and its node is running in
//   the running scene, and not while the dispatcher is disabled.
// - One-by-one: a listener that returns true from began claims the touch and
//   receives its moves and end; a claiming
//   listener that swallows keeps the touch from every listener after it.
// - All-at-once listeners get the list of the touches that changed and were
//   not swallowed; the list is never empty.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class Touch : public Ref {
  public:
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    // Frame pixels, origin top-left.
    Vec2 getLocationInView() const { return inView_; }
    Vec2 getStartLocationInView() const { return startInView_; }

    void setTouchInfo(int id, Vec2 world, Vec2 inView, bool start);

  private:
    int id_ = 0;
    Vec2 location_, previous_, start_, inView_, startInView_;
};

class Event {
  public:
    enum class Type { Touch, Keyboard };
    explicit Event(Type t) : type_(t) {}
    Type getType() const { return type_; }

  private:
    Type type_;
};

enum class KeyCode : int { None = 0, Back = 6, Escape = 6, Menu = 15, Enter = 35, Space = 59 };

class EventListener : public Ref {
  public:
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    Node* getNode() const { return node_; }
    bool isRegistered() const { return registered_; }
    bool isPaused() const { return paused_; }

  private:
    friend class EventDispatcher;
    bool enabled_ = true;
    bool registered_ = false;
    bool paused_ = false;
    Node* node_ = nullptr;
};

class EventListenerTouchOneByOne : public EventListener {
  public:
    static EventListenerTouchOneByOne* create();
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved, onTouchEnded, onTouchCancelled;
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }

  private:
    friend class EventDispatcher;
    bool swallow_ = false;
    std::set<int> claimed_;
};

class EventListenerTouchAllAtOnce : public EventListener {
  public:
    static EventListenerTouchAllAtOnce* create();
    using Handler = std::function<void(const std::vector<Touch*>&, Event*)>;
    Handler onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;
};

class EventListenerKeyboard : public EventListener {
  public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed, onKeyReleased;
};

} // namespace eng
