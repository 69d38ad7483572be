/*
 * Runs a popup countdown clock whose length is counted in timer ticks. setUp must come first,
 * since open does nothing without an owner. open builds fresh nodes and, once the pop-in ends,
 * schedules the caller's callback on the owner. That callback is expected to call tick, which
 * turns the hand and closes the clock at the end angle.
 */
#include "treatment/WaitClock.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "treatment/Sounds.h"

using namespace eng;

namespace treatment {

void WaitClock::setUp(Layer* owner, Node* lockMarker, const ClockParams& params, Vec2 layerOffset) {
    owner_ = owner;
    layerOffset_ = layerOffset;
    lockMarker_ = lockMarker;
    params_ = params;
}

void WaitClock::open(std::function<void()> tick) {
    if (!owner_) return;
    open_ = true;
    // A closed clock leaves its layer behind at scale 0, so the old one goes before a new one is
    // built.
    if (layer_) owner_->removeChild(layer_, true);

    dimmer_ = LayerColor::create(params_.dimColor);
    owner_->addChild(dimmer_, params_.z);
    dimmer_->setScale(params_.dimScale);

    layer_ = Layer::create();
    owner_->addChild(layer_, params_.z);
    layer_->setPosition(layerOffset_);
    layer_->setScale(0);

    face_ = Sprite::create(params_.facePicture);
    face_->setPosition(params_.facePosition);
    face_->setScale(1);
    layer_->addChild(face_);
    hand_ = Sprite::create(params_.handPicture);
    hand_->setPosition(params_.handPosition);
    hand_->setScale(1);
    hand_->setRotation(0);
    hand_->setAnchorPoint(params_.handAnchor);
    layer_->addChild(hand_);

    ticks_ = 0;
    Layer* owner = owner_;
    const std::string sound = params_.tickSound;
    const double interval = params_.tickInterval;
    layer_->runAction(Sequence::create(
        EaseElasticInOut::create(ScaleTo::create(params_.popInTime, 1), params_.elasticPeriod),
        CallFunc::create([this, owner, sound, interval, tick = std::move(tick)] {
            soundId_ = playSound(sound, true);
            owner->schedule([tick](float) { tick(); }, kTickKey, interval);
        })));
}

bool WaitClock::tick() {
    if (!hand_) return false;
    bool closed = false;
    // The exact float comparison works because the hand only takes whole degrees; an endAngle of
    // 180.5 would never match.
    if (hand_->getRotation() == params_.endAngle) {
        close();
        closed = true;
        // Otherwise the closing tick falls through: close sets ticks_ to 180, then the count and
        // hand go to 181.
        if (!params_.countClosingTick) return true;
    }
    ++ticks_;
    hand_->setRotation(static_cast<float>(ticks_));
    return closed;
}

void WaitClock::close() {
    stopSound(soundId_);
    // Left running with countClosingTick off, the timer would find the hand still at endAngle and
    // close again.
    owner_->unschedule(kTickKey);
    hand_->setRotation(params_.endAngle);
    ticks_ = static_cast<int>(params_.endAngle);
    open_ = false;
    if (lockMarker_) lockMarker_->runAction(DelayTime::create(params_.closeLock));
    playSound(params_.closeSound);
    layer_->runAction(EaseElasticInOut::create(ScaleTo::create(params_.closeTime, 0), params_.elasticPeriod));
    LayerColor* dimmer = dimmer_;
    dimmer_->runAction(Sequence::create(DelayTime::create(params_.closeTime), RemoveSelf::create(),
                                        CallFunc::create([this, dimmer] {
                                            // Reopening during closeTime replaces dimmer_, and
                                            // this check keeps the older callback from clearing
                                            // the new pointer.
                                            if (dimmer_ == dimmer) dimmer_ = nullptr;
                                        })));
}

} // namespace treatment
