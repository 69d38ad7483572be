#include "footcare/PadicureView.h"

#include "navigation/ActivityScene.h"

eng::Scene* PadicureView::createScene() {
    return createActivityScene<PadicureView>();
}
