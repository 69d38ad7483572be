// The nail art (level 6): not built yet (the level frame only, see navigation/UnbuiltLevel.h).
#pragma once

#include "navigation/UnbuiltLevel.h"

class NailVIew : public UnbuiltLevel {
  public:
    NailVIew() : UnbuiltLevel("NailViewBG.png") {}
    static eng::Scene* createScene();
};
