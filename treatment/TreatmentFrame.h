// The treatment frame: the machinery every treatment scene runs on, built
// from one table of frame parameters (TreatmentParams). A scene class owns
// one TreatmentFrame, builds its pieces from its own set-up in its own order
// (putting its character and overlays in between), and keeps the operations
// its steps call (its tray operation, bubble pulse, drop run, clock tick,
// snapshot) as its own members, which hand the frame their values.
//
// Pieces, each optional:
//   content layer   child of the scene layer, scaled by the mean design
//                   ratio, at (GameLayerPositionX, GameLayerPositionY)
//   background      first child of the content layer; while it runs any
//                   action input is locked (the start lock is one)
//   tray            ToolTray: tray sprites 1..T, pages, arm and hop
//   cells           ProgressCells: foam and drop cells, pulse, drop run
//   snapshot        SnapshotOverlay: render texture, dot sprite, strokes
//   clock           WaitClock (set up whenever params.clock.present)
//   collider        the sprite every hit test uses
//   arrows          bobbing arrows (params.arrows.count of them)
//   hint hand       HintHand
//
// Input: contentPoint() turns a touch into the content layer's space (the
// space of the tools and targets); layerPoint() into the scene layer's.
// bindTouches() registers the scene's handlers with the scene layer's event
// dispatcher at scene-graph priority and enables the dispatcher; a
// one-by-one listener does not swallow touches.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/event/Event.h"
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

struct OneByOneHandlers {
    std::function<bool(eng::Touch*, eng::Event*)> began;
    std::function<void(eng::Touch*, eng::Event*)> moved, ended;
};

struct AllAtOnceHandlers {
    eng::EventListenerTouchAllAtOnce::Handler began, moved, ended;
};

// The touch's location in the view, in world (GL) space.
eng::Vec2 worldPoint(const eng::Touch* touch);

class TreatmentFrame {
  public:
    explicit TreatmentFrame(TreatmentParams params = {});

    const TreatmentParams& params() const { return params_; }
    // The mean of the two ratios of screenSize to the design size in the
    // same orientation (1 on every device).
    static float scaleFactor();

    // --- set-up pieces (a scene calls them in its own order) ---
    eng::Layer* buildContentLayer(eng::Layer* sceneLayer);
    // The background sprite and the start lock on it.
    eng::Sprite* buildBackground();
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
    // The hold of a tool: clamp, tool and collider (see TouchRules.h).
    void hold(eng::Vec2& touch, eng::Sprite* tool, const HoldParams& hold) const;
    eng::Rect colliderBox() const;

    eng::Layer* sceneLayer() const { return sceneLayer_; }
    eng::Layer* content() const { return content_; }
    eng::Sprite* background() const { return background_; }
    eng::Sprite* collider() const { return collider_; }
    eng::Sprite* arrow(int k) const; // 1-based
    const std::vector<eng::Sprite*>& arrows() const { return arrows_; }

    ToolTray tray;
    ProgressCells cells;
    SnapshotOverlay snapshot;
    WaitClock clock;
    HintHand hintHand;

  private:
    TreatmentParams params_;
    eng::Layer* sceneLayer_ = nullptr;
    eng::Layer* content_ = nullptr;
    eng::Sprite* background_ = nullptr;
    eng::Sprite* collider_ = nullptr;
    std::vector<eng::Sprite*> arrows_;
};

} // namespace treatment
