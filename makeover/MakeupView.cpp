#include "makeover/MakeupView.h"

#include "navigation/ActivityScene.h"

eng::Scene* MakeupView::createScene() {
    return createActivityScene<MakeupView>();
}
