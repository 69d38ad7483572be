/*
 * Builds short action chains and runs them on a node, so a call only starts a motion, which then
 * plays out in the action manager's updates. A follow-up callback travels as the last action of
 * the same chain; removing the chain between updates drops the callback too. Given a null node, a
 * call does nothing and its callback is not run.
 */
#include "decoration/Effects.h"

#include <utility>

#include "decoration/DecorationParams.h"
#include "engine/action/Actions.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/progress/ProgressTimer.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace decoration {

FiniteTimeAction* scaleSteps(const std::vector<ScaleStep>& steps, std::function<void()> then) {
    std::vector<FiniteTimeAction*> actions;
    for (const ScaleStep& s : steps)
        actions.push_back(ScaleTo::create(s.time, s.sx, s.sy));
    if (then) actions.push_back(CallFunc::create(std::move(then)));
    if (actions.size() == 1) return actions.front();
    Sequence* sequence = nullptr;
    // Folds to the left: steps a, b and c become Sequence(Sequence(Sequence(a), b), c).
    for (FiniteTimeAction* a : actions)
        sequence = sequence ? Sequence::create(sequence, a) : Sequence::create(a);
    return sequence;
}

void squash(Node* node, const std::vector<ScaleStep>& steps, std::function<void()> then, int tag) {
    if (!node) return;
    FiniteTimeAction* action = scaleSteps(steps, std::move(then));
    // -1 is the tag a new action already has. The tag sits on the outermost action, so removing by
    // tag ends the remaining steps and the callback together.
    if (tag != -1) action->setTag(tag);
    node->runAction(action);
}

void pop(Node* node, float from, const std::vector<ScaleStep>& steps, std::function<void()> then) {
    if (!node) return;
    node->setScale(from);
    node->runAction(scaleSteps(steps, std::move(then)));
}

void hop(Node* node, double time, float height, int jumps, std::function<void()> then) {
    if (!node) return;
    // The landing point is read now, so a node hopping while it moves still ends where it stood at
    // this call.
    FiniteTimeAction* jump = JumpTo::create(time, node->getPosition(), height, jumps);
    node->runAction(then ? Sequence::create(jump, CallFunc::create(std::move(then))) : jump);
}

void tintPulse(Node* node, Color3B color, int tag, double half) {
    if (!node) return;
    Action* pulse = Repeat::create(Sequence::create(TintTo::create(half, color.r, color.g, color.b),
                                                    TintTo::create(half, 255, 255, 255)),
                                   kEndlessRounds);
    pulse->setTag(tag);
    node->runAction(pulse);
}

void whiten(Node* node) {
    // The white lands at the tint's first step, not inside this call, and a running tintPulse is
    // not ended by it.
    if (node) node->runAction(TintTo::create(0, 255, 255, 255));
}

ProgressTimer* barWipe(Node* parent, const WipeParams& wipe, std::function<void()> then) {
    if (!parent) return nullptr;
    ProgressTimer* bar = ProgressTimer::createWithSprite(Sprite::create(wipe.picture));
    bar->setType(ProgressTimer::Type::Bar);
    bar->setMidpoint(wipe.midpoint);
    bar->setBarChangeRate(wipe.rate);
    bar->setPercentage(0);
    bar->setColor(wipe.color);
    bar->setPosition(wipe.position);
    parent->addChild(bar, wipe.z);
    FiniteTimeAction* grow = ProgressTo::create(wipe.time, 100);
    if (wipe.atStart) grow = Spawn::create(grow, CallFunc::create(wipe.atStart));
    // RemoveSelf comes first, so `then` finds the bar already off its parent. The callback still
    // runs because an action removed during its own step finishes that step.
    bar->runAction(Sequence::create(grow, RemoveSelf::create(), CallFunc::create([then = std::move(then)] {
                                        if (then) then();
                                    })));
    return bar;
}

void burst(ParticleSystem* particle) {
    if (particle) particle->resetSystem();
}

} // namespace decoration
