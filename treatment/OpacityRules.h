// Rules that carry a step's progress in the opacity of one sprite: each
// qualifying move raises or lowers it by a fixed step, and the move that
// finds it past the step's threshold ends the step instead of stepping it.
// Companion sprites (a dirt layer that fades with the foam, drops that sink
// while the lather rises) take their own step in the same moves.
//
// The caller decides what qualifies (its hit test and its state, such as the
// foam state or a done tag) and hands the answer in; the rule only counts.
//
//   lather: {+2, 250}  from 0: 126 raising moves, the 127th ends the step
//   rinse:  {-2, 20}   from 255: 118 lowering moves, the 119th ends it
//   style:  {+1, 249}  from 0: 250 raising moves, the 251st ends it
//
// Opacities are 8-bit: every step is applied to the current value and stored
// back clamped to 0..255.
#pragma once

#include <initializer_list>

namespace eng {
class Node;
} // namespace eng

namespace treatment {

struct OpacityStepRule {
    // Added per qualifying move: above 0 raises, below 0 lowers.
    int step = 0;
    // A raising rule ends on the move that finds the opacity above this, a
    // lowering rule on the move that finds it below.
    int threshold = 0;

    bool isPast(int opacity) const { return step >= 0 ? opacity > threshold : opacity < threshold; }
};

struct OpacityCompanion {
    eng::Node* node = nullptr;
    int step = 0;
};

enum class OpacityStep {
    Missed,  // the move did not qualify: nothing changed
    Stepped, // the target (and its companions) took one step
    Finished // the target was past the threshold: the caller ends the step
};

OpacityStep stepOpacity(bool qualifies, eng::Node* target, const OpacityStepRule& rule,
                        std::initializer_list<OpacityCompanion> companions = {});

} // namespace treatment
