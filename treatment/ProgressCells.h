// The progress cells of a treatment scene: N + 1 pairs of sprites (a foam
// cell and a drop cell on one design point), the foam-present flag, the
// bubble pulse and the drop run, and the end states the step ends force.
//
// Rules:
// - Building: for i = 0..N, foam cell i (foam picture and scale, opacity 0)
//   then drop cell i (drop picture and scale, opacity 0) are added to the
//   content layer; foam cells 1..N go to their points (plus an optional
//   shift), then each drop cell 1..N onto its foam cell. Cell 0 of both
//   arrays is never placed or counted.
// - Foam cell 0's tag is the foam-present flag (tag 10 set, anything else
//   clear). The bubble pulse runs only while it is set.
// - Bubble pulse: draw one cell per block (5b-4..5b for block b) from the
//   shared random engine, all draws first; each drawn cell swells and
//   shrinks; the last block's callback runs the scene's pulse again.
// - Drop run tick: draw i from 1..pickCount (or N); a drop with the done tag
//   that runs no action slides down, hides, jumps back and shows again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "treatment/TreatmentParams.h"

namespace eng {
class Layer;
class Node;
class Sprite;
} // namespace eng

namespace treatment {

class ProgressCells {
  public:
    // The timer key of the drop run on the scene layer.
    static constexpr const char* kDropRunKey = "ShowerDropAnimation";

    // `points` holds the design points of cells 1..N (points[0] is cell 1).
    void build(eng::Layer* content, const CellParams& params, const std::vector<eng::Vec2>& points,
               eng::Vec2 foamShift = {});

    int count() const { return static_cast<int>(foam_.size()) - 1; }
    eng::Sprite* foam(int i) const;
    eng::Sprite* drop(int i) const;
    // Index 0..N.
    const std::vector<eng::Sprite*>& foamCells() const { return foam_; }
    const std::vector<eng::Sprite*>& dropCells() const { return drops_; }

    bool foamPresent() const;
    void setFoamPresent(bool present);

    // One pass of the bubble pulse; `again` is the scene's own pulse
    // operation, called when the last block's pulse ends.
    void bubblePulse(const BubblePulseParams& params, const std::function<void()>& again);
    // One call of the drop run.
    void dropRunTick(const DropRunParams& params);
    // Schedules `tick` (the scene's own drop-run operation) on `owner`.
    void scheduleDropRun(eng::Node* owner, const DropRunParams& params, std::function<void()> tick);
    void unscheduleDropRun(eng::Node* owner);

    // End states forced by step ends (cells 1..N).
    // Soap: every foam cell 255 with the done tag.
    void finishFoam();
    // Rinse: foam cells opacity 0, tag 0, their actions (the pulses) stopped
    // unless `stopPulses` is false; drops 255, done.
    void finishRinse(bool stopPulses = true);
    // Dry: every drop opacity 0, tag 0.
    void finishDry();
    // Every drop's tag 0 (the markers of a paint step are free again).
    void clearDropTags();

    // The end states of the wash steps, in this order.
    // Soap: finishFoam, the foam present, then `pulse` (the scene's bubble
    // pulse).
    void endLather(const std::function<void()>& pulse);
    // Shower: finishRinse (stopping the pulses as `params.bubble` says), the
    // drop run scheduled on `owner` with `tick`, then the foam gone.
    void endRinse(eng::Node* owner, const TreatmentParams& params, std::function<void()> tick);
    // Towel: finishDry, then the drop run unscheduled from `owner`.
    void endDry(eng::Node* owner);

  private:
    std::vector<eng::Sprite*> foam_{nullptr};
    std::vector<eng::Sprite*> drops_{nullptr};
};

} // namespace treatment
