// Window input to the director's touches: the mouse is touch 0 (button down,
// moves while held, up), every finger of a touch screen a touch of its own
// (ids from 1, the lowest free one for each new finger). Points arrive in
// window coordinates (origin top-left) and leave in frame pixels, undoing the
// scaling that fitted the frame into the window.
//
// A press outside the shown frame (on the black bars) starts nothing; a move
// or release of a touch that is down is kept inside the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/event/Event.h"

namespace eng {

class InputMapper {
  public:
    static constexpr int kMouseTouchId = 0;
    using Sink = std::function<void(TouchPhase phase, int id, Vec2 framePixel)>;

    // The sink receives every touch; the default one queues it on the director.
    explicit InputMapper(Sink sink = {});

    // The frame's size in pixels and where it shows in the window (window
    // coordinates, origin top-left), and the window's size.
    void setLayout(Size frame, Rect shown, Size window);
    Size frame() const { return frame_; }
    Rect shown() const { return shown_; }

    // Window point to frame pixels (not clamped).
    Vec2 windowToFrame(Vec2 window) const;
    bool insideFrame(Vec2 window) const;

    // The left mouse button.
    void mouseDown(Vec2 window);
    void mouseMove(Vec2 window); // ignored while the button is up
    void mouseUp(Vec2 window);
    bool mouseHeld() const { return mouseDown_; }

    // Fingers, with the touch screen's own finger ids and points normalised
    // to the window (0..1 on each axis).
    void fingerDown(int64_t finger, Vec2 normalised);
    void fingerMove(int64_t finger, Vec2 normalised);
    void fingerUp(int64_t finger, Vec2 normalised);
    // The touch id a finger is down as, or -1.
    int touchIdOf(int64_t finger) const;

    // Ends every touch that is down as cancelled (the window lost focus).
    void cancelAll();

  private:
    Vec2 clampToFrame(Vec2 framePixel) const;
    Vec2 fromNormalised(Vec2 n) const { return {n.x * window_.width, n.y * window_.height}; }

    Sink sink_;
    Size frame_{640, 1136}, window_{640, 1136};
    Rect shown_{0, 0, 640, 1136};
    bool mouseDown_ = false;
    Vec2 lastMouse_;
    std::map<int64_t, int> fingers_;     // finger -> touch id
    std::map<int64_t, Vec2> lastFinger_; // in frame pixels
};

// Touches held from the window's events until the next frame, so that a
// frame gets one move per touch however many the mouse or a finger sent: a
// move merges into the touch's earlier move (which then carries the latest
// point) as long as no touch has begun or ended in between. Begins, ends and
// cancels, and the order of everything around them, are never changed.
class MoveMerger {
  public:
    using Sink = InputMapper::Sink;
    // The sink receives the touches at flush(); the default one queues them
    // on the director.
    explicit MoveMerger(Sink sink = {});

    // Takes a touch (an InputMapper's sink).
    void add(TouchPhase phase, int id, Vec2 framePixel);
    // Hands every touch held on, in order.
    void flush();
    size_t held() const { return held_.size(); }

  private:
    struct Held {
        TouchPhase phase;
        int id;
        Vec2 point;
    };
    Sink sink_;
    std::vector<Held> held_;
    size_t movesFrom_ = 0; // where the moves since the last begin or end start
};

} // namespace eng
