// The loading scene between the level map and a level, and between two
// levels. It shows a short animation, asks for banners and interstitials at
// fixed moments and then opens the activity scene for LevelInt (ReplaceView,
// through the game's scene table, see shell/SceneFactory.h). After a finished
// level it carries the advance to the next one, wrapping from 11 to 1.
#pragma once

#include "shell/ScreenLayer.h"

namespace eng {
class Sprite;
} // namespace eng

class LodingScreen : public ScreenLayer {
  public:
    static constexpr int kLevelCount = 11;

    static eng::Scene* createScene();
    bool init() override;

    // The activity scene for `level` (1 to 11) from the game's scene table,
    // or null for any other value.
    static eng::Scene* createLevelScene(int level);
    // Replaces the running scene with the scene of LevelInt through a 0.5 s
    // fade; does nothing for a value outside 1 to 11.
    static void ReplaceView();

  private:
    // After the wait of a finished level: back to the map, or on to the next level.
    void EndOfWait();

    eng::Sprite* bgSprite = nullptr;
    eng::Sprite* loadingIcon = nullptr;
    eng::Sprite* titleSprite = nullptr;
    eng::Sprite* walkerSprite = nullptr;
};
