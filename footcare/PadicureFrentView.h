// The first pedicure scene (level 4): a lower leg from the front and six tray
// tools on three pages: soap, shower and towel on the progress cells; the ice
// cream and the trimmer erase a snapshot of the ice patches and the cracked
// skin; the lotion fades the clean leg in. When the last page has slid the
// tray away the scene hands over to the second pedicure scene through a 0.5 s
// fade; the level ends there, so this scene makes no level-end call.
//
// Runs on the treatment frame (treatment/TreatmentFrame.h) with the values of
// frameParams(). Tray sprites 1..6 are tools, 7..10 decoration of the second
// page that is never picked. The touches go through the held-tool protocol
// (treatment/HeldTool.h) with this scene's tool table and step rules; input is
// locked while the background sprite runs any action or a quit popup is open.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "treatment/TreatmentFrame.h"
#include "treatment/WashSteps.h"

class SettingPanel;

namespace eng {
class Event;
class ParticleSystem;
class Sprite;
class Touch;
} // namespace eng

class PadicureFrentView : public eng::Layer {
  public:
    static constexpr int kToolCount = 6;
    static constexpr int kTraySpriteCount = 10;
    static constexpr int kCellCount = 190;
    // Done cells that end the soap, rinse and dry steps.
    static constexpr int kWashThreshold = 176;
    // The erasing steps end when more markers than these are cleared.
    static constexpr int kIceMarkers = 180;
    static constexpr int kCrackMarkers = 90;
    // The lotion step ends on the move that finds the clean leg above this.
    static constexpr int kLotionOpacity = 250;
    // From the lotion step's end to the hand-over's fade: return, delay, page.
    static constexpr double kHandOverDelay = 1.8;

    static eng::Scene* createScene();
    bool init() override;

    // The page change for the current step.
    void ToolMoveEffect();
    // The bubble pulse over the foam cells.
    void ShopBubbleAnimation();
    // One call of the drop run.
    void ShowerDropAnimation();
    // Fills the snapshot overlay for the current erasing step.
    void VisitMask();

    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

    static treatment::TreatmentParams frameParams();
    // The design points of progress cells 1..190.
    static const std::vector<eng::Vec2>& cellPoints();
    // How tool k (1..6) follows the finger: y limit, collider scale, offset.
    static treatment::HoldParams holdOf(int tool);

    // Read access for tests and tools.
    const treatment::TreatmentFrame& treatmentFrame() const { return frame; }
    int currentStep() const { return stepIndex; }
    int heldTool() const { return frame.session.toolId(); }
    int currentProgress() const { return frame.session.doneCount(); }
    bool isMaskRendered() const { return frame.session.snapshotTaken(); }
    bool isHandOverWaiting() const { return handOverWaiting; }
    SettingPanel* panel() const { return settingPanel; }

  private:
    // The tool table and step rules of the held-tool protocol.
    void setUpTools();
    // The held tool's work on each move.
    void moveTool(int tool);

    void eraseMove(int tool);
    void lotionMove();

    void eraseEnd(int tool);
    void lotionEnd();

    static std::string idlePicture(int tool);
    // The fade to the second scene, held while a quit popup is open.
    void handOver();

    treatment::TreatmentFrame frame{frameParams()};
    treatment::WashSteps wash{frame};

    SettingPanel* settingPanel = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* legSprite = nullptr;
    eng::Sprite* cleanLegSprite = nullptr;
    eng::Sprite* crackLayer = nullptr;
    eng::Sprite* iceLayer = nullptr;
    eng::Sprite* soapDirtLayer = nullptr;
    eng::Sprite* colliderSprite = nullptr;
    eng::ParticleSystem* stepParticle = nullptr;

    int stepIndex = 0;
    bool handOverWaiting = false;
};
