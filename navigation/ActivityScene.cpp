/*
 * Creates the in-level panel above a scene's content and forwards a level's panel calls to it,
 * with a null panel turning each of those calls into a no-op.
 */
#include "navigation/ActivityScene.h"

#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"

SettingPanel* attachSettingPanel(eng::Layer* sceneLayer, SettingPanel* (*make)()) {
    // Checked before make runs, so no panel is created that would have no parent.
    if (!sceneLayer) return nullptr;
    SettingPanel* panel = make ? make() : SettingPanel::create();
    if (!panel) return nullptr;
    sceneLayer->addChild(panel, kSettingPanelZ);
    // Hidden by the panel's own set-up already; a scene makes sure of it.
    if (panel->nextButton) panel->nextButton->setVisible(false);
    return panel;
}

void hideSettingPanel(SettingPanel* panel) {
    if (panel) panel->HideSettingPanel();
}

void showSettingPanel(SettingPanel* panel) {
    if (panel) panel->ShowSettingPanel();
}

void praiseStep(SettingPanel* panel) {
    if (panel) panel->play_vocal();
}

void finishLevel(SettingPanel* panel) {
    if (!panel) return;
    panel->OpenSettingPanel();
    panel->ViewComplete();
    panel->EnableNextButton();
}
