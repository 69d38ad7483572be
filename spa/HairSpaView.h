// The hair spa (level 2): the girl lies with her head over a wash basin and
// the player cleans, washes and styles her hair in steps 0 to 11; step 12
// slides the last tray page out and ends the level.
//
//   0 tap the hair          4 rinse (shower 3)      8 tap the drain cap
//   1 ten dirt pieces into  5 soap (tool 4)         9 comb (tool 7)
//     the bin (tool 1)      6 rinse (shower 5)     10 dryer (tool 8)
//   2 tap the water tap     7 lice tool (6), then  11 spray (tool 9)
//   3 shampoo (2), then       five lice in a popup
//     the rubbing hand
//
// Runs on the treatment frame (treatment/TreatmentFrame.h) with the values
// of frameParams(), without progress cells, snapshot or clock: a step's
// progress is the opacity of one sprite (the foam on the hair, the hair's
// progress overlay), a tap on an armed target (tag 10) or the count of
// binned pieces. Besides tray tools 2..9 the finger holds the rubbing hand
// (id 100) or a dirt piece (ids 101..110). The touch handlers take the list
// of touches and hand them to the frame's held-tool protocol, which works on
// the last one; input is locked while the background runs any action or a
// quit popup is open.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "treatment/Popup.h"
#include "treatment/TreatmentFrame.h"

class SettingPanel;

namespace eng {
class Event;
class EventListenerTouchAllAtOnce;
class ParticleSystem;
class Sprite;
class Touch;
} // namespace eng

class HairSpaView : public eng::Layer {
  public:
    static constexpr int kToolCount = 9;
    static constexpr int kDirtCount = 10;
    static constexpr int kLiceCount = 5;
    static constexpr int kCutHairCount = 3;
    static constexpr int kHandId = 100;
    // Dirt piece k is held as kHandId + k.
    static constexpr int kLastDirtId = kHandId + kDirtCount;
    static constexpr int kLastStep = 12;

    static eng::Scene* createScene();
    bool init() override;

    // The entry of the current step: a tap hint, the bin's slides, a tray
    // page, or at step 12 the level end.
    void ToolEntryEffect();
    // Opens the lice popup (the lice tool has reached its target).
    void JooPopupOpen();
    // Touches off now and on again after `delay` seconds.
    void setToucheOff(float delay);
    // Touches on when `value` is not 0, off when it is.
    void setTouche(float value);
    // The blink loop from the start again.
    void ResetEyeBlick();
    void EyeBlickClose();

    virtual void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    virtual void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    virtual void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

    // The frame parameters of this scene.
    static treatment::TreatmentParams frameParams();
    // Design points of dirt pieces 1..10 (and their rings).
    static eng::Vec2 dirtPoint(int k);
    // The square the styling tools work in.
    static eng::Rect stylingSquare();

    // Read access for tests and tools.
    const treatment::TreatmentFrame& treatmentFrame() const { return frame; }
    int currentStep() const { return step; }
    int heldTool() const { return frame.session.toolId(); }
    int currentDoneCount() const { return frame.session.doneCount(); }
    bool isLicePopupOpen() const { return licePopup.isOpen(); }
    int liceTappedCount() const { return liceTapped; }
    SettingPanel* panel() const { return settingPanel; }
    eng::EventListenerTouchAllAtOnce* listener() const { return touchListener; }
    eng::Sprite* tool(int k) const;
    eng::Sprite* hand() const { return handSprite; }
    eng::Sprite* dirtPiece(int k) const;
    eng::Sprite* dirtRing(int k) const;
    eng::Sprite* binDirt(int k) const;
    eng::Sprite* louse(int k) const;
    eng::Sprite* cutHair(int k) const;
    eng::Layer* liceLayer() const { return licePopup.layer(); }
    eng::Sprite* hair() const { return hairSprite; }
    eng::Sprite* hairOverlay() const { return hairOverlaySprite; }
    eng::Sprite* hairFoam() const { return hairFoamSprite; }
    eng::Sprite* shampooDrops() const { return shampooDropsSprite; }
    eng::Sprite* shampooDirt() const { return shampooDirtSprite; }
    eng::Sprite* soapDirt() const { return soapDirtSprite; }
    eng::Sprite* tapHit() const { return tapHitSprite; }
    eng::Sprite* tapKnob() const { return tapKnobSprite; }
    eng::Sprite* cap() const { return capSprite; }
    eng::Sprite* basinWater() const { return basinWaterSprite; }
    eng::Sprite* wetHair() const { return wetHairSprite; }
    eng::Sprite* waterStream() const { return waterStreamSprite; }
    eng::Sprite* eyeBlink() const { return eyeBlinkSprite; }
    eng::Sprite* arrow() const { return arrowSprite; }
    eng::Sprite* bottleDrop() const { return bottleDropSprite; }
    eng::ParticleSystem* stepSparkle() const { return toolCompleteParticle; }
    eng::ParticleSystem* spotSparkle() const { return spotSparkleParticle; }
    eng::ParticleSystem* dryerAir() const { return dryerParticle; }
    eng::ParticleSystem* sprayMist() const { return sprayParticle; }

  private:
    // The protocol's hooks: a touch before the pick (taps, the popup, the
    // hand and the dirt pieces), a tool's pick effects, every move of what
    // is held, and a release.
    void setUpHeldTools();
    bool touched(const eng::Touch* touch);
    void pickEffects(int k);
    void moveHeld(int id);
    void releasing(int id);

    void tapHair();
    void tapWaterTap();
    void tapDrainCap();
    void tapLice(eng::Vec2 point);
    void pickDirt(int k);

    // Moves, by what is held.
    void moveDirt(int k);
    void moveBottle();
    void moveHand();
    void moveShower(int k);
    void moveSoap();
    void moveLiceTool();
    void moveStylingTool(int k);
    void combRub();

    // Goals and step ends.
    void binDirtPiece(int k);
    void dirtBinned();
    void pour();
    void handEnd();
    void rinseEnd(int k);
    void soapEnd();
    void dropLiceTool();
    void stylingEnd(int k);
    void countLouse();
    void closeLicePopup();

    // Shared pieces.
    void nextStep();
    void armTapTarget(eng::Sprite* target);
    void showRingsOfPiecesLeft();
    void hideArrow();
    void praise();
    static std::string idlePicture(int k);

    treatment::TreatmentFrame frame{frameParams()};
    treatment::DimmedPopup licePopup;

    SettingPanel* settingPanel = nullptr;
    eng::EventListenerTouchAllAtOnce* touchListener = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* backWallSprite = nullptr;
    eng::Sprite* capSprite = nullptr;
    eng::Sprite* backgroundSprite = nullptr;
    eng::Sprite* tapSprite = nullptr;
    eng::Sprite* tapKnobSprite = nullptr;
    eng::Sprite* basinWaterSprite = nullptr;
    eng::Sprite* waterStreamSprite = nullptr;
    eng::Sprite* tapHitSprite = nullptr;
    eng::Sprite* eyeWhiteSprite = nullptr;
    eng::Sprite* eyeBallSprite = nullptr;
    eng::Sprite* characterSprite = nullptr;
    eng::Sprite* eyeBlinkSprite = nullptr;
    eng::Sprite* hairSprite = nullptr;
    eng::Sprite* hairOverlaySprite = nullptr;
    eng::Sprite* soapDirtSprite = nullptr;
    eng::Sprite* shampooDirtSprite = nullptr;
    // Index = dirt piece 1..10; entry 0 is never used.
    eng::Sprite* dirtPieceSprites[kDirtCount + 1] = {};
    eng::Sprite* dirtRingSprites[kDirtCount + 1] = {};
    eng::Sprite* binDirtSprites[kDirtCount + 1] = {};
    eng::Sprite* wetHairSprite = nullptr;
    eng::Sprite* shampooDropsSprite = nullptr;
    eng::Sprite* hairFoamSprite = nullptr;
    eng::Sprite* trayPanelSprite = nullptr;
    eng::Sprite* bottleDropSprite = nullptr;
    eng::Sprite* arrowSprite = nullptr;
    eng::Sprite* hintHandSprite = nullptr;
    eng::ParticleSystem* spotSparkleParticle = nullptr;
    eng::ParticleSystem* toolCompleteParticle = nullptr;
    eng::Sprite* colliderSprite = nullptr;
    eng::Sprite* handSprite = nullptr;
    // Index 1..3 and 1..5; entry 0 is never used.
    eng::Sprite* cutHairSprites[kCutHairCount + 1] = {};
    eng::Sprite* liceSprites[kLiceCount + 1] = {};
    eng::Sprite* liceCloseUpSprite = nullptr;
    eng::Sprite* liceHairUpSprite = nullptr;
    eng::ParticleSystem* dryerParticle = nullptr;
    eng::ParticleSystem* sprayParticle = nullptr;

    int step = 0;
    int liceTapped = 0;
};
