/*
 * Keeps a picture of chosen layers in a render texture and rubs it out along the path of a touch.
 * buildOverlay() must come before render(), and both it and buildDot() before strokes can draw.
 * Each touch begins with startStroke(), and every stroke() then works from the point the last call
 * left behind.
 */
#include "treatment/SnapshotOverlay.h"

#include "engine/director/Director.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace treatment {

namespace {
void resetRunningSceneScaleY() {
    if (Scene* scene = Director::getInstance()->getRunningScene()) scene->setScaleY(1);
}
} // namespace

// If the texture cannot be created, texture_ stays null and later renders, clears and strokes draw
// nothing.
void SnapshotOverlay::buildOverlay(Layer* content, Vec2 contentOffset) {
    content_ = content;
    contentOffset_ = contentOffset;
    const Size size = content->getContentSize();
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    texture_ = RenderTexture::create(width, height);
    if (!texture_) return;
    content->addChild(texture_);
    texture_->setPosition(static_cast<float>(width) / 2, static_cast<float>(height) / 2);
}

void SnapshotOverlay::buildDot(Layer* sceneLayer, const SnapshotParams& params) {
    dot_ = Sprite::create(params.dotPicture);
    dot_->setPosition(params.dotPosition);
    dot_->setScale(params.dotScale);
    sceneLayer->addChild(dot_, params.dotZ);
    blend_ = BlendFunc::erase();
    resetSceneScaleOnStroke_ = params.resetSceneScaleOnStroke;
}

void SnapshotOverlay::render(const std::vector<Node*>& layers) {
    if (!texture_ || !content_) return;
    resetRunningSceneScaleY();
    content_->setPosition(0, 0);
    texture_->clear(0, 0, 0, 0);
    texture_->begin();
    for (Node* layer : layers)
        if (layer) texture_->visit(layer);
    texture_->end();
    // The offset is the one given to buildOverlay(), so a content layer moved since then returns
    // there, not to its latest position.
    content_->setPosition(contentOffset_);
    texture_->renderNow();
}

void SnapshotOverlay::clear() {
    if (texture_) texture_->clear(0, 0, 0, 0);
}

// Without this, the first move would erase a line from the end of the previous stroke to the new
// touch.
void SnapshotOverlay::startStroke(Vec2 point) {
    strokePoint_ = point;
    previousStrokePoint_ = point;
}

int SnapshotOverlay::stroke(Vec2 point, Vec2 stampOffset) {
    if (resetSceneScaleOnStroke_) resetRunningSceneScaleY();
    const float distance = previousStrokePoint_.distance(point);
    strokePoint_ = point;
    int drawn = 0;
    if (distance > 2 && texture_ && dot_) {
        texture_->begin();
        const int n = static_cast<int>(distance);
        const Vec2 from = previousStrokePoint_, along = strokePoint_ - previousStrokePoint_;
        // Stamps lie one unit apart: a move from x = 0 to x = 10 puts ten at 0 to 9, and the end
        // point is left for the next move's k = 0. The distance check above also keeps the
        // division away from zero.
        for (int k = 0; k < n; ++k) {
            Sprite* stamp = Sprite::createWithTexture(dot_->getTexture());
            stamp->setColor(dot_->getColor());
            stamp->setScale(dot_->getScale());
            stamp->setBlendFunc(blend_);
            stamp->setPosition(from + along * (static_cast<float>(k) / distance) + stampOffset);
            texture_->visit(stamp);
            ++drawn;
        }
        texture_->end();
        texture_->renderNow();
    }
    previousStrokePoint_ = strokePoint_;
    return drawn;
}

} // namespace treatment
