// The loading scene between the level map and a level, and between two
// levels. It shows a short animation, asks for banners and interstitials at
// fixed moments and then opens the activity scene for LevelInt (ReplaceView,
// the game's one table from level number to scene class). After a finished
// level it carries the advance to the next one, wrapping from 11 to 1.
#pragma once

#include <vector>

#include "engine/event/Event.h"
#include "engine/scene/Layer.h"

namespace eng {
class Sprite;
} // namespace eng

class LodingScreen : public eng::Layer {
  public:
    static constexpr int kLevelCount = 11;

    static eng::Scene* createScene();
    bool init() override;

    // The activity scene for `level` (1 to 11), or null for any other value.
    static eng::Scene* createLevelScene(int level);
    // Replaces the running scene with the scene of LevelInt through a 0.5 s
    // fade; does nothing for a value outside 1 to 11.
    static void ReplaceView();

    void setTouche(float value);
    void setToucheOff(float seconds);

    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

  private:
    void storeTouchPoint(const std::vector<eng::Touch*>& touches);
    // After the wait of a finished level: back to the map, or on to the next level.
    void EndOfWait();

    eng::EventListenerTouchAllAtOnce* touchListener = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* bgSprite = nullptr;
    eng::Sprite* loadingIcon = nullptr;
    eng::Sprite* titleSprite = nullptr;
    eng::Sprite* walkerSprite = nullptr;
    eng::Vec2 touchPoint;
};
