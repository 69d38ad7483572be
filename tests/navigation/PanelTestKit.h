// What the in-level panel's tests share: opening a level's scene the way the
// loading scene does, finding the panel and its buttons in it, and pressing
// them with real touches.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "navigation/LodingScreen.h"
#include "navigation/SettingPanel.h"
#include "tests/shell/GameTestKit.h"

namespace paneltest {

using gametest::advanceTo;
using gametest::Game;

// The activity scene classes by level, as the loading scene opens them.
inline const char* levelSceneName(int level) {
    static const char* names[] = {
        "",         "BathSpaView", "HairSpaView", "SpaView",      "PadicureFrentView", "ManicureView",
        "NailVIew", "BackSpaView", "MakeupView",  "ShoppingView", "DressupView",       "DennerView"};
    return level >= 1 && level <= 11 ? names[level] : "";
}

// The panel of the running scene, or null.
inline SettingPanel* panelOf(Game& game) {
    return game->findByType<SettingPanel>();
}

// The panel's sprites by picture (the more-apps button shares the next
// button's picture and is told apart by being the other one).
inline eng::Sprite* panelSprite(Game& game, SettingPanel* panel, const std::string& picture) {
    return static_cast<eng::Sprite*>(game->findByPicture(picture, panel));
}
inline eng::Sprite* settingsButton(Game& game, SettingPanel* panel) {
    return panelSprite(game, panel, "SettingItem1.png");
}
inline eng::Sprite* homeButton(Game& game, SettingPanel* panel) {
    return panelSprite(game, panel, "SettingItem2.png");
}
inline eng::Sprite* soundButton(Game& game, SettingPanel* panel) {
    eng::Sprite* on = panelSprite(game, panel, "SettingItem3.png");
    return on ? on : panelSprite(game, panel, "SettingItem4.png");
}
inline eng::Sprite* moreAppsButton(Game& game, SettingPanel* panel) {
    return static_cast<eng::Sprite*>(game->findNode(
        [panel](const eng::Node* n) {
            auto* s = dynamic_cast<const eng::Sprite*>(n);
            return s && s != panel->nextButton && s->pictureName() == "SettingItem5.png";
        },
        panel));
}

struct OpenedLevel {
    SettingPanel* panel = nullptr;
    double t0 = 0;   // when the scene entered
    size_t mark = 0; // the trace from just before it was made
};

// Replaces the running scene with `scene` (no transition) and runs the frame
// in which it enters.
inline OpenedLevel openScene(Game& game, eng::Scene* scene, const std::string& name) {
    OpenedLevel opened;
    opened.mark = game->mark();
    eng::Director::getInstance()->replaceScene(scene);
    game->frames(1);
    EXPECT_EQ(game->scene()->sceneName(), name);
    opened.t0 = game.timeOf("scene", name, opened.mark);
    opened.panel = panelOf(game);
    EXPECT_NE(opened.panel, nullptr) << name;
    return opened;
}

// Opens level `level`'s scene with LevelInt set to it.
inline OpenedLevel openLevel(Game& game, int level) {
    LevelInt = level;
    return openScene(game, LodingScreen::createLevelScene(level), levelSceneName(level));
}

// A real touch on the centre of `node`.
inline void press(Game& game, const eng::Node* node) {
    ASSERT_NE(node, nullptr);
    game->tap(testsupport::GameHarness::worldCenter(node));
}

// The panel's button click: how many since `from`.
inline size_t clicks(Game& game, size_t from) {
    return game->count("effect", "play sound_30.mp3", from);
}

} // namespace paneltest
