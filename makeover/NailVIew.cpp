#include "makeover/NailVIew.h"

#include "navigation/ActivityScene.h"

eng::Scene* NailVIew::createScene() {
    return createActivityScene<NailVIew>();
}
