/*
 * Builds paired foam and drop sprites and moves them through the lather, rinse and dry states of a
 * wash. Sprite tags carry the state: the tag on foam cell 0 gates the bubble pulse, and the tag on
 * each drop gates its fall. The pulse keeps itself going through a callback, while the drop run
 * depends on a timer held by the owner node. build must come before the end states, which
 * dereference their cells unchecked.
 */
#include "treatment/ProgressCells.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace treatment {

void ProgressCells::build(Layer* content, const CellParams& params, const std::vector<Vec2>& points,
                          Vec2 foamShift) {
    const int n = params.count;
    foam_.assign(static_cast<size_t>(n) + 1, nullptr);
    drops_.assign(static_cast<size_t>(n) + 1, nullptr);
    for (int i = 0; i <= n; ++i) {
        Sprite* f = Sprite::create(params.foamPicture);
        f->setScale(params.foamScale);
        f->setOpacity(0);
        content->addChild(f);
        foam_[static_cast<size_t>(i)] = f;
        Sprite* d = Sprite::create(params.dropPicture);
        d->setScale(params.dropScale);
        d->setOpacity(0);
        content->addChild(d);
        drops_[static_cast<size_t>(i)] = d;
    }
    // With fewer points than cells, the remaining foam cells keep their default position; surplus
    // points are ignored.
    for (int i = 1; i <= n && static_cast<size_t>(i) <= points.size(); ++i)
        foam_[static_cast<size_t>(i)]->setPosition(points[static_cast<size_t>(i) - 1] + foamShift);
    // Runs after the foam is placed, so the drops inherit foamShift too.
    for (int i = 1; i <= n; ++i)
        drops_[static_cast<size_t>(i)]->setPosition(foam_[static_cast<size_t>(i)]->getPosition());
}

Sprite* ProgressCells::foam(int i) const {
    // Before build the array holds one null, so foam(0) is null and foamPresent() is false.
    if (i < 0 || i >= static_cast<int>(foam_.size())) return nullptr;
    return foam_[static_cast<size_t>(i)];
}

Sprite* ProgressCells::drop(int i) const {
    if (i < 0 || i >= static_cast<int>(drops_.size())) return nullptr;
    return drops_[static_cast<size_t>(i)];
}

bool ProgressCells::foamPresent() const {
    Sprite* flag = foam(0);
    return flag && flag->getTag() == kDoneTag;
}

void ProgressCells::setFoamPresent(bool present) {
    if (Sprite* flag = foam(0)) flag->setTag(present ? kDoneTag : 0);
}

void ProgressCells::bubblePulse(const BubblePulseParams& params, const std::function<void()>& again) {
    if (!foamPresent()) return;
    const int blocks = params.blocks, size = params.blockSize;
    std::vector<int> drawn;
    drawn.reserve(static_cast<size_t>(blocks));
    // With a block size of 5, block 2 draws from 6 to 10, so no cell is drawn twice in a pass.
    for (int b = 1; b <= blocks; ++b)
        drawn.push_back(Random::intInRange(size * b - (size - 1), size * b));
    for (int b = 1; b <= blocks; ++b) {
        Sprite* cell = foam(drawn[static_cast<size_t>(b) - 1]);
        // A last block beyond the built cells would never call `again`, so blocks * blockSize must
        // stay within count().
        if (!cell) continue;
        const bool last = b == blocks;
        cell->runAction(Sequence::create(ScaleTo::create(params.swellTime, params.swellScale),
                                         ScaleTo::create(params.restTime, params.restScale),
                                         CallFunc::create([last, again] {
                                             // All blocks take equally long, so one callback
                                             // starts the next pass. `again` is captured by copy
                                             // because it runs after this call has returned.
                                             if (last && again) again();
                                         })));
    }
}

void ProgressCells::dropRunTick(const DropRunParams& params) {
    const int n = params.pickCount > 0 ? params.pickCount : count();
    if (n < 1) return;
    Sprite* cell = drop(Random::intInRange(1, n));
    // A drop already falling is skipped; otherwise its lowered position would be saved as p and it
    // would never return to its foam cell.
    if (!cell || cell->getTag() != kDoneTag || cell->getNumberOfRunningActions() > 0) return;
    const Vec2 p = cell->getPosition();
    cell->runAction(Sequence::create(MoveTo::create(params.fallTime, Vec2{p.x, p.y - params.fall}),
                                     Hide::create(), MoveTo::create(0, p),
                                     DelayTime::create(params.showAgainAfter), Show::create()));
}

void ProgressCells::scheduleDropRun(Node* owner, const DropRunParams& params, std::function<void()> tick) {
    owner->schedule([tick = std::move(tick)](float) { tick(); }, kDropRunKey, params.interval, kEndlessRounds,
                    params.firstDelay);
}

void ProgressCells::unscheduleDropRun(Node* owner) {
    owner->unschedule(kDropRunKey);
}

void ProgressCells::finishFoam() {
    // Starts at 1 because the tag of cell 0 is the foam-present flag.
    for (int i = 1; i <= count(); ++i) {
        foam(i)->setOpacity(255);
        foam(i)->setTag(kDoneTag);
    }
}

void ProgressCells::finishRinse(bool stopPulses) {
    for (int i = 1; i <= count(); ++i) {
        foam(i)->setTag(0);
        foam(i)->setOpacity(0);
        drop(i)->setOpacity(255);
        drop(i)->setTag(kDoneTag);
        // Stopping the last block's cell also discards its callback, which breaks the pulse chain.
        if (stopPulses) foam(i)->stopAllActions();
    }
}

void ProgressCells::finishDry() {
    for (int i = 1; i <= count(); ++i) {
        drop(i)->setOpacity(0);
        drop(i)->setTag(0);
    }
}

void ProgressCells::clearDropTags() {
    for (int i = 1; i <= count(); ++i)
        drop(i)->setTag(0);
}

void ProgressCells::endLather(const std::function<void()>& pulse) {
    finishFoam();
    // Must precede pulse(), since bubblePulse returns at once while the flag is clear.
    setFoamPresent(true);
    pulse();
}

void ProgressCells::endRinse(Node* owner, const TreatmentParams& params, std::function<void()> tick) {
    finishRinse(params.bubble.stoppedByRinse);
    scheduleDropRun(owner, params.dropRun, std::move(tick));
    // Pulses left running finish their scaling, but bubblePulse then starts no new pass.
    setFoamPresent(false);
}

void ProgressCells::endDry(Node* owner) {
    // A fall under way is not stopped; it plays out unseen at opacity 0 and returns the drop to
    // its place.
    finishDry();
    unscheduleDropRun(owner);
}

} // namespace treatment
