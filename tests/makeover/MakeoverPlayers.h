// Players for the dress-up and the dinner, for every test that needs either
// level played with real touches: they read thumbs, lists and items from the
// scene's decoration frame and touch them through DecorationBot.
#pragma once

#include "makeover/DennerView.h"
#include "makeover/DressupView.h"
#include "makeover/MakeupView.h"
#include "makeover/NailVIew.h"
#include "tests/support/DecorationBot.h"
#include "tests/support/GameHarness.h"

namespace makeovertest {

// What both players share: choosing an item of the current list.
class DecorationPlayer {
  public:
    DecorationPlayer(testsupport::GameHarness& game, const decoration::DecorationFrame& frame);

    // Scrolls item `item` of the current list into view once input is open
    // and taps it; whether it became the current item.
    bool choose(int item);
    // Picks every category in turn (by `pick`) and chooses one item in each,
    // then waits for the done node's done tag; whether it came.
    template <class Pick> bool playToEnd(Pick pick);
    // The item chosen for category c by playToEnd.
    static int itemFor(int category) { return category % 10 + 1; }

    testsupport::GameHarness& game;
    const decoration::DecorationFrame& frame;
    testsupport::DecorationBot bot;
};

class DressupPlayer : public DecorationPlayer {
  public:
    DressupPlayer(testsupport::GameHarness& game, DressupView* view);
    // Waits for input and for the thumb to have popped in, then touches it;
    // whether its category became the current one.
    bool pick(int category);
    bool playToEnd();
    DressupView* view;
};

class DennerPlayer : public DecorationPlayer {
  public:
    DennerPlayer(testsupport::GameHarness& game, DennerView* view);
    // Scrolls the thumb into the strip's view once input is open and taps
    // it; whether its category became the current one.
    bool pick(int category);
    bool playToEnd();
    DennerView* view;
};

class MakeupPlayer : public DecorationPlayer {
  public:
    MakeupPlayer(testsupport::GameHarness& game, MakeupView* view);
    // A point where a tap on the bar meets thumb k on its page: inside both
    // the thumb's box and the bar's hit area (world space).
    eng::Vec2 thumbTapPoint(int category) const;
    // Swipes the bar (200 units and more, inside the hit area) until `page`
    // is in view; whether it came to rest there.
    bool turnTo(int page);
    // A bar drag from `from` to `to` along the hit area's middle line.
    void swipe(float fromX, float toX);
    // Turns the bar to the thumb's page once input is open and taps the
    // thumb; whether its category became the current one.
    bool pick(int category);
    bool playToEnd();
    MakeupView* view;
};

class NailPlayer : public DecorationPlayer {
  public:
    NailPlayer(testsupport::GameHarness& game, NailVIew* view);
    // Presses the strip button that brings the thumb into the strip's view
    // (if it is not), then taps the thumb once input is open; whether its
    // category became the current one.
    bool pick(int category);
    // Taps nail k (on its colour layer) once input is open and waits for the
    // nail's action to end; whether the category's marker was set.
    bool tapNail(int nail);
    // Every category picked and an item chosen in each; in categories 2 to
    // 5 nail (category - 1) tapped; then waits for the hand's done tag.
    bool playToEnd();
    NailVIew* view;
};

template <class Pick> bool DecorationPlayer::playToEnd(Pick pick) {
    for (int c = 1; c <= frame.params().categories; ++c)
        if (!pick(c) || !choose(itemFor(c))) return false;
    const eng::Node* done = frame.doneNode();
    return game.waitUntil([done] { return done->getTag() == decoration::kDoneTag; }, 3);
}

} // namespace makeovertest
