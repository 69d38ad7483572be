// Plays level 4 (the two pedicure scenes) with real touches, step by step,
// reading tools, cells and targets from the scenes' nodes (through
// TreatmentBot).
#pragma once

#include <functional>
#include <vector>

#include "footcare/PadicureFrentView.h"
#include "footcare/PadicureView1.h"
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

class View1Player {
  public:
    View1Player(testsupport::GameHarness& game, PadicureView1* view);

    // Plays the current step until the step has grown (step 9: until the
    // level's last page has started); whether it did.
    bool playStep();
    bool playTo(int target);

    int pickArmed();
    // Points of foam cells first..last in the content layer.
    std::vector<eng::Vec2> foamPoints(int first, int last) const;
    bool waitForStepAfter(int step, double maxSeconds = 15);
    bool inputOpen() const;
    // Waits for input and taps the node's centre.
    bool tapWhenOpen(const eng::Node* node, const std::function<bool()>& ready, double maxSeconds = 15);

    // The parts of the steps that have more than one pick.
    bool placeBandages();
    bool tapOffBandages();
    bool rubWax();
    bool stripWax();
    bool rubNails(int tool);
    bool cutNails();

    testsupport::GameHarness& game;
    PadicureView1* view;
    testsupport::TreatmentBot bot;

  private:
    bool sweepStep(int tool);
};

} // namespace footcaretest
