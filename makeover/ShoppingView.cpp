#include "makeover/ShoppingView.h"

#include "navigation/ActivityScene.h"

eng::Scene* ShoppingView::createScene() {
    return createActivityScene<ShoppingView>();
}
