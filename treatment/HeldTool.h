// The held-tool protocol of the treatment scenes: what happens from the
// finger down on an armed tray tool to the tool back in the tray, the same
// in every treatment scene. A scene writes no handler opening, pick, release
// or step-end chain of its own; it hands the protocol its tool table and its
// step rules, and its three touch handlers are one line each.
//
//   // The scene's values, once, in its set-up (after the frame's pieces):
//   treatment::ToolTable tools(kToolCount);
//   tools[kSoap] = {.held = {"SoapHeld.png"}, .idle = "Soap.png", .hold = {945.f, 1.5f}};
//   tools[kShower] = {.held = {"Shower_1.png", "Shower_2.png"}, .idle = "Shower.png",
//                     .heldAnchor = Vec2{0.9f, 0.84f}, .hold = {865.f, 3.f, {-150, 120}}};
//   frame.session.setUp(tools, {.stepParticle = sparkle,
//                               .moved = [this](int tool) { moveTool(tool); }});
//
//   // The handlers (either listener kind; the list form uses its last touch):
//   bool MyView::onTouchBegan(Touch* t, Event*) { return frame.session.began(t); }
//   void MyView::onTouchMoved(Touch* t, Event*) { frame.session.moved(t); }
//   void MyView::onTouchEnded(Touch* t, Event*) { frame.session.ended(t); }
//
//   // A step rule ends its step with data, run by the one chain:
//   if (frame.session.countDone() >= kRubThreshold)
//       frame.session.endStep({.endState = [this] { frame.cells.finishDry(); },
//                              .advance = [this] { ++step; frame.tray.arm(kNext); }});
//
// The protocol, in order:
//   guard     every handler first asks the level frame: nothing while input
//             is locked (the background's actions, the quit popup, a scene's
//             own locks such as an open clock); otherwise the touch point in
//             the content layer (touchPoint()).
//   pick      (began) the first tool firstTool..lastTool whose box holds the
//             point and whose opacity is 255: the hint hand stops, the panel
//             hides; a tool the scene's tapOff() takes is taken off and no
//             more; otherwise the tap sound, the hop stopped, the held global
//             z, the scene's picked(tool), the held picture (or its looping
//             frames) and anchor, for a paint tool the snapshot (once per
//             step) and the stroke's start; the tool is held (toolId) and its
//             tool home is the held home.
//   move      (moved) with a tool held: the hold (y clamp; tool at the point
//             plus its held offset; collider at its offset and scale), then
//             the scene's moved(tool), where its rules run.
//   release   (ended) with a tool held: the scene's releasing(tool), the
//             panel shows, every sound stops, the release lock, the tool's
//             actions stop; the tool's release return, then the reset: anchor
//             (0.5, 0.5) if the pick moved it, idle picture, global z 0, the
//             hop again; it stays active (255). Progress stays as it is.
//   step end  endStep(StepEnd): the step-end lock, the step's end state, the
//             sounds stopped, the step sparkle, the panel shown and the
//             praise, the done count back to 0; then on the tool the return
//             motion, the reset (idle picture, global z 0, used opacity 254,
//             nothing held), a delay and the scene's advance.
//
// Further pieces (props, hints, placing, tap-off chains) plug in beside it
// through the rules' hooks; letGo() ends a hold without a release (a placed
// item). A scene whose touches also tap targets, go to a popup or take up
// things that are not in the tray (a hand, a piece lifted off the character)
// takes those touches in its touched() hook, before the pick, and holds such
// a thing with holdLoose(): the same hold on every move and the same release
// (the panel, the sounds, the release lock, its return, its own reset).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/event/Event.h"
#include "treatment/StepEnd.h"
#include "treatment/TouchRules.h"

namespace eng {
class ParticleSystem;
class Sprite;
} // namespace eng

namespace treatment {

class TreatmentFrame;

// One tray tool as the protocol handles it.
struct ToolEntry {
    // The held look: one picture, or frames that loop at `heldFrameTime`
    // each; empty: the tool keeps its picture.
    std::vector<std::string> held;
    // The tray picture it gets back at every reset.
    std::string idle;
    // The anchor while held (restored to the centre at the reset).
    std::optional<eng::Vec2> heldAnchor = std::nullopt;
    HoldParams hold = {};
    // How a release sends it home.
    ReturnMotion release = ReturnMotion::PanelExit;
    // A paint tool: its first pick in a step takes the snapshot, and every
    // pick starts a stroke.
    bool paints = false;
    double heldFrameTime = 0.2;
    // A tool that is no tray sprite (a hand waiting beside the tray): picked
    // where it stands, which is its held home, and put at the finger; it has
    // no hop.
    eng::Sprite* sprite = nullptr;
    // A sprite that follows the finger instead of the tool (a towel taken in
    // the hand, an item carried off a stack): at the pick the tool goes back
    // to its tool home and waits there (so its hop never climbs from where it
    // was stopped), the follower comes to the finger; the returns run on the
    // follower, and every reset parks it at `parkedAt`.
    eng::Sprite* follower = nullptr;
    eng::Vec2 parkedAt{100000, 100000};
    // The held home instead of the tool home (a tool laid down somewhere is
    // worked from there).
    std::optional<eng::Vec2> home = std::nullopt;
    // While set, the hold keeps the tool within this band of y instead of
    // clamping (see holdInBand).
    std::optional<YBand> band = std::nullopt;
    // Whether a touch at `point` (content space) picks the tool, in place of
    // the test of its box and its opacity (a piece lying in a dish that is
    // due, a tool that answers only in some steps).
    std::function<bool(eng::Vec2 point)> picks = {};
    // A loose piece goes back to where the finger picked it up.
    bool homeAtTouch = false;
    // A release stops every sound (a carried prop's release does not).
    bool releaseStopsSounds = true;
    // This tool's release lock instead of the rules' one.
    std::optional<double> releaseLock = std::nullopt;
};

// Tool numbers 1..count (index 0 unused).
class ToolTable {
  public:
    explicit ToolTable(int count = 0) : entries_(static_cast<size_t>(count) + 1) {}
    ToolEntry& operator[](int tool) { return entries_.at(static_cast<size_t>(tool)); }
    const ToolEntry& operator[](int tool) const { return entries_.at(static_cast<size_t>(tool)); }
    int count() const { return static_cast<int>(entries_.size()) - 1; }

  private:
    std::vector<ToolEntry> entries_;
};

// The scene's part in the protocol: its hooks and values.
struct SessionRules {
    // The tools a touch can pick (default: the whole table).
    int firstTool = 1;
    int lastTool = 0;
    // Tools tried, in order, before that range; a pick of one of them is all
    // the touch does.
    std::vector<int> firstPicks = {};
    // After the range's pick, for every admitted touch that no first pick
    // took (items on the character taken off by a touch).
    std::function<void()> afterPick;
    // The step sparkle: moved to its point and restarted at a step end.
    eng::ParticleSystem* stepParticle = nullptr;
    eng::Vec2 stepSparklePoint{320, 590};
    std::string tapSound = "Tap.mp3";
    std::string sparkleSound = "Sparkle68.mp3";
    float heldZ = 1;
    double releaseLock = 0.7;
    // Whether a second finger may pick while a tool is held (it takes over
    // the hold); false: nothing is picked until the held tool is let go.
    bool pickWhileHeld = true;
    // A pick of a placed item whose wait is over: the scene takes it off
    // and returns true; false goes on with the pick.
    std::function<bool(int tool)> tapOff;
    // The scene's pick effects, after the hop stopped and before the held
    // picture (eyes shut, arrows, a looping sound, a particle).
    std::function<void(int tool)> picked;
    // The held tool's rules, after the hold.
    std::function<void(int tool)> moved;
    // The scene's release effects, before the panel shows.
    std::function<void(int tool)> releasing;
    // The scene's part of a release's reset, after the protocol's.
    std::function<void(int tool)> released;
    // The snapshot of a paint step (the scene's VisitMask).
    std::function<void()> snapshot;
    // A touch that passed the guard, before the pick: the scene takes it
    // (a tap on an armed target, a popup's touch, a loose thing picked up)
    // and returns true, or false to go on with the pick.
    std::function<bool(const eng::Touch* touch)> touched;
};

// A thing the finger holds that is not a tray tool: its own sprite, hold,
// pick sound, return and reset. Its id lies outside the tool table.
struct LooseHold {
    eng::Sprite* sprite = nullptr;
    HoldParams hold = {};
    std::string tapSound = "Tap.mp3";
    ReturnMotion release = ReturnMotion::PanelExit;
    // After its return, before nothing is held any more.
    std::function<void()> reset = {};
};

// When a step end gives a moved anchor back.
enum class AnchorReset { None, BeforeReturn, InReset };

// One step end, as data (see the header for the chain that runs it).
struct StepEnd {
    double lock = 1.0;
    // The step's end state: cells forced, layers hidden, timers started or
    // stopped, the overlay cleared (before the sounds stop).
    std::function<void()> endState = {};
    bool stopSounds = true;
    // The step sparkle, at the rules' point unless `sparkleAt` says.
    bool sparkle = true;
    std::optional<eng::Vec2> sparkleAt = std::nullopt;
    // ShowSettingPanel, then play_vocal.
    bool praise = true;
    ReturnMotion motion = ReturnMotion::ExponentialIn;
    AnchorReset anchor = AnchorReset::None;
    // The reset leaves the tool at the held global z (a tool that stays drawn
    // over the body after its step).
    bool keepHeldZ = false;
    // The paint step is over: the next paint pick takes a new snapshot.
    bool newSnapshot = false;
    // After the reset and `advanceDelay`: the scene's next step.
    std::function<void()> advance = {};
    double advanceDelay = 0.3;
    // Nothing is held from the step end on, not only from the reset: a lift
    // between the lock's end and the reset must not run a release.
    bool letGo = false;
    // Where the return goes instead of the held home.
    std::optional<eng::Vec2> home = std::nullopt;
    // The step sparkle from another particle than the rules' step particle.
    eng::ParticleSystem* particle = nullptr;
    // The scene's part of the reset, after the protocol's.
    std::function<void()> reset = {};
};

class HeldToolSession {
  public:
    explicit HeldToolSession(TreatmentFrame& frame) : frame_(frame) {}

    void setUp(ToolTable tools, SessionRules rules);

    // The three handlers; began always claims the touch.
    bool began(const eng::Touch* touch);
    void moved(const eng::Touch* touch);
    void ended(const eng::Touch* touch);
    void began(const std::vector<eng::Touch*>& touches);
    void moved(const std::vector<eng::Touch*>& touches);
    void ended(const std::vector<eng::Touch*>& touches);

    // Runs the step-end chain on the held tool.
    void endStep(const StepEnd& end);
    // The hold ends without a release (an item placed on its target).
    void letGo() { toolId_ = 0; }
    // Takes up a loose thing as `id`: the panel hides, its tap sound, its
    // actions stop, the held global z, and it moves to the touch point; its
    // place before is the held home.
    void holdLoose(int id, LooseHold loose);

    // Counts one finished cell, marker or item of the step; the new count.
    int countDone() { return ++doneCount_; }
    int doneCount() const { return doneCount_; }
    void resetDone() { doneCount_ = 0; }

    int toolId() const { return toolId_; }
    bool holds(int tool) const { return toolId_ == tool && tool != 0; }
    eng::Vec2 heldHome() const { return heldHome_; }
    eng::Vec2 touchPoint() const { return touchPoint_; }
    bool snapshotTaken() const { return snapshotTaken_; }
    const ToolTable& tools() const { return tools_; }
    // For tools whose values change with their state.
    ToolTable& tools() { return tools_; }

  private:
    bool isTool(int tool) const;
    bool pickable(int tool) const;
    bool holdsLoose() const { return toolId_ != 0 && toolId_ == looseId_; }
    void pick(int tool);
    void release(int tool);
    void releaseLoose();
    // The tool's own sprite, and what follows the finger and makes its returns.
    eng::Sprite* sprite(int tool) const;
    eng::Sprite* held(int tool) const;
    void park(int tool) const;

    TreatmentFrame& frame_;
    ToolTable tools_;
    SessionRules rules_;
    eng::Vec2 touchPoint_;
    eng::Vec2 heldHome_;
    int toolId_ = 0;
    int looseId_ = 0;
    LooseHold loose_;
    int doneCount_ = 0;
    bool snapshotTaken_ = false;
};

} // namespace treatment
