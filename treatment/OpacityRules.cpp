/*
 * Applies one move of an opacity rule and reports whether the caller should end the step.
 */
#include "treatment/OpacityRules.h"

#include "engine/scene/Node.h"
#include "treatment/TouchRules.h"

namespace treatment {

OpacityStep stepOpacity(bool qualifies, eng::Node* target, const OpacityStepRule& rule,
                        std::initializer_list<OpacityCompanion> companions) {
    if (!qualifies || !target) return OpacityStep::Missed;
    // Tested before stepping, so with {+2, 250} the move that raises 250 to 252 still returns
    // Stepped.
    if (rule.isPast(target->getOpacity())) return OpacityStep::Finished;
    addOpacity(target, rule.step);
    for (const OpacityCompanion& c : companions)
        if (c.node) addOpacity(c.node, c.step);
    return OpacityStep::Stepped;
}

} // namespace treatment
