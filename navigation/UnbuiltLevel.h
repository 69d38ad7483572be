// A level scene whose own set-up is not built yet: its level frame (panel,
// content layer, background with the start lock) and nothing more, so that
// the level can be opened, and ended through its panel, like any other.
//
//   class BathSpaView : public UnbuiltLevel {
//     public:
//       BathSpaView() : UnbuiltLevel("SpaView_Bg.png") {}
//       static eng::Scene* createScene();   // createActivityScene<BathSpaView>()
//   };
#pragma once

#include "engine/scene/Layer.h"
#include "navigation/LevelFrame.h"

class UnbuiltLevel : public eng::Layer {
  public:
    explicit UnbuiltLevel(const char* backgroundPicture) : backgroundPicture_(backgroundPicture) {}
    bool init() override;

    const LevelFrame& levelFrame() const { return frame_; }

  private:
    const char* backgroundPicture_;
    LevelFrame frame_;
};
