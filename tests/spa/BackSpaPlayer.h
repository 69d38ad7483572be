// Plays the back spa with real touches, phase by phase, reading tools, cells
// and targets from the scene's nodes (through TreatmentBot).
#pragma once

#include <vector>

#include "spa/BackSpaView.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TreatmentBot.h"

namespace spatest {

// From the title (just launched) into the back spa with real touches: the
// title's play button, the level map's next arrow six times and its play
// button, then the loading scene. The running back spa, or null.
BackSpaView* openBackSpaFromTitle(testsupport::GameHarness& game);

class BackSpaPlayer {
  public:
    BackSpaPlayer(testsupport::GameHarness& game, BackSpaView* view);

    // Where each tool's collider sits relative to the finger.
    static eng::Vec2 colliderOffset(int tool);

    // Plays the current phase until the phase has grown; whether it did.
    bool playStep();
    // Plays phases until `phase` reaches `target`; whether it did.
    bool playTo(int target);

    // Waits for an armed tray tool and picks it up; its number, or 0.
    int pickArmed();
    // The foam cells' points (1..250) in the content layer.
    std::vector<eng::Vec2> cellPoints() const;
    bool waitForPhaseAfter(int phase, double maxSeconds = 5);
    bool inputOpen() const;

    // Step 8 in parts: lays item `k` (1..4) from the tray; taps off every
    // item once they may be taken off.
    bool layItem(int k);
    bool tapOffItems();
    // Step 9 in parts: carries the massager onto its arrow; works the dirt off.
    bool placeMassager();
    bool massage();
    // Step 10 in parts: pours the lotion; rubs it in with the hand.
    bool pourLotion();
    bool rubLotion();

    testsupport::GameHarness& game;
    BackSpaView* view;
    testsupport::TreatmentBot bot;

  private:
    bool sweepStep(int tool, int phase);
    bool rubStep(int tool, eng::Vec2 aim, int phase);
};

} // namespace spatest
