// A player for decoration levels, for game tests that play a level with real
// touches: wait until input is open (the marker runs no action), tap a node
// at the centre of its box, and drag a scroll view until one of its thumbs
// or items lies well inside its view. Every touch is given in world space.
//
//   DecorationBot bot(game, background);
//   bot.waitForInput(5);
//   bot.tap(thumb);
//   bot.scrollIntoView(list, item);
//   bot.tap(item);
#pragma once

#include "engine/base/Geometry.h"

namespace eng {
class Node;
class ScrollView;
} // namespace eng

namespace testsupport {

class GameHarness;

class DecorationBot {
  public:
    DecorationBot(GameHarness& game, const eng::Node* marker);

    // Runs frames until input is open; whether it opened within maxSeconds.
    bool waitForInput(double maxSeconds);
    // A tap (down, a frame, up, a frame) on the centre of the node's box.
    void tap(const eng::Node* node);
    // Down at `from`, moves along the line to `to`, one still frame (so the
    // list keeps no speed), up at `to`.
    void drag(eng::Vec2 from, eng::Vec2 to, int moves = 6);
    // Drags inside the list's view until the centre of `element` (a node in
    // the list) lies inside the view; whether it does.
    bool scrollIntoView(eng::ScrollView* list, const eng::Node* element);
    // Runs frames until the list neither moves by itself nor animates.
    bool waitUntilStill(eng::ScrollView* list, double maxSeconds);

  private:
    GameHarness& game_;
    const eng::Node* marker_;
};

// Whether the centre of `element`'s box lies inside the list's view, a few
// units from its edges.
bool wellInView(const eng::ScrollView* list, const eng::Node* element);

} // namespace testsupport
