// The shopping (level 9): not built yet (the level frame only, see navigation/UnbuiltLevel.h).
#pragma once

#include "navigation/UnbuiltLevel.h"

class ShoppingView : public UnbuiltLevel {
  public:
    ShoppingView() : UnbuiltLevel("ShoppingBg_0.png") {}
    static eng::Scene* createScene();
};
