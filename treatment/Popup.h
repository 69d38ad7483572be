// A dimmed popup over a treatment scene: a dark colour layer behind a popup
// layer of its own, both on the scene layer above the content and the panel.
// While it is open the scene hands its touches to the popup (in the popup
// layer's space) and picks nothing; the scene's other handlers do nothing.
//
//   popup.open(this);                       // dim at z 100, layer above it
//   popup.layer()->addChild(closeUp);       // the popup's own nodes
//   if (popup.isOpen()) { Vec2 p = popup.touchPoint(touch); ... }
//   popup.shrinkAway();                     // swell, shrink to 0; dim removed
//   popup.markClosed();                     // touches go back to the scene
//
// The popup layer stays in the scene, at scale 0, once it has shrunk away.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {
class Layer;
class LayerColor;
class Touch;
} // namespace eng

namespace treatment {

struct PopupParams {
    eng::Color4B dimColor{10, 10, 10, 210};
    // The dim layer is scaled up so that it also covers the margins.
    float dimScale = 1.2f;
    int z = 100;
    // Shrinking away: both layers swell to `swell`, then shrink to 0, each
    // move taking `shrinkStepTime`.
    float swell = 1.2f;
    double shrinkStepTime = 0.2;
};

class DimmedPopup {
  public:
    // Creates the dim layer and the popup layer (at `layerOffset`, where the
    // content layer stands, scale 1) on `sceneLayer` and marks the popup open.
    eng::Layer* open(eng::Layer* sceneLayer, eng::Vec2 layerOffset, const PopupParams& params = {});
    bool isOpen() const { return open_; }
    // The touches go back to the scene (the layers are left as they are).
    void markClosed() { open_ = false; }
    // Both layers swell and shrink to 0; the dim layer then removes itself.
    void shrinkAway();

    eng::Layer* layer() const { return layer_; }
    eng::LayerColor* dim() const { return dim_; }
    // The touch in the popup layer's space.
    eng::Vec2 touchPoint(const eng::Touch* touch) const;

  private:
    PopupParams params_;
    eng::LayerColor* dim_ = nullptr;
    eng::Layer* layer_ = nullptr;
    bool open_ = false;
};

} // namespace treatment
