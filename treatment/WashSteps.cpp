/*
 * Turns each move of the held tool into one of three washing stages, with the frame's collider box
 * deciding which cells are hit. The shared touch rules change the cells and report each finished
 * one, and the session's count is compared with that stage's threshold. On a match, a step end
 * goes to the session, carrying the end state and what follows. The set-up must come before the
 * first move, since the dirt sprite starts null and the hooks empty.
 */
#include "treatment/WashSteps.h"

#include <utility>

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"
#include "treatment/TouchRules.h"
#include "treatment/TreatmentFrame.h"

using namespace eng;

namespace treatment {

void WashSteps::setUp(Values values, Sprite* dirt, Hooks hooks) {
    values_ = values;
    dirt_ = dirt;
    hooks_ = std::move(hooks);
}

bool WashSteps::moved(int tool) {
    switch (tool) {
    case kSoap:
        soapMove();
        return true;
    case kShower:
        showerMove();
        return true;
    case kTowel:
        towelMove();
        return true;
    default:
        return false;
    }
}

// A scene's own advance hook replaces everything below, including the step change. Without it,
// setStep and trayPage must both be set, because calling an empty std::function throws.
void WashSteps::advance(int tool) {
    if (hooks_.advance) {
        hooks_.advance(tool);
        return;
    }
    hooks_.setStep(tool);
    if (tool < kTowel)
        frame_.tray.arm(tool + 1);
    else
        hooks_.trayPage();
}

void WashSteps::soapMove() {
    // A cell starting at opacity 0 reaches 210 after 14 hits, and the 15th hit finishes it.
    soapRule(
        frame_.cells.foamCells(), frame_.colliderBox(), 15, 200,
        [this](int) {
            if (frame_.session.countDone() == values_.soapThreshold) soapEnd();
        },
        [this](int) { kSoapRubSound.tryPlay(frame_.collider()); });
}

void WashSteps::soapEnd() {
    StepEnd end;
    end.endState = [this] {
        frame_.cells.endLather(hooks_.bubblePulse);
        if (values_.soapStopsAtEnd) frame_.tray.tool(kSoap)->stopAllActions();
    };
    end.motion = ReturnMotion::PanelExit;
    end.advance = [this] { advance(kSoap); };
    frame_.session.endStep(end);
}

void WashSteps::showerMove() {
    // The first rinsed cell takes the rest of the dirt with it.
    showerWash(dirt_, frame_.cells.foamCells(), frame_.cells.dropCells(), frame_.colliderBox(), [this](int) {
        // Testing for equality keeps cells finished beyond the threshold from ending the step
        // again.
        if (frame_.session.countDone() == values_.rinseThreshold) showerEnd();
    });
}

void WashSteps::showerEnd() {
    StepEnd end;
    end.endState = [this] {
        if (hooks_.rinsed) hooks_.rinsed();
        frame_.cells.endRinse(frame_.sceneLayer(), frame_.params(), hooks_.dropTick);
        // Ends the shower's frames.
        frame_.tray.tool(kShower)->stopAllActions();
    };
    end.anchor = AnchorReset::InReset;
    end.keepHeldZ = values_.showerKeepsHeldZ;
    end.advance = [this] { advance(kShower); };
    frame_.session.endStep(end);
}

void WashSteps::towelMove() {
    const Rect collider = frame_.colliderBox();
    // The rub sound goes with the dirt layer's box, rinsed or not.
    if (boxesMeet(collider, boxOf(dirt_))) kTowelRubSound.tryPlay(frame_.collider());
    const Rect dries = values_.towelOwnBox ? boxOf(frame_.tray.tool(kTowel)) : collider;
    // With the default step of 10, a drop at 255 falls to 15 in 24 hits and finishes on the 25th.
    towelRule(frame_.cells.dropCells(), dries, values_.towelStep, [this](int) {
        if (frame_.session.countDone() == values_.dryThreshold) towelEnd();
    });
}

void WashSteps::towelEnd() {
    StepEnd end;
    end.endState = [this] { frame_.cells.endDry(frame_.sceneLayer()); };
    end.advance = [this] { advance(kTowel); };
    frame_.session.endStep(end);
}

} // namespace treatment
