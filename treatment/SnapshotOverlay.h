// The snapshot overlay of a painting step and its erase strokes.
//
// The overlay is a render texture as large as the content layer (sides
// truncated to whole units), added to the content layer and centred, so that
// it covers the mask beneath. render() draws the scene's snapshot layers into
// it (with the content layer moved to (0, 0), so they land at their design
// positions) and the overlay then hides the mask until strokes erase it.
//
// An erase stroke measures the distance d from the previous stroke point to
// the touch point. When d is more than 2 it draws n = trunc(d) stamps, at
// previous + (current - previous) * k / d + stamp offset for k = 0..n-1;
// each stamp is a new sprite with the dot sprite's texture, colour and scale
// and the erase blend (zero, one minus source alpha), drawn straight into
// the texture and never added to the scene; then the renderer renders at
// once. The previous point becomes the touch point in every case, so a move
// of 2 units or less draws nothing and the next move measures from it.
//
// Progress is never read from pixels; scenes count it on hidden markers.
#pragma once

#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "treatment/TreatmentParams.h"

namespace eng {
class Layer;
class Node;
class RenderTexture;
class Sprite;
} // namespace eng

namespace treatment {

class SnapshotOverlay {
  public:
    // The overlay into `content`, which stands at `contentOffset` (call it
    // where the overlay belongs in the drawing order).
    void buildOverlay(eng::Layer* content, eng::Vec2 contentOffset);
    // The dot sprite, parked on `sceneLayer` where it is never seen.
    void buildDot(eng::Layer* sceneLayer, const SnapshotParams& params);

    // Clears the overlay and draws `layers` into it in order, each as it
    // looks now (see the header).
    void render(const std::vector<eng::Node*>& layers);
    // Clears the overlay to transparent: the whole mask shows.
    void clear();

    // Starts a stroke at `point` (content space).
    void startStroke(eng::Vec2 point);
    // One move of a stroke; returns the number of stamps drawn.
    int stroke(eng::Vec2 point, eng::Vec2 stampOffset);

    eng::RenderTexture* texture() const { return texture_; }
    eng::Sprite* dot() const { return dot_; }
    eng::BlendFunc blend() const { return blend_; }
    eng::Vec2 strokePoint() const { return strokePoint_; }
    eng::Vec2 previousStrokePoint() const { return previousStrokePoint_; }

  private:
    eng::Layer* content_ = nullptr;
    eng::Vec2 contentOffset_;
    eng::RenderTexture* texture_ = nullptr;
    eng::Sprite* dot_ = nullptr;
    eng::BlendFunc blend_ = eng::BlendFunc::erase();
    bool resetSceneScaleOnStroke_ = false;
    eng::Vec2 strokePoint_, previousStrokePoint_;
};

} // namespace treatment
