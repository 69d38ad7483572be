// A player for the shopping, for every test that needs level 9 played with
// real touches: it rolls the shelf by drags along the strip between the
// trolley and the lowest products, drags each listed product onto the arrow
// over the trolley, and at the checkout drags each note onto the drawer slot
// of its kind.
#pragma once

#include "makeover/ShoppingView.h"
#include "tests/support/DecorationBot.h"
#include "tests/support/GameHarness.h"

namespace makeovertest {

class ShoppingPlayer {
  public:
    ShoppingPlayer(testsupport::GameHarness& game, ShoppingView* view);

    // Rolls the shelf until product `id` lies well inside the design width;
    // whether it does.
    bool bringIntoView(int id);
    // Down on product `id`, moves to the arrow (the drop), up; whether the
    // product was picked.
    bool dropOnArrow(int id);
    // Picks list position k's product and drops it on the arrow, then waits
    // for its tick; whether it came.
    bool collect(int k);
    // Waits until the popup's notes rest at their points.
    bool waitForNotes();
    // Drags note n onto drawer slot `slot`; whether it landed there.
    bool payNote(int n, int slot);
    // All ten products, the checkout and all ten notes.
    bool playToEnd();

    // The world point of a content-layer point.
    eng::Vec2 world(eng::Vec2 content) const;

    testsupport::GameHarness& game;
    ShoppingView* view;
    testsupport::DecorationBot bot;
};

} // namespace makeovertest
