// Plays the hair spa with real touches, step by step, reading the armed
// targets, tools, dirt pieces and lice from the scene's nodes (through
// TreatmentBot).
#pragma once

#include "spa/HairSpaView.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TreatmentBot.h"

namespace spatest {

// Where the collider of what the finger holds sits relative to the finger.
eng::Vec2 hairColliderOffset(int id);

// From the title (just launched) into the hair spa with real touches. The
// running hair spa, or null.
HairSpaView* openHairSpaFromTitle(testsupport::GameHarness& game);

class HairSpaPlayer {
  public:
    HairSpaPlayer(testsupport::GameHarness& game, HairSpaView* view);

    // Plays the current step until `step` has grown; whether it did.
    bool playStep();
    // Plays steps until `step` reaches `target`; whether it did.
    bool playTo(int target);

    // Waits until input is open and `node` is armed (tag 10), then taps it.
    bool tapWhenArmed(const eng::Node* node, double maxSeconds = 5);
    // Picks up the armed tray tool (waiting for it); its number, or 0.
    int pickArmed();
    // Drags dirt piece k onto the bin's arrow and lets go.
    bool binPiece(int k);
    // Taps every louse still alive, one after the other.
    bool tapLice();
    bool waitForStepAfter(int step, double maxSeconds = 8);

    testsupport::GameHarness& game;
    HairSpaView* view;
    testsupport::TreatmentBot bot;

  private:
    bool shampooStep(int step);
    bool rubStep(eng::Vec2 aim, int id, int step);
    bool dragOntoArrow(int id);
};

} // namespace spatest
