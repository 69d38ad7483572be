// What every activity scene does the same way: its createScene (a scene that
// holds the class's layer once that layer's set-up has run) and the in-level
// panel that its set-up adds above the content.
//
//   Scene* BathSpaView::createScene() { return createActivityScene<BathSpaView>(); }
//
//   bool BathSpaView::init() {
//       if (!Layer::init()) return false;
//       settingPanel = attachSettingPanel(this);   // null: no panel, skip its calls
//       ...
//   }
#pragma once

#include "engine/scene/Layer.h"
#include "shell/SceneFactory.h"

class SettingPanel;

// The scene of an activity class T (see createSceneWithLayer).
template <class T> eng::Scene* createActivityScene() {
    return createSceneWithLayer<T>();
}

// The panel's place among the scene layer's children: above the content.
inline constexpr int kSettingPanelZ = 20;

// Creates the scene's panel (with `make`, SettingPanel::create unless a test
// says otherwise), adds it to `sceneLayer` at z 20 and hides its next button.
// Null when the panel cannot be created: the scene then goes on without one
// and skips every call it would make on it.
SettingPanel* attachSettingPanel(eng::Layer* sceneLayer, SettingPanel* (*make)() = nullptr);

// The panel calls of a level, each skipped when the scene has no panel.
// At a pick.
void hideSettingPanel(SettingPanel* panel);
// At a release and at a step end.
void showSettingPanel(SettingPanel* panel);
// The praise clip at a step end.
void praiseStep(SettingPanel* panel);
// The level end: OpenSettingPanel, ViewComplete and EnableNextButton, in that order.
void finishLevel(SettingPanel* panel);
