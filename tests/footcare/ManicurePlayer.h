// Plays the manicure (level 5) with real touches, step by step, reading
// tools, cells, nails and targets from the scene's nodes (through
// TreatmentBot).
#pragma once

#include <vector>

#include "footcare/ManicureView.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TreatmentBot.h"

namespace footcaretest {

// From the title (just launched) into the manicure with real touches: the
// title's play button, the level map's next arrow four times and its play
// button, then the loading scene. The running scene, or null.
ManicureView* openManicureFromTitle(testsupport::GameHarness& game);

class ManicurePlayer {
  public:
    ManicurePlayer(testsupport::GameHarness& game, ManicureView* view);

    // Plays the current step until the step has grown (step 9: until the
    // level's last page has started); whether it did.
    bool playStep();
    bool playTo(int target);

    // Waits for input and an armed tool and picks it up; its number, or 0.
    int pickArmed();
    bool inputOpen() const;
    bool waitForStepAfter(int step, double maxSeconds = 15);
    std::vector<eng::Vec2> cellPoints() const;

    // The parts of the steps.
    bool sweepCells(int tool);
    bool rubOver(int tool, const eng::Node* target);
    bool layStrip();
    bool peelStrip();
    bool rubNails(int tool);
    bool clipNails();

    testsupport::GameHarness& game;
    ManicureView* view;
    testsupport::TreatmentBot bot;
};

} // namespace footcaretest
