/*
 * Turns mouse and finger events into touches in frame pixels and thins out repeated moves.
 * InputMapper remembers which touches are down and their last point, so moves and releases without
 * a matching press are dropped. MoveMerger can serve as its sink, holding touches until flush()
 * passes them on. setLayout() has to follow changes of window or frame size, since the conversions
 * depend on it.
 */
#include "engine/window/InputMapper.h"

#include <algorithm>
#include <set>

#include "engine/director/Director.h"

namespace eng {

namespace {

// Where touches go unless told otherwise: the director's input queue.
void toDirector(TouchPhase phase, int id, Vec2 p) {
    Director::getInstance()->queueTouch(phase, id, p);
}

} // namespace

// An empty sink is replaced here, so later calls to sink_ need no test.
InputMapper::InputMapper(Sink sink) : sink_(sink ? std::move(sink) : Sink(toDirector)) {}

void InputMapper::setLayout(Size frame, Rect shown, Size window) {
    frame_ = frame;
    shown_ = shown;
    window_ = window;
}

Vec2 InputMapper::windowToFrame(Vec2 w) const {
    // Avoids dividing by zero before there is a usable layout; written as a negated test, it
    // catches NaN as well.
    if (!(shown_.size.width > 0) || !(shown_.size.height > 0)) return {};
    // With a 640 by 1136 frame shown at (100, 0) as 320 by 568, window point (260, 284) becomes
    // (320, 568).
    return {(w.x - shown_.minX()) * frame_.width / shown_.size.width,
            (w.y - shown_.minY()) * frame_.height / shown_.size.height};
}

bool InputMapper::insideFrame(Vec2 w) const {
    Vec2 f = windowToFrame(w);
    return f.x >= 0 && f.y >= 0 && f.x <= frame_.width && f.y <= frame_.height && shown_.size.width > 0;
}

Vec2 InputMapper::clampToFrame(Vec2 p) const {
    return {std::clamp(p.x, 0.0f, frame_.width), std::clamp(p.y, 0.0f, frame_.height)};
}

void InputMapper::mouseDown(Vec2 w) {
    if (mouseDown_ || !insideFrame(w)) return;
    mouseDown_ = true;
    lastMouse_ = windowToFrame(w);
    sink_(TouchPhase::Began, kMouseTouchId, lastMouse_);
}

void InputMapper::mouseMove(Vec2 w) {
    if (!mouseDown_) return;
    Vec2 p = clampToFrame(windowToFrame(w));
    // Points are compared after clamping, so a drag that stays beyond one corner sends no repeated
    // moves.
    if (p == lastMouse_) return;
    lastMouse_ = p;
    sink_(TouchPhase::Moved, kMouseTouchId, p);
}

void InputMapper::mouseUp(Vec2 w) {
    if (!mouseDown_) return;
    mouseDown_ = false;
    sink_(TouchPhase::Ended, kMouseTouchId, clampToFrame(windowToFrame(w)));
}

int InputMapper::touchIdOf(int64_t finger) const {
    auto it = fingers_.find(finger);
    return it == fingers_.end() ? -1 : it->second;
}

void InputMapper::fingerDown(int64_t finger, Vec2 n) {
    Vec2 w = fromNormalised(n);
    if (fingers_.contains(finger) || !insideFrame(w)) return;
    std::set<int> used;
    for (const auto& [f, id] : fingers_)
        used.insert(id);
    // With ids 1 and 3 in use, the new finger gets 2.
    int id = 1;
    while (used.contains(id))
        ++id;
    fingers_[finger] = id;
    Vec2 p = windowToFrame(w);
    lastFinger_[finger] = p;
    sink_(TouchPhase::Began, id, p);
}

void InputMapper::fingerMove(int64_t finger, Vec2 n) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return;
    Vec2 p = clampToFrame(windowToFrame(fromNormalised(n)));
    if (p == lastFinger_[finger]) return;
    lastFinger_[finger] = p;
    sink_(TouchPhase::Moved, it->second, p);
}

void InputMapper::fingerUp(int64_t finger, Vec2 n) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return;
    // Copied out first, because erasing the entry invalidates `it`.
    int id = it->second;
    fingers_.erase(it);
    lastFinger_.erase(finger);
    sink_(TouchPhase::Ended, id, clampToFrame(windowToFrame(fromNormalised(n))));
}

void InputMapper::cancelAll() {
    if (mouseDown_) {
        mouseDown_ = false;
        sink_(TouchPhase::Cancelled, kMouseTouchId, lastMouse_);
    }
    for (const auto& [finger, id] : fingers_)
        sink_(TouchPhase::Cancelled, id, lastFinger_[finger]);
    fingers_.clear();
    lastFinger_.clear();
}

MoveMerger::MoveMerger(Sink sink) : sink_(sink ? std::move(sink) : Sink(toDirector)) {}

void MoveMerger::add(TouchPhase phase, int id, Vec2 point) {
    if (phase == TouchPhase::Moved) {
        // Only moves from movesFrom_ on may be overwritten. After Moved 0, Moved 1, Moved 0, two
        // entries remain, and touch 0 keeps its first place with its latest point.
        for (size_t i = movesFrom_; i < held_.size(); ++i)
            if (held_[i].id == id) {
                held_[i].point = point;
                return;
            }
    }
    held_.push_back({phase, id, point});
    if (phase != TouchPhase::Moved) movesFrom_ = held_.size();
}

void MoveMerger::flush() {
    std::vector<Held> out;
    // Emptying held_ before the calls means a touch added by the sink waits for the next flush
    // instead of disturbing this loop.
    out.swap(held_);
    movesFrom_ = 0;
    for (const Held& h : out)
        sink_(h.phase, h.id, h.point);
}

} // namespace eng
