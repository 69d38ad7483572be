// Plays the bath with real touches, step by step, reading props, cells and
// targets from the scene's nodes (through TreatmentBot).
#pragma once

#include <vector>

#include "spa/BathSpaView.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TreatmentBot.h"

namespace spatest {

// From the title (just launched) into the bath with real touches: the
// title's play button once it answers, then the level map's play button
// (level 1 is in the middle) and the loading scene. The running bath, or
// null.
BathSpaView* openBathFromTitle(testsupport::GameHarness& game);

// Where the collider (or, for the soap and the towel, the held thing's own
// box) sits relative to the finger, by tool id.
eng::Vec2 bathColliderOffset(int tool);

class BathPlayer {
  public:
    BathPlayer(testsupport::GameHarness& game, BathSpaView* view);

    // Plays the current step until `step` has grown (step 12: until the
    // level is stored as done); whether it did.
    bool playStep();
    // Plays steps 0 to 12: the level's end.
    bool playToEnd();

    // Puts slice `slice` from the dish onto the free eye `eye` (1 or 2).
    bool placeSlice(int slice, int eye);
    // The cells' points (1..80) in the content layer.
    std::vector<eng::Vec2> cellPoints() const;
    bool waitForStepAfter(int step, double maxSeconds = 8);
    // Waits until input is open and `sprite` is due (opacity 255).
    bool waitForDue(const eng::Sprite* sprite, double maxSeconds = 10);

    testsupport::GameHarness& game;
    BathSpaView* view;
    testsupport::TreatmentBot bot;

  private:
    bool carryToArrow(int tool, int step);
    bool rubStep(int tool, int step);
    bool slicesOff();
};

} // namespace spatest
