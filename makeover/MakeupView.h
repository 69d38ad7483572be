// The makeup (level 8): not built yet (the level frame only, see navigation/UnbuiltLevel.h).
#pragma once

#include "navigation/UnbuiltLevel.h"

class MakeupView : public UnbuiltLevel {
  public:
    MakeupView() : UnbuiltLevel("MakeupViewBG.png") {}
    static eng::Scene* createScene();
};
