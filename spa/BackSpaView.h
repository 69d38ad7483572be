// The back spa (level 7): the girl's back under a blanket, treated in twelve
// phases: soap, shower and towel; a first mask brushed on, washed off with
// the water spray and dried; a second mask brushed on and wiped away with the
// hair dirt by a towel; four items laid on the back one after the other,
// left for a wait clock and tapped off; a massager laid on its arrow and
// worked up and down; lotion squeezed from a bottle and rubbed in by a hand,
// then a second wait clock; and the level end.
//
// Runs on the treatment frame (treatment/TreatmentFrame.h) with the values
// of frameParams(). The tray has 20 slots (index 1..20); slots 7 to 12, 18
// and 19 are built far off screen and never come into view, slot 17 is shown
// in phases 3 to 5 but never armed. The hand that rubs the lotion in is not
// a tray slot: its tool id is 100. The handlers take the list of touches and
// work on the last one; input is locked while the background sprite runs
// any action or a quit popup is open.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "treatment/HeldTool.h"
#include "treatment/TreatmentFrame.h"

class SettingPanel;

namespace eng {
class Event;
class EventListenerTouchAllAtOnce;
class ParticleSystem;
class Sprite;
class Touch;
} // namespace eng

class BackSpaView : public eng::Layer {
  public:
    static constexpr int kSlotCount = 20;
    static constexpr int kCellCount = 250;
    static constexpr int kItemCount = 4;
    // Tool id of the lotion hand.
    static constexpr int kHandId = 100;
    // Done cells that end the soap, shower and towel steps.
    static constexpr int kRubThreshold = 241;
    // A paint or wipe step ends once more markers than this are done.
    static constexpr int kPaintMarkers = 180;

    static eng::Scene* createScene();
    bool init() override;

    // The tray phase of the current phase.
    void ToolMoveEffect();
    void ShopBubbleAnimation();
    void ShowerDropAnimation();
    // Opens the wait clock; set clockKind first.
    void OpenClock();
    void UpdateClockTime();
    // Fills the snapshot overlay with the back and its dirt (and, in the
    // wipe, the mask) and shows the phase's mask.
    void VisitMask();
    // Switch the touch listener off for `delay` seconds, and on (any value
    // but 0) or off (0).
    void setToucheOff(float delay);
    void setTouche(float value);

    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

    static treatment::TreatmentParams frameParams();
    // The design points of progress cells 1..250.
    static const std::vector<eng::Vec2>& cellPoints();

    // Read access for tests and tools.
    const treatment::TreatmentFrame& treatmentFrame() const { return frame; }
    int currentPhase() const { return phase; }
    int heldTool() const { return session.toolId(); }
    int currentDoneCount() const { return session.doneCount(); }
    int currentClockKind() const { return clockKind; }
    bool isSnapshotTaken() const { return session.snapshotTaken(); }
    eng::Vec2 heldToolHome() const { return session.heldHome(); }
    SettingPanel* panel() const { return settingPanel; }
    eng::EventListenerTouchAllAtOnce* listener() const { return touchListener; }
    eng::Sprite* item(int k) const { return k >= 1 && k <= kItemCount ? itemTargetSprites[k] : nullptr; }
    eng::Sprite* heldItem() const { return heldItemSprite; }
    eng::Sprite* heldTowel() const { return heldTowelSprite; }
    eng::Sprite* lotionHand() const { return lotionHandSprite; }

  private:
    // The tools as the held-tool protocol handles them, and its hooks.
    void setUpTools();
    void picked(int tool);
    void moveTool(int tool);
    void tapOffItems();
    // A step end with this scene's lock and sparkle point.
    treatment::StepEnd stepEnd(std::function<void()> endState, std::function<void()> advance) const;

    // The steps' moves (and their ends).
    void soapMove();
    void showerMove();
    void towelMove();
    void eraseMove(int tool);
    void waterRiseMove();
    void waterDryMove();
    void moveItem();
    void moveMassager();
    void placeMassager();
    void moveBottle();
    void placeBottle();
    void moveHand();
    void clockClosed();
    void armTool(int tool);

    treatment::TreatmentFrame frame{frameParams()};
    // The touch point, the held tool and its held home, the done count and
    // the snapshot flag live in the frame's held-tool session.
    treatment::HeldToolSession& session = frame.session;

    eng::EventListenerTouchAllAtOnce* touchListener = nullptr;
    SettingPanel* settingPanel = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* backgroundSprite = nullptr;
    eng::Sprite* bodySprite = nullptr;
    eng::Sprite* blanketSprite = nullptr;
    eng::Sprite* colliderSprite = nullptr;
    eng::Sprite* arrowSprite = nullptr;
    eng::Sprite* hintHandSprite = nullptr;
    eng::Sprite* massageDirtSprite = nullptr;
    eng::Sprite* hairDirtSprite = nullptr;
    eng::Sprite* maskDirtSprite = nullptr;
    eng::Sprite* soapDirtSprite = nullptr;
    eng::Sprite* trayPanelSprite = nullptr;
    eng::Sprite* creamSprite = nullptr;
    eng::Sprite* maskSprite = nullptr;
    eng::Sprite* heldTowelSprite = nullptr;
    eng::Sprite* lotionHandSprite = nullptr;
    eng::Sprite* heldItemSprite = nullptr;
    // Index = item 1..4; entry 0 unused.
    std::array<eng::Sprite*, kItemCount + 1> itemTargetSprites{};
    eng::Sprite* lotionWhiteSprite = nullptr;
    eng::Sprite* lotionDropSprite = nullptr;
    eng::Sprite* showerStreamSprite = nullptr;
    eng::Sprite* waterOverlaySprite = nullptr;
    eng::Sprite* waterBaseSprite = nullptr;
    eng::ParticleSystem* toolCompleteParticle = nullptr;
    eng::ParticleSystem* spotSparkleParticle = nullptr;
    eng::ParticleSystem* winnerStarParticle = nullptr;
    eng::ParticleSystem* waterParticle = nullptr;
    int phase = 0;
    int clockKind = 0;
};
