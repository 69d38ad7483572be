// The bath (level 1): the girl sits in a tub, with a shower head on the wall
// and a towel near the top. Six props come in pairs from the screen's edges
// (dish and bottle, flower bowl and soap, cream bowl and honey bowl) and
// leave in pairs once used. Thirteen steps:
//
//    0 both cucumber slices from the dish onto the eyes
//    1 the bottle onto the arrow: the colour pour
//    2 the flower bowl onto the arrow: the petal throw
//    3 soap, 4 shower, 5 towel
//    6 cream (painting), 7 shower (rinses the cream), 8 towel
//    9 honey (painting), 10 shower (rinses the honey), 11 towel
//   12 both slices tapped off the eyes; the second's fall ends the level
//
// Runs on the treatment frame (treatment/TreatmentFrame.h) with the values
// of frameParams(); 80 progress cells, a snapshot overlay for the two
// painting steps, one arrow and the hint hand with its eight hint paths.
// Touches go through the held-tool protocol (treatment/HeldTool.h): input is
// locked while the background sprite runs any action or a quit popup is
// open, and only one thing is held at a time: a touch that comes while
// something is held picks nothing.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "treatment/HeldTool.h"
#include "treatment/TreatmentFrame.h"

class SettingPanel;

namespace eng {
class Event;
class ParticleSystem;
class Sprite;
class Touch;
} // namespace eng

class BathSpaView : public eng::Layer {
  public:
    static constexpr int kCellCount = 80;
    static constexpr int kPetalCount = 8;
    // Done cells that end a rub or rinse step, and markers that end a
    // painting step.
    static constexpr int kRubThreshold = 66;
    static constexpr int kPaintThreshold = 76;

    // What the finger holds (toolId).
    enum Tool {
        kNothing = 0,
        kBottle = 1,
        kFlowerBowl = 2,
        kSoap = 3,
        kShower = 4,
        kTowel = 5,
        kCream = 6,
        kMaskShower = 7, // the shower in steps 7 and 10
        kHoney = 8,
        kFirstSlice = 101,
        kSecondSlice = 102,
    };

    static eng::Scene* createScene();
    bool init() override;

    // The prop pairs for the current step (0, 2, 6 and 12; nothing else).
    void ToolEffect();
    // Starts hint path hintIndex (1 to 8; nothing else).
    void HandAnimation();
    // The bubble pulse over the foam cells.
    void ShopBubbleAnimation();
    // One tick of the drop run.
    void ShowerDropAnimation();
    // Fills the snapshot overlay and shows the step's mask.
    void VisitMask();
    // Does nothing.
    void scale_Change() {}

    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);

    static treatment::TreatmentParams frameParams();
    // The design points of progress cells 1..80.
    static const std::vector<eng::Vec2>& cellPoints();
    // Where each prop comes to rest, and where it is built and sent out to.
    struct PropPlace {
        eng::Vec2 home, built, out;
    };
    static const PropPlace& propPlace(int tool);

    // Read access for tests and tools.
    const treatment::TreatmentFrame& treatmentFrame() const { return frame; }
    int currentStep() const { return step; }
    int heldTool() const { return frame.session.toolId(); }
    int currentDoneCount() const { return frame.session.doneCount(); }
    int currentHintIndex() const { return hintIndex; }
    bool isSnapshotTaken() const { return frame.session.snapshotTaken(); }
    // Eye 1 or 2 (anything else: a far point).
    eng::Vec2 eyeTarget(int eye) const;
    eng::Vec2 petalTarget(int i) const { return i >= 0 && i < kPetalCount ? petalTargets[i] : eng::Vec2{}; }
    SettingPanel* panel() const { return settingPanel; }
    // The pickable prop of a tool id (the zone for the shower), or null.
    eng::Sprite* pickSprite(int tool) const;
    // Slice 1 or 2: the one in the dish and the one in hand or on an eye.
    eng::Sprite* dishSlice(int slice) const;
    eng::Sprite* eyeSlice(int slice) const;
    eng::Sprite* background() const { return backgroundSprite; }
    eng::Sprite* wallShower() const { return wallShowerSprite; }
    eng::Sprite* heldShower() const { return heldShowerSprite; }
    eng::Sprite* creamHand() const { return creamHandSprite; }
    eng::Sprite* heldHoney() const { return heldHoneySprite; }
    eng::Sprite* arrow() const { return arrowSprite; }
    eng::Sprite* hintHand() const { return hintHandSprite; }
    eng::Sprite* soapDirt() const { return soapDirtSprite; }
    eng::Sprite* creamDirt() const { return creamDirtSprite; }
    eng::Sprite* honeyDirt() const { return honeyDirtSprite; }
    eng::Sprite* creamMask() const { return creamMaskSprite; }
    eng::Sprite* honeyMask() const { return honeyMaskSprite; }
    eng::Sprite* colouredWater() const { return colouredWaterSprite; }
    eng::Sprite* colouredWaterFront() const { return colouredWaterFrontSprite; }
    eng::Sprite* tubWater() const { return tubWaterSprite; }
    eng::Sprite* waterFront() const { return waterFrontSprite; }
    eng::Sprite* petal(int i) const { return i >= 0 && i < kPetalCount ? petalSprites[i] : nullptr; }
    eng::Sprite* pourStream() const { return pourStreamSprite; }
    eng::Sprite* bowlFlowers() const { return bowlFlowersSprite; }
    eng::Sprite* cucumberDish() const { return cucumberDishSprite; }
    eng::Sprite* towel() const { return towelSprite; }
    eng::Sprite* showerZone() const { return showerZoneSprite; }
    eng::Sprite* collider() const { return colliderSprite; }
    eng::ParticleSystem* stepSparkle() const { return toolCompleteParticle; }
    eng::ParticleSystem* spotSparkle() const { return spotSparkleParticle; }

  private:
    // The tools as the held-tool protocol handles them, and its hooks.
    void setUpTouches();
    void picked(int tool);
    void moveHeld(int tool);
    void released(int tool);
    bool tapOffSlice(int slice);
    eng::Sprite* heldSprite(int tool) const;
    eng::Sprite* propSprite(int tool) const;
    // The touch point of the running touch (content space).
    eng::Vec2 touchPoint() const { return frame.session.touchPoint(); }

    // A prop pair by tool id: the one due first and the one that waits.
    struct PropPair {
        int due = kNothing, waiting = kNothing;
    };
    void changePair(PropPair leaving, PropPair coming, int hint, double delay, std::optional<unsigned> pulse);

    // Steps.
    void sliceMove(int slice);
    void sliceSettled(int eye);
    void pourMove();
    void petalMove();
    void soapMove();
    void showerMove();
    void towelMove();
    void paintMove(int tool);
    void maskRinseMove();

    void soapEnd();
    void showerEnd();
    void towelEnd();
    void paintEnd(int tool);
    void maskRinseEnd();
    void rinseEnd(std::function<void()> clearLayers);

    // Shared pieces.
    void armShower();
    void armTowel();
    void armProp(eng::Sprite* prop);
    void hop(eng::Sprite* sprite);
    void parkWallShower();
    bool touchSquareMeetsArrow() const;

    treatment::TreatmentFrame frame{frameParams()};

    SettingPanel* settingPanel = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Sprite* backgroundSprite = nullptr;
    eng::Sprite* wallShowerSprite = nullptr;
    eng::Sprite* showerZoneSprite = nullptr;
    eng::Sprite* tubSprite = nullptr;
    eng::Sprite* tubWaterSprite = nullptr;
    eng::Sprite* colouredWaterSprite = nullptr;
    eng::Sprite* tubFrontSprite = nullptr;
    eng::Sprite* characterSprite = nullptr;
    eng::Sprite* honeyDirtSprite = nullptr;
    eng::Sprite* creamDirtSprite = nullptr;
    eng::Sprite* soapDirtSprite = nullptr;
    eng::Sprite* creamMaskSprite = nullptr;
    eng::Sprite* honeyMaskSprite = nullptr;
    eng::Sprite* waterFrontSprite = nullptr;
    eng::Sprite* colouredWaterFrontSprite = nullptr;
    std::array<eng::Sprite*, kPetalCount> petalSprites{};
    eng::Sprite* trayPanelSprite = nullptr;
    eng::Sprite* cucumberDishSprite = nullptr;
    // Slices 1 and 2 at index 0 and 1.
    std::array<eng::Sprite*, 2> dishSliceSprites{};
    std::array<eng::Sprite*, 2> eyeSliceSprites{};
    eng::Sprite* bottleSprite = nullptr;
    eng::Sprite* pourStreamSprite = nullptr;
    eng::Sprite* flowerBowlSprite = nullptr;
    eng::Sprite* bowlFlowersSprite = nullptr;
    eng::Sprite* flowerBowlTopSprite = nullptr;
    eng::Sprite* soapSprite = nullptr;
    eng::Sprite* creamBowlSprite = nullptr;
    eng::Sprite* honeyBowlSprite = nullptr;
    eng::Sprite* honeyBowlTopSprite = nullptr;
    eng::Sprite* towelSprite = nullptr;
    eng::Sprite* heldShowerSprite = nullptr;
    eng::Sprite* creamHandSprite = nullptr;
    eng::Sprite* heldHoneySprite = nullptr;
    eng::Sprite* colliderSprite = nullptr;
    eng::Sprite* arrowSprite = nullptr;
    eng::Sprite* hintHandSprite = nullptr;
    eng::ParticleSystem* spotSparkleParticle = nullptr;
    eng::ParticleSystem* toolCompleteParticle = nullptr;
    eng::ParticleSystem* winnerStarParticle = nullptr;

    int step = 0;
    int hintIndex = 0;
    // Eye 1 and 2 at index 0 and 1; a covered eye's point is moved far off.
    std::array<eng::Vec2, 2> eyeTargets{};
    std::array<eng::Vec2, kPetalCount> petalTargets{};
    eng::BlendFunc dotBlend{};
};
