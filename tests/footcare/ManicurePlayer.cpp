/*
 * Reaches level 5 through the shared title helper, looking up the running layer only once that
 * succeeds.
 */
#include "tests/footcare/ManicurePlayer.h"

#include "tests/shell/GameTestKit.h"

namespace footcaretest {

ManicureView* openManicureFromTitle(testsupport::GameHarness& game) {
    if (!testsupport::openLevelFromTitle(game, 5, "ManicureView")) return nullptr;
    return gametest::runningLayer<ManicureView>(game);
}

} // namespace footcaretest
