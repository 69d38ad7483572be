/*
 * Holds one process-wide scene table and derives the content layer's scale and offset from the
 * launch globals. Until a table is installed its entries are null, so a level lookup returns null.
 */
#include "shell/SceneFactory.h"

#include "shell/Globals.h"

eng::Layer* addContentLayer(eng::Layer* sceneLayer, const ScreenFit& fit) {
    eng::Layer* content = eng::Layer::create();
    sceneLayer->addChild(content);
    content->setScale(fit.contentScale);
    content->setPosition(fit.contentOffset);
    return content;
}

namespace {
// Built on first use, so it exists whenever an install or lookup comes.
GameScenes& table() {
    static GameScenes scenes;
    return scenes;
}
} // namespace

void installGameScenes(const GameScenes& scenes) {
    table() = scenes;
}

const GameScenes& gameScenes() {
    return table();
}

eng::Scene* createLevelSceneFromTable(int level) {
    if (level < 1 || level > GameScenes::kLevelCount) return nullptr;
    SceneMaker make = table().levels[static_cast<size_t>(level)];
    return make ? make() : nullptr;
}

ScreenFit currentScreenFit() {
    // In landscape screenSize is 1136 by 640, so the design is swapped to match and the scale
    // stays 1; unswapped, the average would be about 1.17.
    const bool landscape = screenSize.width > screenSize.height;
    const eng::Size design =
        landscape ? eng::Size{designResolutionSize.height, designResolutionSize.width} : designResolutionSize;
    ScreenFit fit;
    fit.contentOffset = {GameLayerPositionX, GameLayerPositionY};
    if (design.width > 0 && design.height > 0 && screenSize.width > 0 && screenSize.height > 0)
        fit.contentScale = (screenSize.width / design.width + screenSize.height / design.height) / 2;
    return fit;
}
