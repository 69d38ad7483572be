// Plays the manicure (level 5) with real touches, step by step (see
// LimbCarePlayer.h).
#pragma once

#include "footcare/ManicureView.h"
#include "tests/footcare/LimbCarePlayer.h"
#include "tests/support/GameHarness.h"

namespace footcaretest {

// From the title (just launched) into the manicure with real touches: the
// title's play button, the level map's next arrow four times and its play
// button, then the loading scene. The running scene, or null.
ManicureView* openManicureFromTitle(testsupport::GameHarness& game);

using ManicurePlayer = LimbCarePlayer<ManicureView>;

} // namespace footcaretest
