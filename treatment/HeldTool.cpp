/*
 * Moves one tool at a time between its home and the finger, with toolId_ as the state that decides
 * what a touch does. began() sets it through pick(), and a scene may set it through holdLoose();
 * moved() and ended() act on it, and the return callbacks of release(), releaseLoose() and
 * endStep() clear it. heldHome_ is written when a hold begins and tells those returns where to go.
 * setUp() has to come before the first touch, because until then the table has no tools and the
 * pick range is empty.
 */
#include "treatment/HeldTool.h"

#include <algorithm>
#include <utility>

#include "engine/action/Actions.h"
#include "engine/scene/Sprite.h"
#include "treatment/Sounds.h"
#include "treatment/TreatmentFrame.h"
#include "treatment/TreatmentParams.h"

using namespace eng;

namespace treatment {

namespace {
constexpr Vec2 kCentre{0.5f, 0.5f};
} // namespace

void HeldToolSession::setUp(ToolTable tools, SessionRules rules) {
    tools_ = std::move(tools);
    rules_ = std::move(rules);
    // A lastTool of 0 stands for the whole table: with 8 tools the range becomes 1..8. The count
    // is read from tools_ because the parameter has already been moved from.
    if (rules_.lastTool == 0) rules_.lastTool = tools_.count();
}

Sprite* HeldToolSession::sprite(int tool) const {
    // The range test comes first because ToolTable indexes with at(), which throws outside the
    // table. A number beyond it, such as a loose id, goes on to the tray's lookup.
    if (tool >= 0 && tool <= tools_.count() && tools_[tool].sprite) return tools_[tool].sprite;
    return frame_.tray.tool(tool);
}

Sprite* HeldToolSession::held(int tool) const {
    if (tool >= 0 && tool <= tools_.count() && tools_[tool].follower) return tools_[tool].follower;
    return sprite(tool);
}

// Unlike sprite() and held(), this indexes the table unchecked, so a number outside it throws.
void HeldToolSession::park(int tool) const {
    const ToolEntry& entry = tools_[tool];
    if (!entry.follower) return;
    entry.follower->setPosition(entry.parkedAt);
    entry.follower->setGlobalZOrder(0);
}

bool HeldToolSession::isTool(int tool) const {
    if (tool >= rules_.firstTool && tool <= rules_.lastTool) return true;
    // First picks may lie outside the range: with a range of 1..6 and a first pick of 9, tool 9
    // still moves and releases like the others.
    return tool != 0 &&
           std::find(rules_.firstPicks.begin(), rules_.firstPicks.end(), tool) != rules_.firstPicks.end();
}

bool HeldToolSession::pickable(int tool) const {
    if (tool >= 0 && tool <= tools_.count() && tools_[tool].picks) return tools_[tool].picks(touchPoint_);
    const Sprite* s = sprite(tool);
    // A finished step leaves its tool at kIdleOpacity, which fails this test, so the tool cannot
    // be picked until it is active again.
    return s && s->getOpacity() == kActiveOpacity && s->getBoundingBox().containsPoint(touchPoint_);
}

// --- the handlers ---

bool HeldToolSession::began(const Touch* touch) {
    // A refused touch is still claimed, but touchPoint_ keeps its earlier value.
    const std::optional<Vec2> point = frame_.level().admit(touch);
    if (!point) return true;
    touchPoint_ = *point;
    if (!rules_.pickWhileHeld && toolId_ != 0) return true;
    if (rules_.touched && rules_.touched(touch)) return true;
    for (int first : rules_.firstPicks)
        if (pickable(first)) {
            pick(first);
            return true;
        }
    // Reached only when no first pick matched. 0 means that no tool was picked, and afterPick runs
    // either way.
    const int tool = frame_.tray.pick(touchPoint_, rules_.firstTool, rules_.lastTool);
    if (tool != 0) pick(tool);
    if (rules_.afterPick) rules_.afterPick();
    return true;
}

void HeldToolSession::moved(const Touch* touch) {
    const std::optional<Vec2> point = frame_.level().admit(touch);
    if (!point) return;
    touchPoint_ = *point;
    // Loose things are asked about first, since isTool() is meant for table tools and would
    // normally turn their id away.
    if (holdsLoose()) {
        touchPoint_ = frame_.hold(touchPoint_, loose_.sprite, loose_.hold);
        if (rules_.moved) rules_.moved(toolId_);
        return;
    }
    if (!isTool(toolId_)) return;
    const int tool = toolId_;
    const ToolEntry& entry = tools_[tool];
    if (entry.band)
        holdInBand(touchPoint_, held(tool), frame_.collider(), *entry.band, entry.hold.colliderScale);
    else
        touchPoint_ = frame_.hold(touchPoint_, held(tool), entry.hold);
    if (rules_.moved) rules_.moved(tool);
}

void HeldToolSession::ended(const Touch* touch) {
    const std::optional<Vec2> point = frame_.level().admit(touch);
    if (!point) return;
    touchPoint_ = *point;
    if (holdsLoose())
        releaseLoose();
    else if (isTool(toolId_))
        release(toolId_);
}

void HeldToolSession::began(const std::vector<Touch*>& touches) {
    if (!touches.empty()) began(touches.back());
}
void HeldToolSession::moved(const std::vector<Touch*>& touches) {
    if (!touches.empty()) moved(touches.back());
}
void HeldToolSession::ended(const std::vector<Touch*>& touches) {
    if (!touches.empty()) ended(touches.back());
}

// --- pick and release ---

void HeldToolSession::pick(int tool) {
    Sprite* s = sprite(tool);
    frame_.hintHand.stop();
    frame_.level().hidePanel();
    // Leaving here keeps toolId_ and heldHome_ as they were, so no new hold begins.
    if (rules_.tapOff && rules_.tapOff(tool)) return;
    playSound(rules_.tapSound);
    s->stopAllActions();
    s->setGlobalZOrder(rules_.heldZ);
    const ToolEntry& entry = tools_[tool];
    // The home is settled before the sprite goes to the finger; a sprite of the scene's own is
    // asked where it stands, and that place would be lost afterwards. homeAtTouch wins over home.
    if (entry.homeAtTouch)
        heldHome_ = touchPoint_;
    else if (entry.home)
        heldHome_ = *entry.home;
    else
        heldHome_ = entry.sprite ? s->getPosition() : frame_.tray.home(tool);
    if (entry.follower) {
        // A tray tool waits at its tool home; a tool of the scene's own stays
        // where it is.
        if (!entry.sprite) s->setPosition(frame_.tray.home(tool));
        entry.follower->stopAllActions();
        entry.follower->setGlobalZOrder(rules_.heldZ);
    }
    if (entry.follower || entry.sprite) held(tool)->setPosition(touchPoint_);
    // toolId_ is set only at the end of pick(), so a letGo() called from this hook would be
    // overwritten.
    if (rules_.picked) rules_.picked(tool);

    if (entry.held.size() == 1) {
        s->setTexture(entry.held.front());
    } else if (entry.held.size() > 1) {
        s->runAction(RepeatForever::create(Animate::create(entry.held, entry.heldFrameTime)));
    }
    if (entry.heldAnchor) s->setAnchorPoint(*entry.heldAnchor);
    if (entry.paints) {
        if (!snapshotTaken_) {
            snapshotTaken_ = true;
            if (rules_.snapshot) rules_.snapshot();
        }
        frame_.snapshot.startStroke(touchPoint_);
    }
    toolId_ = tool;
}

void HeldToolSession::release(int tool) {
    if (rules_.releasing) rules_.releasing(tool);
    frame_.level().showPanel();
    if (tools_[tool].releaseStopsSounds) stopAllSounds();
    frame_.lockInput(tools_[tool].releaseLock.value_or(rules_.releaseLock));
    Sprite* s = sprite(tool);
    // Both stops have to precede returnAtRelease(), or they would cut off the return it starts.
    // They reach different sprites only when the tool has a follower.
    s->stopAllActions();
    held(tool)->stopAllActions();
    returnAtRelease(held(tool), tools_[tool].release, heldHome_, [this, tool] {
        Sprite* back = sprite(tool);
        const ToolEntry& entry = tools_[tool];
        if (entry.heldAnchor) back->setAnchorPoint(kCentre);
        if (!entry.idle.empty()) back->setTexture(entry.idle);
        back->setGlobalZOrder(0);
        park(tool);
        frame_.tray.hop(tool);
        toolId_ = 0;
        if (rules_.released) rules_.released(tool);
    });
}

void HeldToolSession::holdLoose(int id, LooseHold loose) {
    loose_ = std::move(loose);
    // looseId_ is not cleared after a release, and holdsLoose() only compares ids. An id equal to
    // a tool number would make later picks of that tool count as loose.
    looseId_ = id;
    Sprite* s = loose_.sprite;
    frame_.level().hidePanel();
    playSound(loose_.tapSound);
    s->stopAllActions();
    heldHome_ = s->getPosition();
    s->setGlobalZOrder(rules_.heldZ);
    s->setPosition(touchPoint_);
    toolId_ = id;
}

void HeldToolSession::releaseLoose() {
    if (rules_.releasing) rules_.releasing(toolId_);
    frame_.level().showPanel();
    stopAllSounds();
    frame_.lockInput(rules_.releaseLock);
    loose_.sprite->stopAllActions();
    // The reset hook still finds the id in toolId(); a new hold begun inside it would be dropped
    // by the line after it.
    returnAtRelease(loose_.sprite, loose_.release, heldHome_, [this] {
        if (loose_.reset) loose_.reset();
        toolId_ = 0;
    });
}

// --- the step end ---

void HeldToolSession::endStep(const StepEnd& end) {
    // Copied first, because endState or letGo may clear toolId_ while the rest of the chain still
    // needs the number.
    const int tool = toolId_;
    frame_.lockInput(end.lock);
    if (end.endState) end.endState();
    if (end.newSnapshot) snapshotTaken_ = false;
    if (end.stopSounds) stopAllSounds();
    if (end.sparkle)
        sparkleAt(end.particle ? end.particle : rules_.stepParticle,
                  end.sparkleAt.value_or(rules_.stepSparklePoint), rules_.sparkleSound);
    if (end.praise) {
        frame_.level().showPanel();
        frame_.level().praiseStep();
    }
    // Cleared after endState, which can therefore still read the final count.
    doneCount_ = 0;
    if (end.letGo) toolId_ = 0;

    Sprite* s = sprite(tool);
    // Without a sprite the chain stops here, so neither the reset nor end.advance runs.
    if (!s) return;
    if (end.anchor == AnchorReset::BeforeReturn) s->setAnchorPoint(kCentre);
    const bool anchorInReset = end.anchor == AnchorReset::InReset;
    const bool keepZ = end.keepHeldZ;
    // The callback runs after endStep() may have returned, when the caller's StepEnd can be gone,
    // so it captures copies instead of a reference to end.
    returnAtStepEnd(
        held(tool), end.motion, end.home.value_or(heldHome_),
        [this, tool, anchorInReset, keepZ, reset = end.reset] {
            Sprite* used = sprite(tool);
            if (anchorInReset) used->setAnchorPoint(kCentre);
            if (!tools_[tool].idle.empty()) used->setTexture(tools_[tool].idle);
            if (!keepZ) used->setGlobalZOrder(0);
            used->setOpacity(kIdleOpacity);
            park(tool);
            toolId_ = 0;
            if (reset) reset();
        },
        end.advance ? end.advance : [] {}, end.advanceDelay);
}

} // namespace treatment
