// Plays level 4 (the two pedicure scenes) with real touches, step by step,
// reading tools, cells and targets from the scenes' nodes (through
// TreatmentBot).
#pragma once

#include <vector>

#include "footcare/PadicureFrentView.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TreatmentBot.h"

namespace footcaretest {

// From the title (just launched) into the first pedicure scene with real
// touches: the title's play button, the level map's next arrow three times
// and its play button, then the loading scene. The running scene, or null.
PadicureFrentView* openPedicureFromTitle(testsupport::GameHarness& game);

class FrentPlayer {
  public:
    FrentPlayer(testsupport::GameHarness& game, PadicureFrentView* view);

    // Plays the current step until the step has grown; whether it did.
    bool playStep();
    // Plays steps until the step reaches `target`; whether it did.
    bool playTo(int target);

    // Picks up the armed tool (waiting for it); its number, or 0.
    int pickArmed();
    // The cells' points (1..190) in the content layer.
    std::vector<eng::Vec2> cellPoints() const;
    bool waitForStepAfter(int step, double maxSeconds = 5);

    testsupport::GameHarness& game;
    PadicureFrentView* view;
    testsupport::TreatmentBot bot;
};

} // namespace footcaretest
