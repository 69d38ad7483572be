// The face spa (level 3): a girl's face close up and a tray of 19 tools used
// in steps 0 to 17 (soap, rinse and towel; three masks, each painted, rinsed
// and dried; tweezers for the brow hairs; the dark circles; a nose strip and
// two cucumber slices under a wait clock; steam and spray); step 18 slides
// the tray out and ends the level.
//
// Runs on the treatment frame (treatment/TreatmentFrame.h) with the values
// of frameParams(), and on its held-tool protocol (treatment/HeldTool.h)
// with its tool table and step rules. Tray sprites 1..19 are tools, 20..26
// decoration that is never picked. The touch handlers take one touch each;
// input is locked while the background sprite runs any action or a quit
// popup is open.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "treatment/TreatmentFrame.h"

class SettingPanel;

namespace eng {
class Event;
class ParticleSystem;
class Sprite;
class Touch;
} // namespace eng

class SpaView : public eng::Layer {
  public:
    // The tools by tray number.
    static constexpr int kSoap = 1, kShower = 2, kTowel = 3;
    static constexpr int kMaskBrush1 = 4, kMaskShower1 = 5, kMaskTowel1 = 6;
    static constexpr int kMaskBrush2 = 7, kMaskShower2 = 8, kMaskTowel2 = 9;
    static constexpr int kMaskBrush3 = 10, kMaskShower3 = 11, kMaskTowel3 = 12;
    static constexpr int kTweezers = 13, kDarkCircleTool = 14, kNoseStrip = 15;
    static constexpr int kFirstSlice = 16, kSecondSlice = 17, kSteamer = 18, kSpray = 19;
    static constexpr int kToolCount = 19;
    static constexpr int kTraySpriteCount = 26;
    static constexpr int kCellCount = 95;
    static constexpr int kBrowHairCount = 20;
    // Done cells (or markers) that end a rub step and a paint step.
    static constexpr int kRubThreshold = 91;
    static constexpr int kPaintThreshold = 71;

    static eng::Scene* createScene();
    bool init() override;

    // The page change for the current step.
    void ToolMoveEffect();
    // The bubble pulse over the foam cells.
    void ShopBubbleAnimation();
    // One call of the drop run.
    void ShowerDropAnimation();
    // Opens the wait clock; set clockKind first.
    void OpenClock();
    // The clock's tick; its close hands back by clockKind.
    void UpdateClockTime();
    // Fills the snapshot overlay and shows the step's mask.
    void VisitMask();
    // Shut the eyes (stop the blink loop, show the closed eyes) and open
    // them again (restart the loop). The touch handlers do the same steps.
    void EyeBlickClose();
    void ResetEyeBlick();

    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);

    // The frame parameters of this scene.
    static treatment::TreatmentParams frameParams();
    // The design points of progress cells 1..95.
    static const std::vector<eng::Vec2>& cellPoints();

    // Read access for tests and tools.
    const treatment::TreatmentFrame& treatmentFrame() const { return frame; }
    int currentStep() const { return step; }
    int heldTool() const { return frame.session.toolId(); }
    int currentDoneCount() const { return frame.session.doneCount(); }
    bool areEyesShut() const { return eyesShut; }
    int currentClockKind() const { return clockKind; }
    eng::Vec2 sliceTarget(int k) const { return k == 1 || k == 2 ? sliceTargets[k] : eng::Vec2{}; }
    SettingPanel* panel() const { return settingPanel; }

  private:
    // The scene's part in the held-tool protocol.
    bool tapOffPlaced(int tool);
    void pickEffects(int tool);
    void moveTool(int tool);
    void releaseEffects(int tool);

    // Steps: each move runs its rules, each end hands the protocol its step end.
    void soapMove();
    void rinseMove();
    void towelMove(int towelStep);
    void paintMove(int tool);
    void maskRinseMove(int tool);
    void tweezersMove();
    void darkCircleMove();
    void noseStripMove();
    void sliceMove(int tool);
    void steamMove();
    void sprayMove();

    void soapEnd();
    // The first rinse (the shower) and each mask's rinse.
    void rinseEnd(int tool);
    void towelEnd();
    void paintEnd(int tool);
    void tweezersEnd();
    void darkCircleEnd();
    void steamEnd();
    void sprayEnd();

    void tapOffNoseStrip();
    void tapOffSlice(int tool);
    void clockClosed();

    void shutEyes();
    void openEyes();

    treatment::TreatmentFrame frame{frameParams()};

    SettingPanel* settingPanel = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* backgroundSprite = nullptr;
    eng::Sprite* eyeWhiteSprite = nullptr;
    eng::Sprite* eyeBallSprite = nullptr;
    eng::Sprite* faceSprite = nullptr;
    eng::Sprite* steamDirtSprite = nullptr;
    eng::Sprite* sprayDirtSprite = nullptr;
    eng::Sprite* noseDirtSprite = nullptr;
    eng::Sprite* maskDirtSprite = nullptr;
    eng::Sprite* soapDirtSprite = nullptr;
    eng::Sprite* leftDarkCircleSprite = nullptr;
    eng::Sprite* rightDarkCircleSprite = nullptr;
    eng::Sprite* browHairs[kBrowHairCount + 1] = {};
    eng::Sprite* hairSprite = nullptr;
    eng::Sprite* maskSprite = nullptr;
    eng::Sprite* eyeBlinkSprite = nullptr;
    eng::Sprite* trayPanelSprite = nullptr;
    eng::Sprite* colliderSprite = nullptr;
    eng::Sprite* arrowSprite = nullptr;
    eng::Sprite* secondArrowSprite = nullptr;
    eng::Sprite* hintHandSprite = nullptr;
    eng::ParticleSystem* toolCompleteParticle = nullptr;
    eng::ParticleSystem* spotSparkleParticle = nullptr;
    eng::ParticleSystem* steamParticle = nullptr;
    eng::ParticleSystem* sprayParticle = nullptr;
    eng::ParticleSystem* winnerStarParticle = nullptr;

    // Index 1 and 2; a taken target moves to (100000, 100000).
    eng::Vec2 sliceTargets[3] = {{}, {225, 660}, {400, 660}};
    int step = 0;
    bool eyesShut = false;
    int clockKind = 0;
};
