// The in-level panel as a treatment scene uses it. A scene runs without a
// panel when the panel cannot be created; every call below is then skipped.
#pragma once

class SettingPanel;

namespace eng {
class Layer;
}

namespace treatment {

// Creates the panel, adds it to the scene layer at z 20 and hides its next
// button; null when it cannot be created.
SettingPanel* attachPanel(eng::Layer* sceneLayer);

// At a pick.
void hidePanel(SettingPanel* panel);
// At a release and at a step end.
void showPanel(SettingPanel* panel);
// The praise clip at a step end.
void praise(SettingPanel* panel);
// The level end: OpenSettingPanel, ViewComplete, EnableNextButton, in order.
void endLevel(SettingPanel* panel);

} // namespace treatment
