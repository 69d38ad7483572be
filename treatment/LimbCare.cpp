/*
 * Turns the held-tool session's pick, move and release hooks into the steps of a limb treatment.
 * Each move goes first to the wash steps and then to the rule of the held tool, which tests the
 * frame's collider against the layer being worked. Tags on the sprites record what is done, and
 * the session's count records how many nails are finished. Most steps end through the session's
 * endStep, while the strip and the clipper run action chains of their own; either way advance()
 * looks up what comes next. The callbacks keep a pointer to this object, so it must stay in place
 * while they can run.
 */
#include "treatment/LimbCare.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "treatment/NailCare.h"
#include "treatment/Names.h"
#include "treatment/OpacityRules.h"
#include "treatment/Props.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"
#include "treatment/TreatmentFrame.h"

using namespace eng;

namespace treatment {

namespace {

constexpr Vec2 kOffScreen{100000, 100000};
constexpr double kStepEndLock = 1.0;
constexpr double kStripLock = 1.5;
constexpr double kPeelLock = 1.5;
constexpr double kClipLock = 4.0;

constexpr OpacityStepRule kCreamFill{+1, 250};
constexpr OpacityStepRule kCleanFill{+2, 250};

// Slot 0 is kept, so an index in the list is still the nail's number.
std::vector<Sprite*> asList(const LimbCare::NailLayers& layers) {
    return std::vector<Sprite*>(layers.begin(), layers.end());
}

} // namespace

// Has to run before startSession(), which reads the strip and the step particle from props_. The
// caller gets a copy of the pointers.
LimbCare::Props LimbCare::buildProps(const std::string& stripPicture) {
    Layer* content = frame_.content();
    props_.collider = frame_.buildCollider();
    props_.strip = Sprite::create(stripPicture);
    props_.strip->setPosition(kOffScreen);
    props_.strip->setAnchorPoint({0.32f, 0.32f});
    content->addChild(props_.strip);
    props_.stepParticle = addStoppedParticle("ToolCompleteParticle.plist", {320, 550}, content, 30, 1);
    props_.nailParticle = addStoppedParticle("ToolComplatePartical.plist", {320, 550}, content, 30, 1);
    props_.arrow = frame_.buildArrows()[0];
    frame_.buildHintHand();
    glows_.build(content);
    return props_;
}

// The nodes hold pointers to the nail layer arrays, not copies, so the scene must keep those
// arrays alive as long as this object uses them.
void LimbCare::setUp(Values values, Nodes nodes, Hooks hooks) {
    values_ = std::move(values);
    nodes_ = nodes;
    hooks_ = std::move(hooks);
    WashSteps::Values wash = values_.wash;
    wash.soapStopsAtEnd = true;
    wash.showerKeepsHeldZ = true;
    WashSteps::Hooks washHooks;
    washHooks.bubblePulse = hooks_.bubblePulse;
    washHooks.dropTick = hooks_.dropTick;
    washHooks.advance = [this](int tool) { advance(tool); };
    wash_.setUp(wash, nodes_.dirt, std::move(washHooks));
}

void LimbCare::startSession(ToolTable tools) {
    SessionRules rules;
    // The default range, 1 to 0, is empty; without this line no tray tool could be picked.
    rules.lastTool = kToolCount;
    rules.stepParticle = props_.stepParticle;
    rules.stepSparklePoint = values_.cleanseSparkle;
    rules.touched = [this](const Touch*) {
        tapped(frame_.session.touchPoint());
        return false;
    };
    rules.picked = [this](int tool) { picked(tool); };
    rules.moved = [this](int tool) { moved(tool); };
    rules.releasing = [this](int tool) { releasing(tool); };
    // Set before the table is moved into the session. The table must reach at least tool 5 here,
    // since its index operator throws beyond the last entry.
    tools[kWaxStrip].follower = props_.strip;
    tools[kWaxStrip].parkedAt = kOffScreen;
    frame_.session.setUp(std::move(tools), std::move(rules));
}

const LimbCare::NailLayers* LimbCare::layersOf(int tool) const {
    return tool >= 1 && tool <= kToolCount ? nodes_.nailLayers[static_cast<size_t>(tool)] : nullptr;
}

Sprite* LimbCare::nailLayer(int tool, int nail) const {
    const NailLayers* layers = layersOf(tool);
    return layers && nail >= 1 && nail <= kNailCount ? (*layers)[static_cast<size_t>(nail)] : nullptr;
}

// Sets the step before arming, so the scene already knows its new step when the tool or tray page
// comes. For example, {5, 5} sets step 5 and arms the strip, while {5, 0} sets step 5 and calls
// trayPage. The tool must be 0 to 10, as the index is not checked.
void LimbCare::advance(int tool) {
    const Next next = values_.next[static_cast<size_t>(tool)];
    hooks_.setStep(next.step);
    if (next.arm != 0)
        frame_.tray.arm(next.arm);
    else
        hooks_.trayPage();
}

// --- the protocol's hooks ---

void LimbCare::tapped(Vec2 point) {
    // The strip carries the done tag only between the peel hint's callback and the peel, so
    // touches at other times pass it by.
    if (props_.strip->getTag() == kDoneTag && props_.strip->getBoundingBox().containsPoint(point)) peel();
}

void LimbCare::picked(int tool) {
    Sprite* sprite = frame_.tray.tool(tool);
    const Vec2 point = frame_.session.touchPoint();
    if (tool == kWaxStrip) {
        // The icon waits in the tray; the strip (its follower) is at the finger.
        props_.arrow->setVisible(true);
        return;
    }
    sprite->setPosition(point);
    if (tool == kSoap && !values_.soapLoop.empty()) playSound(values_.soapLoop, true);
    if (tool == kShower) playSound("Shower.mp3", true);
    if (const NailLayers* layers = layersOf(tool)) glows_.showOver(asList(*layers));
}

// A true result from the wash steps means the move is used up, and the switch is skipped.
void LimbCare::moved(int tool) {
    if (wash_.moved(tool)) return;
    switch (tool) {
    case kWaxCream:
        waxCreamMove();
        break;
    case kWaxStrip:
        stripMove();
        break;
    case kPolishDirtTool:
    case kGreenDirtTool:
    case kPolishRemover:
        // nailRubMove() dereferences the layers, so a tool that was given none must be stopped
        // here.
        if (layersOf(tool)) nailRubMove(tool);
        break;
    case kClipper:
        clipperMove();
        break;
    case kFinalRub:
        finalRubMove();
        break;
    default:
        break;
    }
}

void LimbCare::releasing(int tool) {
    if (tool == kPolishDirtTool || tool == kGreenDirtTool) glows_.hideAll();
    // Hiding the arrow also disarms laying, since stripMove() needs it visible; the next pick
    // shows it again.
    if (tool == kWaxStrip) props_.arrow->setVisible(false);
}

// --- wax cream, strip, clock and peel ---

void LimbCare::waxCreamMove() {
    Sprite* cream = nodes_.waxCream;
    // Once the cream is tagged done, hit stays false and neither the rubbing sound nor the fill
    // reacts to further moves.
    const bool hit = cream->getTag() != kDoneTag && boxesMeet(frame_.colliderBox(), boxOf(cream));
    if (hit) kSkinCreamRubSound.tryPlay(frame_.collider());
    if (stepOpacity(hit, cream, kCreamFill) == OpacityStep::Finished) waxCreamEnd();
}

void LimbCare::waxCreamEnd() {
    StepEnd end;
    end.endState = [this] {
        nodes_.waxCream->setOpacity(255);
        nodes_.waxCream->setTag(kDoneTag);
    };
    end.sparkleAt = values_.waxSparkle;
    end.anchor = AnchorReset::InReset;
    end.advance = [this] { advance(kWaxCream); };
    frame_.session.endStep(end);
}

void LimbCare::stripMove() {
    if (props_.arrow->isVisible() && boxesMeet(frame_.colliderBox(), boxOf(props_.arrow))) layStrip();
}

// Ends the hold with letGo() instead of a release, because a release would send the strip back and
// park it off screen. The resets needed here, global z and opacity, are therefore made by hand.
// Hiding the arrow keeps a later move from laying the strip twice.
void LimbCare::layStrip() {
    // The icon keeps its held picture until it slides out with the next page.
    Sprite* icon = frame_.tray.tool(kWaxStrip);
    icon->setGlobalZOrder(0);
    icon->setOpacity(kIdleOpacity);
    frame_.session.letGo();
    // The lock of 1.5 s outlasts the strip's motion: 0.2 + 0.3 + 0.3 = 0.8 s until the clock
    // opens.
    frame_.lockInput(kStripLock);
    props_.arrow->setVisible(false);
    Sprite* strip = props_.strip;
    strip->setGlobalZOrder(0);
    strip->runAction(Sequence::create(
        MoveTo::create(0.2, values_.stripRest), ScaleTo::create(0.3, 1.1f),
        Spawn::create(ScaleTo::create(0.3, 1.0f), CallFunc::create([] { playSound("puzzlePut.mp3"); })),
        CallFunc::create([this] { hooks_.openClock(); })));
}

void LimbCare::stripClockEnded() {
    frame_.level().showPanel();
    frame_.level().praiseStep();
    nodes_.waxCream->setOpacity(0);
    // The strip can be peeled only once the hint's callback has set the tag.
    frame_.hintHand.tapHint(values_.peelHint, [this] { props_.strip->setTag(kDoneTag); });
}

void LimbCare::peel() {
    nodes_.hair->setVisible(false);
    frame_.hintHand.stop();
    frame_.hintHand.sprite()->setPosition(kOffScreen);
    playSound("Tap.mp3");
    frame_.lockInput(kPeelLock);
    Sprite* strip = props_.strip;
    // Clearing the tag at once keeps a second touch from starting another peel.
    strip->setTag(0);
    std::vector<std::string> frames;
    for (int k = 2; k <= 9; ++k)
        frames.push_back(numbered(values_.peelFrames.c_str(), k));
    strip->runAction(Sequence::create(
        Spawn::create(Animate::create(frames, 0.05),
                      CallFunc::create([] { playSound("ZipCloseSound.mp3"); })),
        Hide::create(), CallFunc::create([this] { sparkleAt(props_.stepParticle, values_.waxSparkle); }),
        DelayTime::create(0.3), CallFunc::create([this] { advance(kWaxStrip); })));
}

// --- the nails ---

void LimbCare::nailRubMove(int tool) {
    const RubSound& sound = tool == kGreenDirtTool ? kGreenDirtRubSound : kPolishRubSound;
    rubNails(asList(*layersOf(tool)), frame_.colliderBox(), frame_.collider(), glows_, sound,
             [this, tool](int nail) { nailDone(tool, nail); });
}

// Called once a nail is rubbed to its end. The sounds are stopped first, so that the praise that
// may follow is not cut off.
void LimbCare::nailDone(int tool, int nail) {
    stopAllSounds();
    sparkleAt(props_.nailParticle, nailLayer(tool, nail)->getPosition());
    // The polish remover praises every nail; the others once, at the step end.
    if (tool == kPolishRemover) {
        frame_.level().showPanel();
        frame_.level().praiseStep();
    }
    // The count is raised for each nail, and the fifth ends the step. The polish remover passes
    // false because its fifth nail was praised just above.
    if (frame_.session.countDone() == kNailCount) nailStepEnd(tool, tool != kPolishRemover);
}

void LimbCare::nailStepEnd(int tool, bool praise) {
    StepEnd end;
    // nailDone() has already stopped the rubbing sounds; stopping again here would cut the polish
    // remover's last praise.
    end.stopSounds = false;
    end.sparkle = false;
    end.praise = praise;
    end.anchor = AnchorReset::InReset;
    end.advance = [this, tool] { advance(tool); };
    frame_.session.endStep(end);
}

void LimbCare::clipperMove() {
    const NailLayers* tips = layersOf(kClipper);
    if (!tips) return;
    std::optional<Rect> square;
    if (values_.clipSquare) square = boxAround(frame_.session.touchPoint(), *values_.clipSquare);
    // A result of 0 means no tip was found, which works because nail numbers start at 1.
    if (const int nail = firstTipUnder(asList(*tips), frame_.colliderBox(), square)) clip(nail);
}

// Sends the clipper to one nail under an input lock and finishes the clip in callbacks. The first
// nudges the tip, the second drops it and sends the clipper home, and the last decides between
// another nail and the next step. No endStep() is involved, so the texture, global z, hold and
// count are all reset here by hand.
void LimbCare::clip(int nail) {
    Sprite* tip = nailLayer(kClipper, nail);
    glows_.hide(nail);
    tip->setTag(kDoneTag);
    frame_.lockInput(kClipLock);
    ClipFlightParams flight;
    flight.frames = values_.clipFrames;
    Sprite* clipper = frame_.tray.tool(kClipper);
    const Vec2 nudge{0, values_.tipNudge};
    clipFlight(
        clipper, values_.nailPoints[static_cast<size_t>(nail)], flight,
        [tip, nudge] {
            playSound("PlukerSound.mp3");
            tip->setPosition(tip->getPosition() + nudge);
        },
        [this, tip, clipper] {
            stopAllSounds();
            sparkleAt(props_.nailParticle, tip->getPosition());
            frame_.level().showPanel();
            frame_.level().praiseStep();
            dropOff(tip, {"", 300, 0.3}, [this, tip, clipper] {
                tip->setOpacity(0);
                // Counted only after the tip has dropped, so the flight's last callback has to
                // come later than this to read the right number.
                frame_.session.countDone();
                frame_.lockInput(kStepEndLock);
                clipper->runAction(
                    Sequence::create(returnMotion(ReturnMotion::ExponentialIn, frame_.session.heldHome()),
                                     CallFunc::create([this, clipper] {
                                         clipper->setTexture(frame_.session.tools()[kClipper].idle);
                                         clipper->setGlobalZOrder(0);
                                         // The hold ends only after the return motion, once the
                                         // clipper has its idle look again.
                                         frame_.session.letGo();
                                     })));
            });
        },
        [this, clipper] {
            // With the third nail done the count is 3, so the clipper is put at its tray home and
            // armed again; at 5 it goes idle, the count returns to 0 for the next step and
            // advance() runs.
            if (frame_.session.doneCount() == kNailCount) {
                clipper->setOpacity(kIdleOpacity);
                frame_.session.resetDone();
                advance(kClipper);
            } else {
                clipper->setPosition(frame_.tray.home(kClipper));
                frame_.tray.arm(kClipper);
            }
        });
}

// --- the final rub ---

void LimbCare::finalRubMove() {
    Sprite* clean = nodes_.cleanBody;
    // The collider is tested against the target's box, but the opacity that grows is the clean
    // limb's.
    const bool hit =
        clean->getTag() != kDoneTag && boxesMeet(frame_.colliderBox(), boxOf(nodes_.finalRubTarget));
    if (hit) kStarRubSound.tryPlay(frame_.collider());
    if (stepOpacity(hit, clean, kCleanFill) == OpacityStep::Finished) finalRubEnd();
}

// Swaps the limbs at once, before the step-end chain starts. The old body is only made
// transparent, so its position still serves for the sparkle.
void LimbCare::finalRubEnd() {
    nodes_.body->setOpacity(0);
    nodes_.cleanBody->setOpacity(255);
    nodes_.cleanBody->setTag(kDoneTag);
    StepEnd end;
    end.sparkleAt = nodes_.body->getPosition();
    end.anchor = AnchorReset::InReset;
    end.advance = [this] { advance(kFinalRub); };
    frame_.session.endStep(end);
}

} // namespace treatment
