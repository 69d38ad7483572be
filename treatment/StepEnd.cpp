/*
 * Builds the action chains that send tools home and place or remove items. The callbacks are links
 * in the chain on the tool or item, so stopping that sprite's actions also drops the callbacks
 * still to come, including the one that advances the step. With a null tool or item nothing runs
 * and no callback is called, so a scene must not count on them then. Sounds go through playSound,
 * mostly from inside the chains so that they fall together with a movement.
 */
#include "treatment/StepEnd.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "treatment/Sounds.h"
#include "treatment/TreatmentParams.h"

using namespace eng;

namespace treatment {

namespace {
constexpr double kPanelExitTime = 0.3;
constexpr double kEasedReturnTime = 0.5;
} // namespace

FiniteTimeAction* returnMotion(ReturnMotion motion, Vec2 home) {
    switch (motion) {
    case ReturnMotion::PanelExit:
        return Spawn::create(CallFunc::create([] { playSound("Panel Exit.mp3"); }),
                             MoveTo::create(kPanelExitTime, home));
    case ReturnMotion::ExponentialIn:
        return EaseExponentialIn::create(MoveTo::create(kEasedReturnTime, home));
    case ReturnMotion::ExponentialInWithSound:
        return Spawn::create(CallFunc::create([] { playSound("Tool Entry & Exit 1.mp3"); }),
                             EaseExponentialIn::create(MoveTo::create(kEasedReturnTime, home)));
    }
    // Reached only by a value outside the enum; the zero-time move still gives callers a valid
    // action that ends at home.
    return MoveTo::create(0, home);
}

// With the default delay, PanelExit calls `reset` at 0.3 s and `advance` at 0.6 s; the exponential
// motions call them at 0.5 s and 0.8 s.
void returnAtStepEnd(Sprite* tool, ReturnMotion motion, Vec2 home, std::function<void()> reset,
                     std::function<void()> advance, double advanceDelay) {
    if (!tool) return;
    tool->runAction(Sequence::create(returnMotion(motion, home), CallFunc::create(std::move(reset)),
                                     DelayTime::create(advanceDelay), CallFunc::create(std::move(advance))));
}

void returnAtRelease(Sprite* tool, ReturnMotion motion, Vec2 home, std::function<void()> reset) {
    if (!tool) return;
    tool->runAction(Sequence::create(returnMotion(motion, home), CallFunc::create(std::move(reset))));
}

// The sound plays even when there is no particle.
void sparkleAt(ParticleSystem* particle, Vec2 point, const std::string& sound) {
    if (particle) {
        particle->setPosition(point);
        particle->resetSystem();
    }
    playSound(sound);
}

// With the defaults `arrived` runs at 0.2 s, before the swell, and `settled` at 0.4 s. The scales
// are absolute, so the item ends at restScale whatever scale it had before.
void placeItem(Sprite* item, Vec2 rest, std::function<void()> settled, const PlaceParams& params,
               std::function<void()> arrived) {
    if (!item) return;
    FiniteTimeAction* move = MoveTo::create(params.moveTime, rest);
    if (arrived) move = Sequence::create(move, CallFunc::create(std::move(arrived)));
    item->runAction(Sequence::create(move, ScaleTo::create(params.swellTime, params.swellScale),
                                     ScaleTo::create(params.restTime, params.restScale),
                                     CallFunc::create(std::move(settled))));
}

// The target is worked out from the item's position at the time of the call, not when the move
// starts.
void slideAway(Sprite* item, Vec2 by, double time, std::function<void()> gone) {
    if (!item) return;
    item->runAction(
        Sequence::create(MoveTo::create(time, item->getPosition() + by), CallFunc::create(std::move(gone))));
}

// The tag, opacity, lock and sound take effect during the call; the rest plays out on the item.
// With the defaults the lift ends at 0.1 s, `first` runs at 0.8 s and `second` at 1.1 s, all
// inside the 1.5 s lock. Longer times need a longer lock to stay covered.
void tapOff(Sprite* item, Node* lockMarker, std::function<void()> first, std::function<void()> second,
            const TapOffParams& params) {
    if (!item) return;
    item->setTag(0);
    if (params.opacity) item->setOpacity(*params.opacity);
    if (lockMarker) lockMarker->runAction(DelayTime::create(params.lock));
    playSound(params.sound);
    // Taken before the lift, so the fall ends at `drop` below the resting point, not below the
    // lifted one: from y = 400 the item rises to 420 and falls to -200.
    const Vec2 rest = item->getPosition();
    FiniteTimeAction* fall =
        Sequence::create(MoveTo::create(params.dropTime, Vec2{rest.x, rest.y - params.drop}), Hide::create(),
                         CallFunc::create(std::move(first)));
    // Either value alone adds the step, so a liftTime with no lift acts as a pause before the
    // fall.
    if (params.lift != 0 || params.liftTime > 0)
        fall = Sequence::create(MoveBy::create(params.liftTime, Vec2{0, params.lift}), fall);
    if (second)
        fall = Sequence::create(fall, DelayTime::create(params.secondDelay),
                                CallFunc::create(std::move(second)));
    item->runAction(fall);
}

// The sound marks the settling, not the start: with the defaults it plays at 0.3 s and `settled`
// runs at 0.6 s.
void popPlace(Sprite* item, const PopPlaceParams& params, std::function<void()> settled) {
    if (!item) return;
    const std::string sound = params.sound;
    item->runAction(Sequence::create(Show::create(), ScaleTo::create(params.swellTime, params.swell),
                                     Spawn::create(ScaleTo::create(params.settleTime, params.rest),
                                                   CallFunc::create([sound] { playSound(sound); })),
                                     CallFunc::create(std::move(settled))));
}

// The item ends hidden and `drop` below its old place, so it must be moved back and shown before
// it is used again. With the default fall and a goneDelay of 0.5, `gone` runs at 0.8 s.
void dropOff(Sprite* item, const DropOffParams& params, std::function<void()> gone, double goneDelay) {
    if (!item) return;
    const std::string sound = params.sound;
    const Vec2 p = item->getPosition();
    FiniteTimeAction* fall = Spawn::create(CallFunc::create([sound] {
                                               if (!sound.empty()) playSound(sound);
                                           }),
                                           MoveTo::create(params.dropTime, Vec2{p.x, p.y - params.drop}));
    // Without a callback goneDelay has no effect, and the chain ends with the hide.
    if (!gone) {
        item->runAction(Sequence::create(fall, Hide::create()));
        return;
    }
    if (goneDelay > 0)
        item->runAction(Sequence::create(fall, Hide::create(), DelayTime::create(goneDelay),
                                         CallFunc::create(std::move(gone))));
    else
        item->runAction(Sequence::create(fall, Hide::create(), CallFunc::create(std::move(gone))));
}

} // namespace treatment
