// The manicure (level 5): not built yet (the level frame only, see navigation/UnbuiltLevel.h).
#pragma once

#include "navigation/UnbuiltLevel.h"

class ManicureView : public UnbuiltLevel {
  public:
    ManicureView() : UnbuiltLevel("ManicureBg.png") {}
    static eng::Scene* createScene();
};
