/*
 * Applies the effect of a held tool to the sprites under its collider, and places tool and
 * collider at the finger. The walking rules keep their progress in each sprite's opacity and tag,
 * with no state of their own. The done tag passes work along: soapRule sets it on foam, showerRule
 * takes only such foam and moves the tag to the matching drop, and towelRule takes only such drops
 * and resets them to tag 0. Callbacks run inside the walk, so they must not resize the arrays
 * being walked.
 */
#include "treatment/TouchRules.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/action/Actions.h"
#include "engine/event/Event.h"
#include "engine/scene/Sprite.h"
#include "treatment/Sounds.h"
#include "treatment/TreatmentParams.h"

using namespace eng;

namespace treatment {

namespace {
// A hit at 21 or above still takes a step, and the next hit below it finishes the cell. From 255
// in steps of 5, 47 hits lead to 20 and the 48th finishes.
constexpr int kWetFloor = 21;

bool isDone(const Node* node) {
    return node->getTag() == kDoneTag;
}
} // namespace

Rect boxOf(const Node* node) {
    return node ? node->getBoundingBox() : Rect{};
}

Rect boxAround(Vec2 point, Size size) {
    return Rect{point.x - size.width / 2, point.y - size.height / 2, size.width, size.height};
}

Rect boxFrom(Vec2 corner, Size size) {
    return Rect{corner, size};
}

bool boxesMeet(const Rect& a, const Rect& b) {
    return a.intersectsRect(b);
}

int addOpacity(Node* node, int delta) {
    // The sum is made in int before clamping, so 253 + 5 gives 258 and is stored as 255 instead of
    // wrapping.
    node->setOpacity(std::clamp(node->getOpacity() + delta, 0, 255));
    return node->getOpacity();
}

int lowerOpacity(Node* node, double amount) {
    // Truncation comes before the clamp: 200 - 3.5 = 196.5 is stored as 196, while 2 - 3.5 = -1.5
    // becomes -1 and then 0.
    const double lowered = std::trunc(static_cast<double>(node->getOpacity()) - amount);
    node->setOpacity(static_cast<int>(std::clamp(lowered, 0.0, 255.0)));
    return node->getOpacity();
}

void soapRule(const std::vector<Sprite*>& cells, const Rect& collider, int step, int limit,
              const CellCallback& finished, const CellCallback& hitOpen) {
    for (size_t i = 1; i < cells.size(); ++i) {
        Sprite* cell = cells[i];
        if (!cell || isDone(cell) || !boxesMeet(cell->getBoundingBox(), collider)) continue;
        if (hitOpen) hitOpen(static_cast<int>(i));
        if (isDone(cell)) continue; // the hook may have ended the step
        // The limit must be below 255, or the clamped opacity never passes it and the cell never
        // finishes. With step 5 and limit 250, a cell at 250 goes to 255 on this hit and is
        // finished only by the next one.
        if (cell->getOpacity() <= limit) {
            addOpacity(cell, step);
        } else {
            cell->setOpacity(255);
            // The end state is written before the callback runs, so a step end started from there
            // already sees this cell as done.
            cell->setTag(kDoneTag);
            if (finished) finished(static_cast<int>(i));
        }
    }
}

void showerRule(const std::vector<Sprite*>& foam, const std::vector<Sprite*>& drops, const Rect& collider,
                int foamStep, int dropStep, const CellCallback& finished) {
    // Foam and drops are paired by index, and each foam cell needs a drop sprite at its own index.
    // Extra entries in the longer array are left alone.
    const size_t n = std::min(foam.size(), drops.size());
    for (size_t i = 1; i < n; ++i) {
        Sprite* cell = foam[i];
        if (!cell || !isDone(cell) || !boxesMeet(cell->getBoundingBox(), collider)) continue;
        if (cell->getOpacity() >= kWetFloor) {
            addOpacity(cell, -foamStep);
            addOpacity(drops[i], dropStep);
        } else {
            cell->setOpacity(0);
            cell->setTag(0);
            // The jump to 255 closes the gap the steps leave. With both steps at 5, foam falling
            // from 255 to 20 raises its drop from 0 to only 235.
            drops[i]->setOpacity(255);
            drops[i]->setTag(kDoneTag);
            if (finished) finished(static_cast<int>(i));
        }
    }
}

void towelRule(const std::vector<Sprite*>& drops, const Rect& collider, int step,
               const CellCallback& finished) {
    for (size_t i = 1; i < drops.size(); ++i) {
        Sprite* drop = drops[i];
        if (!drop || !isDone(drop) || !boxesMeet(drop->getBoundingBox(), collider)) continue;
        if (drop->getOpacity() >= kWetFloor) {
            addOpacity(drop, -step);
        } else {
            drop->setOpacity(0);
            // Tag 0 keeps the dried drop out of later towel walks.
            drop->setTag(0);
            if (finished) finished(static_cast<int>(i));
        }
    }
}

void markerRule(const std::vector<Sprite*>& drops, const Rect& collider, const CellCallback& finished) {
    for (size_t i = 1; i < drops.size(); ++i) {
        Sprite* drop = drops[i];
        if (!drop || isDone(drop) || !boxesMeet(drop->getBoundingBox(), collider)) continue;
        drop->setOpacity(0);
        drop->setTag(kDoneTag);
        if (finished) finished(static_cast<int>(i));
    }
}

void maskRinseRule(const std::vector<Sprite*>& drops, const Rect& collider, int dropStep, double fade,
                   const std::vector<Node*>& fading, const CellCallback& finished) {
    for (size_t i = 1; i < drops.size(); ++i) {
        Sprite* drop = drops[i];
        // The test is for tag 0, not for a missing done tag, so a drop with some other tag is
        // passed over too.
        if (!drop || drop->getTag() != 0 || !boxesMeet(drop->getBoundingBox(), collider)) continue;
        if (drop->getOpacity() >= kWetFloor) {
            addOpacity(drop, dropStep);
        } else {
            drop->setOpacity(255);
            drop->setTag(kDoneTag);
            // The fade is applied once per finished drop, and each time it is truncated anew: with
            // 3.5, a node at 255 goes to 251, then 247.
            for (Node* node : fading)
                if (node) lowerOpacity(node, fade);
            if (finished) finished(static_cast<int>(i));
        }
    }
}

FadeResult fadeRule(Node* target, const Rect& box, const Rect& collider, int step, int floor) {
    if (!target || isDone(target) || !boxesMeet(box, collider)) return FadeResult::Missed;
    if (target->getOpacity() >= floor) {
        addOpacity(target, -step);
        return FadeResult::Faded;
    }
    // The target is left untouched here, so the caller must set the done tag or each further hit
    // reports Finished again.
    return FadeResult::Finished;
}

void showerWash(Node* dirt, const std::vector<Sprite*>& foam, const std::vector<Sprite*>& drops,
                const Rect& collider, const CellCallback& rinsed) {
    // May run several times in one wash, since it writes the same end state each time.
    auto clear = [dirt] {
        if (!dirt) return;
        dirt->setOpacity(0);
        dirt->setTag(kDoneTag);
    };
    if (fadeRule(dirt, boxOf(dirt), collider, 5, 21) == FadeResult::Finished) clear();
    showerRule(foam, drops, collider, 5, 5, [&clear, &rinsed](int index) {
        // The dirt goes before the caller is told, so a step end run from rinsed finds it already
        // cleared.
        clear();
        if (rinsed) rinsed(index);
    });
}

bool RubSound::tryPlay(Sprite* collider) const {
    // The collider's opacity is the timer: it differs from 255 from the moment a sound starts
    // until FadeTo has brought it back. Hence waitOpacity must not be 255, and other code that
    // sets this opacity disturbs the throttle. A delay of 1.02 and a fade of 0.1 give 1.12 seconds
    // between sounds.
    if (!collider || collider->getOpacity() != 255) return false;
    playSound(sound);
    collider->setOpacity(waitOpacity);
    collider->runAction(Sequence::create(DelayTime::create(delay), FadeTo::create(fade, 255)));
    return true;
}

Vec2 hold(Vec2 touch, Sprite* tool, Sprite* collider, const HoldParams& params) {
    if (params.yClamp && touch.y > *params.yClamp) touch.y = *params.yClamp;
    if (tool) tool->setPosition(touch + params.heldOffset);
    if (collider) {
        collider->setScale(params.colliderScale);
        // Must follow setScale, which sets both axes and would overwrite the separate x scale.
        if (params.colliderScaleX) collider->setScaleX(*params.colliderScaleX);
        collider->setPosition(touch + params.colliderOffset);
    }
    return touch;
}

void holdInBand(Vec2 touch, Sprite* tool, Sprite* collider, const YBand& band, float colliderScale) {
    Vec2 at = touch;
    // The tool's x is read before the tool is moved, so it is the last x held inside the band.
    // With a band of 200 to 600 and the tool at x 150, a touch at (320, 700) puts both at (150,
    // 600). Without a tool the band is not applied and the collider goes to the touch.
    if (tool && touch.y < band.low) at = {tool->getPositionX(), band.low};
    if (tool && touch.y > band.high) at = {tool->getPositionX(), band.high};
    if (tool) tool->setPosition(at);
    if (collider) {
        collider->setPosition(at);
        collider->setScale(colliderScale);
    }
}

HoldParams holdWithin(std::optional<float> yClamp, float colliderScale, Vec2 colliderOffset) {
    HoldParams params;
    params.yClamp = yClamp;
    params.colliderScale = colliderScale;
    params.colliderOffset = colliderOffset;
    return params;
}

void touchesOffFor(Node* owner, EventListener* listener, float delay, std::function<void(float)> on) {
    if (listener) listener->setEnabled(false);
    // Dropping the pending callback makes a second lock restart the wait. With a delay of 1
    // second, locks at 0 and 0.6 reopen at 1.6, where the old callback would have reopened at 1.
    owner->unschedule("setTouche");
    owner->scheduleOnce(std::move(on), delay, "setTouche");
}

void setTouchesOn(EventListener* listener, float value) {
    if (listener) listener->setEnabled(value != 0);
}

} // namespace treatment
