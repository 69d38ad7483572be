/*
 * Builds a row of sprites, slides them in page by page, and starts and tests the one in use.
 * build() must run first, because it stores the parameters and fills the sprite and home arrays
 * that the other methods read. Index 0 of both arrays is a filler, so tools count from 1 and
 * tool() answers null for an unknown index, which the callers treat as nothing to do. Opacity
 * doubles as state: arm() sets the value that isActive() and pick() test.
 */
#include "treatment/ToolTray.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "treatment/Sounds.h"

using namespace eng;

namespace treatment {

void ToolTray::build(Layer* content, const TrayParams& params, const std::vector<TrayToolEntry>& entries) {
    params_ = params;
    sprites_.assign(1, nullptr);
    homes_.assign(1, Vec2{});
    for (const TrayToolEntry& entry : entries) {
        Sprite* sprite = Sprite::create(entry.picture);
        sprite->setScale(1);
        sprite->setOpacity(params.startOpacity);
        content->addChild(sprite);
        sprites_.push_back(sprite);
    }
    for (size_t k = 1; k < sprites_.size(); ++k) {
        const TrayToolEntry& entry = entries[k - 1];
        if (entry.z != 0) sprites_[k]->setLocalZOrder(entry.z);
    }
    // The recorded home differs from entry.home when the entry has its own offset. With home (100,
    // 50), tray offset (0, -200) and own offset (0, -300), the sprite stands at (100, -250) and
    // its home is recorded as (100, -50).
    for (size_t k = 1; k < sprites_.size(); ++k) {
        const TrayToolEntry& entry = entries[k - 1];
        sprites_[k]->setPosition(entry.home + entry.builtOffset.value_or(params.offset));
    }
    for (size_t k = 1; k < sprites_.size(); ++k)
        homes_.push_back(sprites_[k]->getPosition() - params.offset);
}

Sprite* ToolTray::tool(int k) const {
    if (k < 1 || k >= static_cast<int>(sprites_.size())) return nullptr;
    return sprites_[static_cast<size_t>(k)];
}

Vec2 ToolTray::home(int k) const {
    if (k < 1 || k >= static_cast<int>(homes_.size())) return {};
    return homes_[static_cast<size_t>(k)];
}

void ToolTray::slide(Sprite* sprite, std::function<void()> atStart, std::function<void()> atEnd,
                     double endDelay) {
    // The target is fixed from the sprite's position at the call, so a slide begun while another
    // is still moving the sprite ends short of two full slides.
    MoveTo* move = MoveTo::create(params_.slideTime, sprite->getPosition() + params_.slide);
    if (!atStart && !atEnd) {
        sprite->runAction(move);
        return;
    }
    FiniteTimeAction* slideIn = Spawn::create(CallFunc::create(std::move(atStart)), move);
    CallFunc* end = CallFunc::create(std::move(atEnd));
    if (endDelay > 0)
        sprite->runAction(Sequence::create(slideIn, DelayTime::create(endDelay), end));
    else
        sprite->runAction(Sequence::create(slideIn, end));
}

void ToolTray::pageChange(const std::vector<int>& tools, const std::vector<int>& decorations,
                          std::function<void()> arrived, double arriveDelay) {
    const size_t count = tools.size();
    for (size_t j = 0; j < count; ++j) {
        Sprite* sprite = tool(tools[j]);
        if (!sprite) continue;
        // First and last go by place in the list, not by which sprites were found. Both end
        // entries must therefore name existing tools, as a skipped entry takes its sound or its
        // arrived call with it. An empty list runs neither.
        const bool first = j == 0, last = j + 1 == count;
        std::string sound = params_.entrySound;
        slide(
            sprite,
            [first, sound] {
                if (first) playSound(sound);
            },
            [last, arrived] {
                if (last && arrived) arrived();
            },
            arriveDelay);
    }
    for (int k : decorations)
        if (Sprite* sprite = tool(k)) slide(sprite, nullptr, nullptr);
}

void ToolTray::pageChangeUpTo(int lastTool, const std::vector<int>& decorations,
                              std::function<void()> arrived, double arriveDelay) {
    std::vector<int> tools;
    for (int k = 1; k <= lastTool; ++k)
        tools.push_back(k);
    pageChange(tools, decorations, std::move(arrived), arriveDelay);
}

void ToolTray::arm(int k) {
    Sprite* sprite = tool(k);
    if (!sprite) return;
    sprite->setOpacity(kActiveOpacity);
    hop(k);
}

void ToolTray::hop(int k) {
    if (Sprite* sprite = tool(k)) hopTo(k, sprite->getPosition());
}

void ToolTray::hopTo(int k, Vec2 target) {
    Sprite* sprite = tool(k);
    if (!sprite) return;
    const HopParams& h = params_.hop;
    // JumpTo ends at an absolute point, so the first round travels to the target and later rounds
    // hop on the spot.
    sprite->runAction(Repeat::create(JumpTo::create(h.time, target, h.height, h.jumps), h.rounds));
}

bool ToolTray::isActive(int k) const {
    Sprite* sprite = tool(k);
    return sprite && sprite->getOpacity() == kActiveOpacity;
}

// Where boxes overlap, the lowest index wins. The point must be in the space of the sprites'
// parent, as the bounding boxes are.
int ToolTray::pick(Vec2 point, int first, int last) const {
    for (int k = first; k <= last; ++k) {
        Sprite* sprite = tool(k);
        if (sprite && sprite->getOpacity() == kActiveOpacity && sprite->getBoundingBox().containsPoint(point))
            return k;
    }
    return 0;
}

} // namespace treatment
