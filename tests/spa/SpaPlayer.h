// Plays the face spa with real touches, step by step, reading tools, cells
// and targets from the scene's nodes (through TreatmentBot).
#pragma once

#include <string>
#include <vector>

#include "spa/SpaView.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TreatmentBot.h"

namespace spatest {

// Where each tool's collider sits relative to the finger.
eng::Vec2 colliderOffset(int tool);

using testsupport::openLevelFromTitle;

// From the title (just launched) into the face spa with real touches: the
// title's play button once it answers, the level map's next arrow twice and
// its play button, then the loading scene. The running face spa, or null.
SpaView* openFaceSpaFromTitle(testsupport::GameHarness& game);

class SpaPlayer {
  public:
    SpaPlayer(testsupport::GameHarness& game, SpaView* view);

    // Plays the current step until `step` has grown; whether it did.
    bool playStep();
    // Plays steps until `step` reaches `target`; whether it did.
    bool playTo(int target);

    // Picks up the armed tool (waiting for it); its number, or 0.
    int pickArmed();
    // The foam cells' points (1..95) in the content layer.
    std::vector<eng::Vec2> cellPoints() const;
    // Waits for the step to grow past `step`.
    bool waitForStepAfter(int step, double maxSeconds = 5);

    testsupport::GameHarness& game;
    SpaView* view;
    testsupport::TreatmentBot bot;

  private:
    bool rubStep(int tool, int step);
    bool hairsStep(int step);
    bool fadeStep(int tool, eng::Vec2 aim, int step);
    bool noseStripStep(int step);
    bool slicesStep(int step);
    bool tapOffWhenReady(int tool);
};

} // namespace spatest
