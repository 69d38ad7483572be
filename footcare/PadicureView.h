// The further pedicure scene (opened by no level): not built yet (the level frame only, see
// navigation/UnbuiltLevel.h).
#pragma once

#include "navigation/UnbuiltLevel.h"

class PadicureView : public UnbuiltLevel {
  public:
    PadicureView() : UnbuiltLevel("ManicureBg.png") {}
    static eng::Scene* createScene();
};
