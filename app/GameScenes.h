// The game's scene table: the title first, then the scene class of each level
// (the one place that maps a level number to its scene class).
#pragma once

#include "shell/SceneFactory.h"

GameScenes theGameScenes();
