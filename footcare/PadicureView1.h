// The second pedicure scene (level 4, opened by the first): so far the content layer and the scene's
// background, enough for the level to be opened.
#pragma once

#include "engine/scene/Layer.h"

class SettingPanel;

namespace eng {
class Sprite;
} // namespace eng

class PadicureView1 : public eng::Layer {
  public:
    static eng::Scene* createScene();
    bool init() override;

  private:
    SettingPanel* settingPanel = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* backgroundSprite = nullptr;
};
