// The manicure (level 5): a forearm and hand with five fingernails and a
// tray of ten tools used in steps 0 to 9 (soap spray, shower, towel; wax
// cream, a wax strip laid on its arrow, left under the wait clock and peeled
// off; polish-dirt and green-dirt removers, the clipper and the polish
// remover over the five nails; a final rub that fades in the clean hand);
// step 10 slides the tray out and ends the level.
//
// Runs on the treatment frame with the values of frameParams(), on its
// held-tool protocol with this scene's tool table, and on the limb care it
// shares with the further pedicure (treatment/LimbCare.h) with its own
// values; the hand's shift is its own. Tray
// sprites 1..10 are tools, 11 and 12 props that are never picked. The touch
// handlers take the list of touches (the last one counts); input is locked
// while the background runs any action, the clock is up or a quit popup is
// open. Nail tables are indexed 1..5 with slot 0 unused.
#pragma once

#include <array>
#include <functional>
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

class ManicureView : public eng::Layer {
  public:
    static constexpr int kSpray = treatment::LimbCare::kSoap, kShower = treatment::LimbCare::kShower;
    static constexpr int kTowel = treatment::LimbCare::kTowel, kWaxCream = treatment::LimbCare::kWaxCream;
    static constexpr int kWaxStrip = treatment::LimbCare::kWaxStrip;
    static constexpr int kPolishDirtTool = treatment::LimbCare::kPolishDirtTool;
    static constexpr int kGreenDirtTool = treatment::LimbCare::kGreenDirtTool;
    static constexpr int kClipper = treatment::LimbCare::kClipper;
    static constexpr int kPolishRemover = treatment::LimbCare::kPolishRemover;
    static constexpr int kFinalRub = treatment::LimbCare::kFinalRub;
    static constexpr int kToolCount = treatment::LimbCare::kToolCount;
    static constexpr int kTraySpriteCount = 12;
    static constexpr int kCellCount = 225;
    static constexpr int kNailCount = 5;
    // Finished cells that end the spray, shower and towel steps.
    static constexpr int kCellThreshold = 201;
    static constexpr int kLastStep = 10;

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
    // Design points of cells 1..225.
    static const std::vector<eng::Vec2>& cellPoints();
    // How tool t follows the finger (y limit, collider scale and offset).
    static treatment::HoldParams holdOf(int tool);
    // Where the clipper flies for nail i (1..5); slot 0 unused.
    static eng::Vec2 nailPoint(int nail);

    // Read access for tests and tools.
    const treatment::TreatmentFrame& treatmentFrame() const { return frame; }
    int currentStep() const { return stepIndex; }
    int heldTool() const { return frame.session.toolId(); }
    int doneCount() const { return frame.session.doneCount(); }
    int currentClockKind() const { return clockKind; }
    // The layer tool t (6..9) works on nail i (1..5); null outside.
    eng::Sprite* nailLayer(int tool, int nail) const;
    eng::Sprite* hand() const { return handSprite; }
    eng::Sprite* cleanHand() const { return cleanHandSprite; }
    eng::Sprite* hair() const { return hairLayer; }
    eng::Sprite* dirt() const { return dirtLayer; }
    eng::Sprite* waxCream() const { return waxCreamLayer; }
    eng::Sprite* strip() const { return waxStrip; }
    eng::Sprite* arrow() const { return arrowSprite; }
    const treatment::GlowHints& glows() const { return glowHints; }
    SettingPanel* panel() const { return settingPanel; }

  private:
    using NailLayers = treatment::LimbCare::NailLayers;

    void clockClosed();
    // The hand (with its polish and nail tips) moves by `by`, then `arrived`.
    void shiftHand(float by, std::function<void()> arrived);

    treatment::TreatmentFrame frame{frameParams()};
    treatment::GlowHints glowHints;
    treatment::LimbCare care{frame, glowHints};

    SettingPanel* settingPanel = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* handSprite = nullptr;
    eng::Sprite* cleanHandSprite = nullptr;
    eng::Sprite* hairLayer = nullptr;
    eng::Sprite* dirtLayer = nullptr;
    eng::Sprite* waxCreamLayer = nullptr;
    NailLayers polishDirtLayers{};
    NailLayers greenDirtLayers{};
    NailLayers polishLayers{};
    NailLayers nailTipLayers{};
    eng::Sprite* waxStrip = nullptr;
    eng::Sprite* arrowSprite = nullptr;

    int stepIndex = 0;
    int clockKind = 0;
};
