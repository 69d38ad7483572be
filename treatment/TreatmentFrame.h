// The treatment frame: the machinery every treatment scene runs on, built
// from one table of frame parameters (TreatmentParams). A scene class owns
// one TreatmentFrame, builds it first with build() (the level frame: panel,
// content layer, background and start lock, see navigation/LevelFrame.h),
// then its pieces from its own set-up in its own order (putting its
// character and overlays in between), and keeps the operations its steps
// call (its tray operation, bubble pulse, drop run, clock tick, snapshot) as
// its own members, which hand the frame their values. A piece built before
// build() throws std::logic_error. The touches go to the frame's held-tool
// session (HeldTool.h: the pick, the hold, the release and the step end),
// to which the scene hands its tool table and its step rules.
//
// Pieces, each optional:
//   tray            ToolTray: tray sprites 1..T, pages, arm and hop
//   cells           ProgressCells: foam and drop cells, pulse, drop run
//   snapshot        SnapshotOverlay: render texture, dot sprite, strokes
//   clock           WaitClock (set up whenever params.clock.present)
//   collider        the sprite every hit test uses
//   arrows          bobbing arrows (params.arrows.count of them)
//   hint hand       HintHand
//
// Input: inputLocked() holds while the background runs any action, while a
// quit popup is open (params.quitPopupLocks) and while the wait clock is up
// (params.clock.locksInput). contentPoint() turns a touch into the content
// layer's space (the space of the tools and targets); layerPoint() into the
// scene layer's. bindTouches() registers the scene's handlers, of the kind
// params.listenerKind names (the other kind throws), with the scene layer.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/event/Event.h"
#include "treatment/HeldTool.h"
#include "treatment/ProgressCells.h"
#include "treatment/Props.h"
#include "treatment/SnapshotOverlay.h"
#include "treatment/ToolTray.h"
#include "treatment/TouchRules.h"
#include "treatment/TreatmentParams.h"
#include "treatment/WaitClock.h"

namespace eng {
class Layer;
class Sprite;
} // namespace eng

namespace treatment {

using ::AllAtOnceHandlers;
using ::OneByOneHandlers;

// The touch's location in the view, in world (GL) space.
eng::Vec2 worldPoint(const eng::Touch* touch);

class TreatmentFrame {
  public:
    explicit TreatmentFrame(TreatmentParams params = {});
    // The session refers back to its frame.
    TreatmentFrame(const TreatmentFrame&) = delete;
    TreatmentFrame& operator=(const TreatmentFrame&) = delete;

    const TreatmentParams& params() const { return params_; }

    // --- set-up: build() first, then the pieces in the scene's own order ---
    // The level frame on `sceneLayer` (panel, content layer at the fit,
    // `underBackground`'s nodes, background with the start lock) and the
    // wait clock's set-up.
    void build(eng::Layer* sceneLayer, const ScreenFit& fit,
               std::function<void(eng::Layer* content)> underBackground = {},
               SettingPanel* (*makePanel)() = nullptr);
    void buildCells(const std::vector<eng::Vec2>& points, eng::Vec2 foamShift = {});
    void buildSnapshotOverlay();
    void buildDot();
    void buildTray(const std::vector<TrayToolEntry>& entries);
    eng::Sprite* buildCollider();
    const std::vector<eng::Sprite*>& buildArrows();
    void buildHintHand();
    // The first tray call: a delay and then `trayOperation`, on the background.
    void startFirstTrayCall(std::function<void()> trayOperation);
    eng::EventListenerTouchOneByOne* bindTouches(OneByOneHandlers handlers);
    eng::EventListenerTouchAllAtOnce* bindTouches(AllAtOnceHandlers handlers);

    // --- running ---
    // Input is locked while the background runs any action.
    bool inputLocked() const;
    // A lock of `seconds`: a delay on the background.
    void lockInput(double seconds);
    eng::Vec2 contentPoint(const eng::Touch* touch) const;
    eng::Vec2 layerPoint(const eng::Touch* touch) const;
    // The hold of a tool: clamp, tool and collider (see TouchRules.h); the
    // clamped touch point.
    [[nodiscard]] eng::Vec2 hold(eng::Vec2 touch, eng::Sprite* tool, const HoldParams& hold) const;
    eng::Rect colliderBox() const;

    const LevelFrame& level() const { return level_; }
    eng::Layer* sceneLayer() const { return level_.sceneLayer(); }
    eng::Layer* content() const { return level_.content(); }
    eng::Sprite* background() const { return level_.background(); }
    SettingPanel* panel() const { return level_.panel(); }
    eng::Sprite* collider() const { return collider_; }
    eng::Sprite* arrow(int k) const; // 1-based
    const std::vector<eng::Sprite*>& arrows() const { return arrows_; }

    ToolTray tray;
    ProgressCells cells;
    SnapshotOverlay snapshot;
    WaitClock clock;
    HintHand hintHand;
    // The held-tool protocol (HeldTool.h): the scene sets it up with its tool
    // table and rules, and its touch handlers hand it their touches.
    HeldToolSession session{*this};

  private:
    // The content layer, or std::logic_error when build() has not run.
    eng::Layer* builtContent(const char* piece) const;
    // std::logic_error unless params.snapshot.present.
    void requireSnapshot() const;

    TreatmentParams params_;
    LevelFrame level_;
    eng::Sprite* collider_ = nullptr;
    std::vector<eng::Sprite*> arrows_;
};

} // namespace treatment
