#include "treatment/Props.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace treatment {

Sprite* makeArrow(Layer* content, const ArrowParams& params) {
    Sprite* arrow = Sprite::create(params.picture);
    arrow->setPosition(params.position);
    arrow->setScale(params.scale);
    arrow->setVisible(false);
    content->addChild(arrow, params.z);
    arrow->runAction(RepeatForever::create(
        Sequence::create(MoveBy::create(params.upTime, Vec2{0, params.bob}),
                         EaseBackIn::create(MoveBy::create(params.downTime, Vec2{0, -params.bob})))));
    return arrow;
}

void HintHand::build(Layer* content, const HintHandParams& params) {
    params_ = params;
    sprite_ = Sprite::create(params.picture);
    sprite_->setPosition(params.position);
    sprite_->setVisible(false);
    content->addChild(sprite_, params.z);
}

void HintHand::tapHint(Vec2 point, std::function<void()> atShow) {
    tapHint(point, params_.showDelay, std::move(atShow));
}

void HintHand::tapHint(Vec2 point, double wait, std::function<void()> atShow) {
    if (!sprite_) return;
    sprite_->setPosition(point);
    sprite_->setRotation(0);
    sprite_->runAction(Sequence::create(
        DelayTime::create(wait), Show::create(), CallFunc::create(std::move(atShow)),
        Repeat::create(Animate::create(params_.tapFrames, params_.tapFrameTime), kEndlessRounds)));
}

void HintHand::dragHint(const DragHintParams& params) {
    if (!sprite_) return;
    if (!params_.tapFrames.empty()) sprite_->setTexture(params_.tapFrames.front());
    sprite_->setPosition(params.from);
    sprite_->setVisible(true);
    sprite_->runAction(Repeat::create(
        Sequence::create(Spawn::create(MoveTo::create(params.moveTime, params.to),
                                       RotateTo::create(params.turnTime, params.turn)),
                         Spawn::create(MoveTo::create(0, params.from), RotateTo::create(0, 0))),
        kEndlessRounds));
}

void HintHand::stop() {
    if (!sprite_) return;
    sprite_->stopAllActions();
    sprite_->setVisible(false);
}

ParticleSystem* addStoppedParticle(const std::string& file, Vec2 position, Node* parent, int z,
                                   std::optional<float> globalZ) {
    ParticleSystem* particle = ParticleSystem::create(file);
    particle->setPosition(position);
    parent->addChild(particle, z);
    particle->stopSystem();
    if (globalZ) particle->setGlobalZOrder(*globalZ);
    return particle;
}

} // namespace treatment
