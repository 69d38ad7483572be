/*
 * Builds prop sprites and the action chains that animate them. The functions that start an
 * animation hand a chain to the sprite and return at once, so the movement and the callbacks come
 * later, as the chain plays. HintHand keeps one sprite and its parameters from build(), and until
 * then its hints and stop() do nothing. Slides and standing pulses share propPulseOnce, so a due
 * prop beats the same way however it was started.
 */
#include "treatment/Props.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "treatment/Sounds.h"

using namespace eng;

namespace treatment {

Sprite* makeArrow(Layer* content, const ArrowParams& params) {
    Sprite* arrow = Sprite::create(params.picture);
    arrow->setPosition(params.position);
    arrow->setScale(params.scale);
    arrow->setVisible(false);
    content->addChild(arrow, params.z);
    // The two moves are equal and opposite, so each round ends where it began and the arrow does
    // not drift from its position.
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

// Moves the hand at once but leaves its visibility alone until the wait is over. It does not stop
// actions already running on the hand, so call stop() first when another hint may still be
// playing.
void HintHand::tapHint(Vec2 point, double wait, std::function<void()> atShow) {
    if (!sprite_) return;
    sprite_->setPosition(point);
    sprite_->setRotation(0);
    // The callback stands before the repeat, so it runs once, not once per tap. A stop() during
    // the wait drops the whole chain, and the callback then never runs.
    sprite_->runAction(Sequence::create(
        DelayTime::create(wait), Show::create(), CallFunc::create(std::move(atShow)),
        Repeat::create(Animate::create(params_.tapFrames, params_.tapFrameTime), kEndlessRounds)));
}

void HintHand::dragHint(const DragHintParams& params) {
    if (!sprite_) return;
    // front() on an empty vector is undefined, hence the check; without frames the hand keeps its
    // current picture.
    if (!params_.tapFrames.empty()) sprite_->setTexture(params_.tapFrames.front());
    sprite_->setPosition(params.from);
    sprite_->setVisible(true);
    // The longer of move and turn sets the length of a round: with moveTime 1.0 and turnTime 0.4
    // the hand is fully turned after 0.4 s and glides on until 1.0 s. The zero-time pair then
    // resets it for the next round.
    sprite_->runAction(Repeat::create(
        Sequence::create(Spawn::create(MoveTo::create(params.moveTime, params.to),
                                       RotateTo::create(params.turnTime, params.turn)),
                         Spawn::create(MoveTo::create(0, params.from), RotateTo::create(0, 0))),
        kEndlessRounds));
}

// Without legs there would be no action to repeat, so an empty list changes nothing, not even a
// running hint.
void HintHand::pathHint(Vec2 start, const std::vector<Leg>& legs) {
    if (!sprite_ || legs.empty()) return;
    sprite_->stopAllActions();
    sprite_->setPosition(start);
    sprite_->setVisible(true);
    // The legs chained pairwise into one sequence.
    FiniteTimeAction* path = nullptr;
    // Legs A, B, C become ((A, B), C). The targets are absolute and `start` is not part of the
    // loop, so a second round begins where the last leg ended; add a closing leg of time 0 to jump
    // back.
    for (const Leg& leg : legs) {
        FiniteTimeAction* move = MoveTo::create(leg.time, leg.to);
        path = path ? Sequence::create(path, move) : move;
    }
    sprite_->runAction(RepeatForever::create(path));
}

void HintHand::stop() {
    if (!sprite_) return;
    sprite_->stopAllActions();
    sprite_->setVisible(false);
}

// The chain is put together from the middle outwards. With a delay of 0.2, the default slide and 3
// default pulse rounds, the sound starts at 0.2 s, `arrived` runs at 0.7 s and the pulse ends at
// 3.7 s.
void slideIn(Sprite* prop, Vec2 home, int endOpacity, double delay, std::function<void()> arrived,
             std::optional<unsigned> pulseRounds, const PropSlideParams& slide,
             const PropPulseParams& pulse) {
    if (!prop) return;
    // The sound name is copied into the callback because `slide` may be a default argument that is
    // gone before the action runs.
    FiniteTimeAction* in =
        Sequence::create(Spawn::create(EaseBackOut::create(MoveTo::create(slide.inTime, home)),
                                       CallFunc::create([sound = slide.inSound] { playSound(sound); })),
                         FadeTo::create(0, endOpacity));
    if (delay > 0) in = Sequence::create(DelayTime::create(delay), in);
    if (arrived) in = Sequence::create(in, CallFunc::create(std::move(arrived)));
    if (pulseRounds) in = Sequence::create(in, Repeat::create(propPulseOnce(pulse), *pulseRounds));
    prop->runAction(in);
}

void slideOut(Sprite* prop, Vec2 out, const PropSlideParams& slide) {
    if (!prop) return;
    prop->runAction(
        Sequence::create(Spawn::create(EaseBackOut::create(MoveTo::create(slide.outTime, out)),
                                       CallFunc::create([sound = slide.outSound] { playSound(sound); })),
                         FadeTo::create(0, slide.outOpacity)));
}

// A round lasts twice pulse.time, 1.0 s by default, and ends at `high`, so repeated rounds join
// smoothly. Stopping it midway leaves the prop at whatever scale it had reached.
FiniteTimeAction* propPulseOnce(const PropPulseParams& pulse) {
    return Sequence::create(ScaleTo::create(pulse.time, pulse.low), ScaleTo::create(pulse.time, pulse.high));
}

void startPropPulse(Sprite* prop, std::optional<unsigned> rounds, const PropPulseParams& pulse) {
    if (!prop) return;
    if (rounds)
        prop->runAction(Repeat::create(propPulseOnce(pulse), *rounds));
    else
        prop->runAction(RepeatForever::create(propPulseOnce(pulse)));
}

// The loop belongs on the lids, not the eyes: it shows its node while the eyes are shut. By
// default a blink starts every 3.2 s, the first one at once.
Action* blinkLoop(double shut, double open) {
    return RepeatForever::create(
        Sequence::create(Show::create(), DelayTime::create(shut), Hide::create(), DelayTime::create(open)));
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

// The callbacks keep the bare pointer, so the particle must outlive this action. Puffs start at
// 0.5 s, 1.91 s and so on. Stopping the action in mid-puff also drops the pending stopSystem(), so
// the caller must then stop the particle itself.
Action* sprayPuffLoop(ParticleSystem* particle) {
    return Repeat::create(Sequence::create(DelayTime::create(0.5), CallFunc::create([particle] {
                                               particle->resetSystem();
                                               playSound("spa_spray.mp3");
                                           }),
                                           DelayTime::create(0.41),
                                           CallFunc::create([particle] { particle->stopSystem(); }),
                                           DelayTime::create(0.5)),
                          kEndlessRounds);
}

} // namespace treatment
