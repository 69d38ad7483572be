// The players of the built levels, by level number, for tests that go through
// many levels (the row of levels): a level with a player is played with real
// touches, a level without one is ended by hand through its panel.
//
// A player starts on the level's running scene, once it has faded in, and
// plays until the in-level panel of the scene it ends on shows its next
// button; it returns whether it got there. A level's playthrough registers
// its player with one line in LevelPlayers.cpp:
//
//   {3, player<SpaView>([](GameHarness& g, SpaView* v) { return spatest::SpaPlayer(g, v).playTo(18); })},
#pragma once

#include <functional>

namespace testsupport {

class GameHarness;

using LevelPlayer = std::function<bool(GameHarness&)>;

// The player of `level` (1..11), or null when the level has none yet.
const LevelPlayer* levelPlayer(int level);

// Leaves `level`, once its player has played it to its end: a press on its
// next button once the fan is out, then a second into the level that follows.
// Whether that level came.
bool leaveLevel(GameHarness& game, int level);

// From the title (just launched) into `level` with real touches, played by
// its player and left for the next level. Whether it got there.
bool playLevelFromTitle(GameHarness& game, int level);

// The whole row from the title (just launched) with real touches: into level
// 1, then every level played by its player and left with a press on its next
// button once the fan is out, on to level 1 again. `afterLevel(level)` is
// called a second into the level that follows each one. Whether every level
// got there.
bool playRowFromTitle(GameHarness& game, const std::function<void(int level)>& afterLevel = {});

} // namespace testsupport
