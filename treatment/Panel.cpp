/*
 * Wraps the panel's calls so that a scene can pass on whatever attachPanel() returned, null
 * included.
 */
#include "treatment/Panel.h"

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"

namespace treatment {

namespace {
// Lower than the default popup z of 100, so a popup on the same scene layer draws over the panel.
constexpr int kPanelZ = 20;
}

SettingPanel* attachPanel(eng::Layer* sceneLayer) {
    SettingPanel* panel = SettingPanel::create();
    if (!panel) return nullptr;
    sceneLayer->addChild(panel, kPanelZ);
    if (panel->nextButton) panel->nextButton->setVisible(false);
    return panel;
}

void hidePanel(SettingPanel* panel) {
    if (panel) panel->HideSettingPanel();
}

void showPanel(SettingPanel* panel) {
    if (panel) panel->ShowSettingPanel();
}

void praise(SettingPanel* panel) {
    if (panel) panel->play_vocal();
}

void endLevel(SettingPanel* panel) {
    if (!panel) return;
    panel->OpenSettingPanel();
    panel->ViewComplete();
    panel->EnableNextButton();
}

} // namespace treatment
