// The second pedicure scene (level 4, opened by the first): the leg and foot
// with five toenails and three injuries, ten tray tools and a rub hand on
// four pages. Soap, shower and towel on the progress cells; three bandages
// dragged onto the injuries, the wait clock and the bandages tapped off; the
// wax applicator's sweep, the hand that spreads the wax and the wax strip
// that erases a snapshot of the hairy leg; then the nails: green dirt, polish
// dirt (the leg and nails move down), five cuts and the polish remover. The
// last page slides the tray away and ends the level.
//
// Runs on the treatment frame (treatment/TreatmentFrame.h) with the values of
// frameParams(). The touches go through the held-tool protocol
// (treatment/HeldTool.h) with this scene's tool table and step rules; input is
// locked while the background runs any action, while the wait clock is up or
// while a quit popup is open.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "treatment/NailCare.h"
#include "treatment/TreatmentFrame.h"
#include "treatment/WashSteps.h"

class SettingPanel;

namespace eng {
class Event;
class ParticleSystem;
class Sprite;
class Touch;
} // namespace eng

class PadicureView1 : public eng::Layer {
  public:
    static constexpr int kToolCount = 10;
    static constexpr int kCellCount = 195;
    static constexpr int kMarkerCount = 102;
    static constexpr int kNailCount = 5;
    static constexpr int kInjuryCount = 3;
    // What the finger holds when it holds the rub hand.
    static constexpr int kRubHandId = 100;
    static constexpr int kSoapThreshold = 186;
    static constexpr int kRinseThreshold = 181;
    static constexpr int kDryThreshold = 181;
    static constexpr int kWaxMarkers = 96;

    static eng::Scene* createScene();
    bool init() override;

    void ToolMoveEffect();
    void ShopBubbleAnimation();
    void ShowerDropAnimation();
    void OpenClock();
    void UpdateClockTime();
    void VisitMask();

    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

    static treatment::TreatmentParams frameParams();
    // The design points of cells 1..195 (before their 20-unit shift down).
    static const std::vector<eng::Vec2>& cellPoints();
    // The design points of wax markers 1..102.
    static const std::vector<eng::Vec2>& markerPoints();
    // How tool k (1..10, or the rub hand) follows the finger.
    static treatment::HoldParams holdOf(int tool);

    // Read access for tests and tools.
    const treatment::TreatmentFrame& treatmentFrame() const { return frame; }
    int currentStep() const { return stepIndex; }
    int heldTool() const { return frame.session.toolId(); }
    // The bandage to place next, then the bandages taken off; in other steps
    // the step's done cells, markers or nails.
    int currentProgress() const { return stepIndex == 3 ? bandageCount : frame.session.doneCount(); }
    bool isClockOpen() const { return frame.clock.isOpen(); }
    bool isMaskRendered() const { return frame.session.snapshotTaken(); }
    SettingPanel* panel() const { return settingPanel; }
    eng::Sprite* rubHandSprite() const { return rubHand; }
    eng::Sprite* bandage(int i) const { return i >= 1 && i <= kInjuryCount ? bandageSprites[i] : nullptr; }
    eng::Sprite* injury(int i) const { return i >= 1 && i <= kInjuryCount ? injurySprites[i] : nullptr; }
    eng::Sprite* nailLayer(int step, int nail) const;
    const treatment::GlowHints& glows() const { return glowHints; }

  private:
    // The tool table and step rules of the held-tool protocol.
    void setUpTools();
    void pickEffects(int tool);
    void moveTool(int tool);

    bool tapOffBandage(int i);
    void bandageMove();
    void applicatorMove();
    void rubHandMove();
    void waxStripMove();
    void nailRubMove(int tool);
    void cutterMove();

    void placeBandage();
    void clockClosed();
    void showBandageHint(int i);
    void applicatorSweep();
    void rubHandEnd();
    void waxStripEnd();
    void nailDone(int tool, int nail);
    void nailStepEnd(int tool);
    void cutNail(int nail);

    void stepDone();
    static std::string toolPicture(int tool);
    static std::string heldPicture(int tool);
    std::vector<eng::Sprite*> nailLayers(int step) const;

    treatment::TreatmentFrame frame{frameParams()};
    treatment::WashSteps wash{frame};
    treatment::GlowHints glowHints;

    SettingPanel* settingPanel = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* legSprite = nullptr;
    eng::Sprite* hairLayer = nullptr;
    eng::Sprite* dirtLayer = nullptr;
    eng::Sprite* waxBlob = nullptr;
    eng::Sprite* waxCreamLayer = nullptr;
    eng::Sprite* greenDirtLayers[kNailCount + 1] = {};
    eng::Sprite* polishLayers[kNailCount + 1] = {};
    eng::Sprite* nailTipLayers[kNailCount + 1] = {};
    eng::Sprite* polishDirtLayers[kNailCount + 1] = {};
    eng::Sprite* injurySprites[kInjuryCount + 1] = {};
    eng::Sprite* bandageSprites[kInjuryCount + 1] = {};
    eng::Sprite* draggedBandage = nullptr;
    eng::Sprite* showerStream = nullptr;
    eng::Sprite* colliderSprite = nullptr;
    eng::Sprite* arrowSprite = nullptr;
    eng::Sprite* applicatorBlob = nullptr;
    eng::Sprite* rubHand = nullptr;
    eng::ParticleSystem* stepParticle = nullptr;
    eng::ParticleSystem* nailParticle = nullptr;

    int clockKind = 0;
    int stepIndex = 0;
    // The bandage to place next (1..3), then the bandages taken off.
    int bandageCount = 0;
};
