// The further pedicure: a leg from the top of the screen down to five toes,
// each with three nail layers, and a tray of ten tools of which nine are
// used in steps 0 to 8 (soap bar, shower, towel; wax cream, a wax strip laid
// on its arrow, left under the wait clock and peeled off; the green-dirt
// remover, the clipper that flies from toe to toe and the polish remover; a
// final rub that fades in the clean leg); step 9 slides the tray out and
// ends the level. Tool 6 is built hidden and never used; sprite 11 is a prop
// that is never picked. No level opens this scene: createScene() makes it on
// its own, and its level end marks the level in LevelInt done.
//
// Runs on the treatment frame with the values of frameParams(), on its
// held-tool protocol with this scene's tool table, and on the limb care it
// shares with the manicure (treatment/LimbCare.h) with its own values. The
// touch handlers take the list of touches (the last one counts); input is
// locked while the background runs any action, the clock is up or a quit
// popup is open. Toe tables are indexed 1..5 with slot 0 unused.
#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "treatment/LimbCare.h"
#include "treatment/NailCare.h"
#include "treatment/TreatmentFrame.h"

class SettingPanel;

namespace eng {
class Event;
class Sprite;
class Touch;
} // namespace eng

class PadicureView : public eng::Layer {
  public:
    static constexpr int kSoap = treatment::LimbCare::kSoap, kShower = treatment::LimbCare::kShower;
    static constexpr int kTowel = treatment::LimbCare::kTowel, kWaxCream = treatment::LimbCare::kWaxCream;
    static constexpr int kWaxStrip = treatment::LimbCare::kWaxStrip;
    // Built hidden at the wax cream's home; never armed.
    static constexpr int kUnusedTool = treatment::LimbCare::kPolishDirtTool;
    static constexpr int kGreenDirtTool = treatment::LimbCare::kGreenDirtTool;
    static constexpr int kClipper = treatment::LimbCare::kClipper;
    static constexpr int kPolishRemover = treatment::LimbCare::kPolishRemover;
    static constexpr int kFinalRub = treatment::LimbCare::kFinalRub;
    static constexpr int kToolCount = treatment::LimbCare::kToolCount;
    static constexpr int kProp = 11;
    static constexpr int kTraySpriteCount = 11;
    static constexpr int kCellCount = 320;
    static constexpr int kToeCount = treatment::LimbCare::kNailCount;
    // Finished cells that end the soap step, and the shower and towel steps.
    static constexpr int kSoapThreshold = 226;
    static constexpr int kRinseThreshold = 221;
    static constexpr int kDryThreshold = 221;
    static constexpr int kLastStep = 9;

    static eng::Scene* createScene();
    bool init() override;

    void ToolMoveEffect();
    void ShopBubbleAnimation();
    void ShowerDropAnimation();
    void OpenClock();
    void UpdateClockTime();

    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

    static treatment::TreatmentParams frameParams();
    // Design points of cells 1..320, before the cells are moved 20 down.
    static const std::vector<eng::Vec2>& cellPoints();
    // How tool t follows the finger (y limit, collider scale and offset).
    static treatment::HoldParams holdOf(int tool);
    // Where the clipper flies for toe i (1..5); the origin outside.
    static eng::Vec2 toePoint(int toe);

    // Read access for tests and tools.
    const treatment::TreatmentFrame& treatmentFrame() const { return frame; }
    int currentStep() const { return stepIndex; }
    int heldTool() const { return frame.session.toolId(); }
    int doneCount() const { return frame.session.doneCount(); }
    // The layer tool t (7..9) works on toe i (1..5); null outside.
    eng::Sprite* nailLayer(int tool, int toe) const;
    eng::Sprite* leg() const { return legSprite; }
    eng::Sprite* cleanLeg() const { return cleanLegSprite; }
    eng::Sprite* hair() const { return hairLayer; }
    eng::Sprite* dirt() const { return dirtLayer; }
    eng::Sprite* waxCream() const { return waxCreamLayer; }
    eng::Sprite* strip() const { return waxStrip; }
    eng::Sprite* arrow() const { return arrowSprite; }
    const treatment::GlowHints& glows() const { return glowHints; }
    SettingPanel* panel() const { return settingPanel; }

  private:
    using ToeLayers = treatment::LimbCare::NailLayers;

    treatment::TreatmentFrame frame{frameParams()};
    treatment::GlowHints glowHints;
    treatment::LimbCare care{frame, glowHints};

    SettingPanel* settingPanel = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* legSprite = nullptr;
    eng::Sprite* cleanLegSprite = nullptr;
    eng::Sprite* hairLayer = nullptr;
    eng::Sprite* dirtLayer = nullptr;
    eng::Sprite* waxCreamLayer = nullptr;
    ToeLayers greenDirtLayers{};
    ToeLayers polishLayers{};
    ToeLayers nailTipLayers{};
    eng::Sprite* trayProp = nullptr;
    eng::Sprite* waxStrip = nullptr;
    eng::Sprite* arrowSprite = nullptr;

    int stepIndex = 0;
};
