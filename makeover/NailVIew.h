// The nail art (level 6): so far the content layer, the scene's background and the in-level panel, enough
// for the level to be opened.
#pragma once

#include "engine/scene/Layer.h"

class SettingPanel;

namespace eng {
class Sprite;
} // namespace eng

class NailVIew : public eng::Layer {
  public:
    static eng::Scene* createScene();
    bool init() override;

  private:
    SettingPanel* settingPanel = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* backgroundSprite = nullptr;
};
