// Plays a limb-care scene (the manicure, the further pedicure) with real
// touches, step by step, reading tools, cells, nails and targets from the
// scene's nodes (through TreatmentBot). Both scenes number their tools
// alike; which tool each step takes is the scene's own (playStep).
#pragma once

#include <vector>

#include "footcare/ManicureView.h"
#include "footcare/PadicureView.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TreatmentBot.h"

namespace footcaretest {

template <class View> class LimbCarePlayer {
  public:
    LimbCarePlayer(testsupport::GameHarness& game, View* view);

    // Plays the current step until the step has grown (the last played
    // step: until the level's last page has started); whether it did.
    bool playStep();
    bool playTo(int target);

    // Waits for input and an armed tool and picks it up; its number, or 0.
    int pickArmed();
    bool inputOpen() const;
    bool waitForStepAfter(int step, double maxSeconds = 15);
    // Where the cells lie now (content space), 1..N.
    std::vector<eng::Vec2> cellPoints() const;

    // The parts of the steps.
    bool sweepCells(int tool);
    bool rubOver(int tool, const eng::Node* target);
    bool layStrip();
    bool peelStrip();
    bool rubNails(int tool);
    bool clipNails();

    testsupport::GameHarness& game;
    View* view;
    testsupport::TreatmentBot bot;
};

template <> bool LimbCarePlayer<ManicureView>::playStep();
template <> bool LimbCarePlayer<PadicureView>::playStep();
extern template class LimbCarePlayer<ManicureView>;
extern template class LimbCarePlayer<PadicureView>;

} // namespace footcaretest
