#include "footcare/ManicureView.h"

#include "navigation/ActivityScene.h"

eng::Scene* ManicureView::createScene() {
    return createActivityScene<ManicureView>();
}
