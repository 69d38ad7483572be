/*
 * Starts one pour as separate action chains on the bottle, the drop and the poured layer, which
 * run side by side and are kept in step only by the durations below. The drop's chain triggers the
 * squeezes; the bottle's chain ends by letting the session go and bringing in the hand. pourBottle
 * returns at once, so the callbacks copy what they need, except the session, which has to outlive
 * the chains.
 */
#include "treatment/BottlePour.h"

#include "engine/action/Actions.h"
#include "engine/scene/Sprite.h"
#include "treatment/HeldTool.h"
#include "treatment/Sounds.h"
#include "treatment/TreatmentParams.h"

using namespace eng;

namespace treatment {

namespace {
constexpr double kToSqueeze = 0.3;
// The bottle leaves the squeeze point at 0.3 + 1.8 = 2.1 s, just as the third drop ends; a change
// to the hold, the drop step or the drop count alone breaks that match.
constexpr double kHold = 1.8;
constexpr double kBackHome = 0.3;
constexpr double kFirstDrop = 0.3;
constexpr double kDropStep = 0.3;
constexpr int kDrops = 3;
constexpr double kPouredIn = 1.6;
constexpr double kHandIn = 0.5;
} // namespace

void pourBottle(HeldToolSession& session, const BottlePour& pour) {
    Sprite* bottle = pour.bottle;
    bottle->runAction(Sequence::create(
        MoveTo::create(kToSqueeze, pour.squeezeAt), DelayTime::create(kHold),
        MoveTo::create(kBackHome, session.heldHome()), CallFunc::create([&session, pour] {
            pour.bottle->setTexture(pour.idlePicture);
            pour.bottle->setGlobalZOrder(0);
            pour.bottle->setOpacity(kIdleOpacity);
            session.letGo();
            pour.hand->setOpacity(kActiveOpacity);
            pour.hand->runAction(Spawn::create(MoveTo::create(kHandIn, pour.handRest),
                                               CallFunc::create([] { playSound("Panel Entry.mp3"); })));
        })));

    auto squeeze = [bottle, squeezed = pour.squeezedPicture, held = pour.heldPicture,
                    bySequence = pour.squeezedBySequence] {
        return CallFunc::create([bottle, squeezed, held, bySequence] {
            // A squeeze lasts 0.3 s and a drop's cycle 0.6 s, so with squeezes at 0.3, 0.9 and 1.5
            // s the held picture is back before each next one.
            FiniteTimeAction* back = Sequence::create(
                DelayTime::create(kDropStep), CallFunc::create([bottle, held] { bottle->setTexture(held); }));
            if (bySequence) {
                bottle->runAction(Sequence::create(
                    CallFunc::create([bottle, squeezed] { bottle->setTexture(squeezed); }), back));
            } else {
                bottle->setTexture(squeezed);
                bottle->runAction(back);
            }
            playSound("drop1.mp3");
        });
    };
    const Vec2 rest = pour.drop->getPosition();
    // Place returns the drop while it is fully faded out; without it the next fall would start
    // lower by the fall's height.
    auto fall = [&pour, rest] {
        return Sequence::create(FadeTo::create(kDropStep, 255),
                                Spawn::create(MoveTo::create(kDropStep, {rest.x, rest.y - pour.fall}),
                                              FadeTo::create(kDropStep, 0)),
                                Place::create(rest));
    };
    FiniteTimeAction* drops =
        pour.squeezeEveryDrop
            ? static_cast<FiniteTimeAction*>(Repeat::create(Sequence::create(squeeze(), fall()), kDrops))
            : Sequence::create(squeeze(), Repeat::create(fall(), kDrops));
    pour.drop->runAction(
        Sequence::create(DelayTime::create(kFirstDrop), drops, CallFunc::create([landed = pour.landed] {
                             if (landed) landed();
                         })));
    pour.poured->runAction(Sequence::create(DelayTime::create(kFirstDrop), FadeTo::create(kPouredIn, 255)));
}

} // namespace treatment
