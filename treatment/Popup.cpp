/*
 * Lays a dim layer and a popup layer over a scene, maps touches into the popup and shrinks both
 * away. open() comes first, as it stores the params that shrinkAway() reads. Shrinking leaves the
 * open flag set until markClosed().
 */
#include "treatment/Popup.h"

#include "engine/action/Actions.h"
#include "engine/scene/Layer.h"
#include "treatment/TreatmentFrame.h"

using namespace eng;

namespace treatment {

Layer* DimmedPopup::open(Layer* sceneLayer, Vec2 layerOffset, const PopupParams& params) {
    params_ = params;
    dim_ = LayerColor::create(params.dimColor);
    dim_->setScale(params.dimScale);
    sceneLayer->addChild(dim_, params.z);
    layer_ = Layer::create();
    layer_->setPosition(layerOffset);
    sceneLayer->addChild(layer_, params.z);
    open_ = true;
    return layer_;
}

void DimmedPopup::shrinkAway() {
    const double t = params_.shrinkStepTime;
    if (dim_)
        dim_->runAction(
            Sequence::create(ScaleTo::create(t, params_.swell), ScaleTo::create(t, 0), RemoveSelf::create()));
    if (layer_) layer_->runAction(Sequence::create(ScaleTo::create(t, params_.swell), ScaleTo::create(t, 0)));
    // The dim layer removes itself when its sequence ends, so its pointer is dropped now; layer_
    // stays for touchPoint().
    dim_ = nullptr;
}

Vec2 DimmedPopup::touchPoint(const Touch* touch) const {
    const Vec2 world = worldPoint(touch);
    return layer_ ? layer_->convertToNodeSpace(world) : world;
}

} // namespace treatment
