#include "footcare/ManicureView.h"

#include "engine/scene/Sprite.h"
#include "shell/ActivityScene.h"
#include "shell/Globals.h"

using namespace eng;

Scene* ManicureView::createScene() {
    return createActivityScene<ManicureView>();
}

bool ManicureView::init() {
    if (!Layer::init()) return false;

    // The in-level panel, above the content; without one the level goes on
    // and skips every panel call.
    settingPanel = attachSettingPanel(this);

    contentLayer = addContentLayer(this);

    backgroundSprite = Sprite::create("ManicureBg.png");
    backgroundSprite->setPosition(320, 568);
    contentLayer->addChild(backgroundSprite);
    return true;
}
