/*
 * Works one sprite per nail, held in vectors whose slot 0 is skipped, so a loop index is also the
 * nail number. A rub lowers the layers under the collider move by move and finally sets the done
 * tag, which keeps a layer out of later rubs and tip searches. The glows are built once, then
 * looked up by nail and moved, shown or hidden. The cutter's flight is one action sequence on the
 * tool, and its callbacks run from there.
 */
#include "treatment/NailCare.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "treatment/TouchRules.h"
#include "treatment/TreatmentParams.h"

using namespace eng;

namespace treatment {

void GlowHints::build(Layer* content, const GlowHintParams& params) {
    hints_.assign(1, nullptr);
    for (int i = 1; i <= params.count; ++i) {
        Sprite* glow = Sprite::create(params.picture);
        glow->setPosition(100000, 100000);
        glow->setScale(1);
        glow->setVisible(false);
        content->addChild(glow, params.z);
        // The endless blink keeps rewriting the opacity, so hiding has to go through setVisible();
        // an opacity set elsewhere would be lost to the next fade.
        glow->runAction(Repeat::create(
            Sequence::create(FadeTo::create(params.fadeOut, 0), FadeTo::create(params.fadeIn, 255)),
            kEndlessRounds));
        hints_.push_back(glow);
    }
}

Sprite* GlowHints::hint(int i) const {
    if (i < 1 || i >= static_cast<int>(hints_.size())) return nullptr;
    return hints_[static_cast<size_t>(i)];
}

void GlowHints::showOver(const std::vector<Sprite*>& layers, Vec2 offset) {
    // The shorter of the two lists sets the range: five glows and a layers vector of size 4 give
    // nails 1 to 3. Staying within count() is also what lets hint(i) be used without a null check.
    for (int i = 1; i <= count() && i < static_cast<int>(layers.size()); ++i) {
        Sprite* layer = layers[static_cast<size_t>(i)];
        // The glow of a skipped nail is left as it was, not hidden, so one shown earlier stays
        // until hide() or hideAll().
        if (!layer || layer->getOpacity() == 0) continue;
        hint(i)->setPosition(layer->getPosition() + offset);
        hint(i)->setVisible(true);
    }
}

void GlowHints::hide(int i) {
    if (Sprite* glow = hint(i)) glow->setVisible(false);
}

void GlowHints::hideAll() {
    for (int i = 1; i <= count(); ++i)
        hide(i);
}

void rubLayers(const std::vector<Sprite*>& layers, const Rect& collider, const OpacityStepRule& rule,
               const std::function<void(int)>& hit, const std::function<void(int)>& cleared) {
    for (size_t i = 1; i < layers.size(); ++i) {
        Sprite* layer = layers[i];
        // A cleared layer still has a box that can meet the collider; only the tag stops `cleared`
        // from running for it again.
        if (!layer || layer->getTag() == kDoneTag || !boxesMeet(collider, layer->getBoundingBox())) continue;
        if (hit) hit(static_cast<int>(i));
        // With {-2, 20} a layer at 21 steps to 19, and the next hit finds 19 below 20 and drops it
        // straight to 0.
        if (stepOpacity(true, layer, rule) != OpacityStep::Finished) continue;
        layer->setOpacity(0);
        layer->setTag(kDoneTag);
        if (cleared) cleared(static_cast<int>(i));
    }
}

void rubNails(const std::vector<Sprite*>& layers, const Rect& colliderBox, Sprite* collider, GlowHints& glows,
              const RubSound& sound, const std::function<void(int)>& cleared) {
    // The captured references need to last only for this call, since rubLayers() runs `hit` before
    // it returns.
    rubLayers(
        layers, colliderBox, kNailRub,
        [collider, &glows, &sound](int nail) {
            glows.hide(nail);
            sound.tryPlay(collider);
        },
        cleared);
}

int firstTipUnder(const std::vector<Sprite*>& layers, const Rect& colliderBox, std::optional<Rect> square) {
    for (size_t i = 1; i < layers.size(); ++i) {
        Sprite* tip = layers[i];
        if (!tip || tip->getTag() == kDoneTag) continue;
        const Rect box = tip->getBoundingBox();
        // Nail order outranks the kind of match: nail 2 met only by the square wins over nail 3
        // met by the collider.
        if (boxesMeet(colliderBox, box) || (square && boxesMeet(*square, box))) return static_cast<int>(i);
    }
    return 0;
}

void clipFlight(Sprite* tool, Vec2 point, const ClipFlightParams& params,
                const std::function<void()>& eachClip, std::function<void()> clipped,
                std::function<void()> after) {
    // Without a tool no callback runs, `after` included.
    if (!tool) return;
    FiniteTimeAction* clip =
        Spawn::create(Animate::create(params.frames, params.frameTime), CallFunc::create(eachClip));
    // `eachClip` runs once per round and `clipped` once after the last, so three clips give three
    // calls and then one.
    tool->runAction(Sequence::create(
        MoveTo::create(params.flyTime, point), Repeat::create(clip, static_cast<unsigned>(params.clips)),
        CallFunc::create(std::move(clipped)), DelayTime::create(params.afterDelay),
        CallFunc::create(std::move(after))));
}

} // namespace treatment
