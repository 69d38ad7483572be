/*
 * Runs a bath treatment as a chain of steps numbered 0 to 12, in which the finger drags props onto
 * a girl in a tub. Touches go to the frame's held-tool session, which calls back through the table
 * and rules made in setUpTouches: one hook dresses the picked prop, one passes a drag to that
 * tool's move method, one puts a released prop back on offer. A move method tests the touch
 * against its target or counts cells, and at its goal an end method or action chain advances the
 * step and arms what comes next. The step, the hint index and the props' opacity carry the state
 * between them.
 */
#include "spa/BathSpaView.h"

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"

using namespace eng;
using treatment::kActiveOpacity;
using treatment::kDoneTag;
using treatment::kEndlessRounds;
using treatment::kIdleOpacity;
using treatment::playSound;
using treatment::ReturnMotion;
using treatment::stopAllSounds;

namespace {

// Opacity of a prop on screen that is not due (or has been used).
constexpr int kWaitingOpacity = 150;
// Serves both as a parking place and as a "no target" value: eyeTarget returns it for a bad
// number, and an eye that has received its slice gets it as its target, so a touch on the screen
// can't reach that eye again.
constexpr Vec2 kFarAway{100000, 100000};
constexpr Vec2 kTowelHome{273, 908};
// Three uses must agree on this point: where the wall shower is built, where the held shower
// returns on release, and where parkWallShower puts the wall shower back.
constexpr Vec2 kWallShowerHome{163, 714};
constexpr Vec2 kStepSparklePoint{380, 620};
constexpr Vec2 kTapHintPoint{488, 869};
constexpr Vec2 kBottleArrow{185, 540};
constexpr Vec2 kFlowerBowlArrow{320, 645};
constexpr Vec2 kPourPoint{117, 527};
// The bowl sweeps from here to kThrowEnd in 3 seconds. The petals' start points in petalMove are
// computed separately to run roughly along the same line, so a change here needs one there.
constexpr Vec2 kThrowStart{125, 605};
constexpr Vec2 kThrowEnd{605, 765};
constexpr Vec2 kShowerOffset{-170, 120};
// Used twice on purpose: for holding the honey tool away from the finger and for placing the paint
// stroke. With two different values the paint would appear away from the tool.
constexpr Vec2 kHoneyOffset{-90, 50};
constexpr Size kTouchSquare{50, 50};
// The eyes are 65 apart across, so their two squares of 100 overlap by 35; sliceMove settles which
// eye wins there.
constexpr Size kEyeSquare{100, 100};

// Input locks, in seconds. Those for the pour and the throw are tied to the action chains in
// pourMove and petalMove, so lengthening a chain means checking its lock too.
constexpr double kStartLock = 1.5;
constexpr double kPlacingLock = 1.2;
constexpr double kPourLock = 5.5;
constexpr double kThrowLock = 4.0;
constexpr double kStepEndLock = 0.6;
constexpr double kReleaseLock = 0.8;
constexpr double kTapOffLock = 1.0;
// The rinse of a mask lowers the step's dirt layer and mask by this much
// for every drop it counts.
constexpr double kMaskRinseFade = 3.5;

const treatment::PlaceParams kSlicePlacing{0.2, 1.1f, 0.3, 1.0f, 0.3};
// A slice drops straight down: lift and lift time are zero, and it falls 300 in half a second. The
// lock of 1 second outlasts that fall.
treatment::TapOffParams sliceTapOff() {
    treatment::TapOffParams p;
    p.lock = kTapOffLock;
    p.sound = "Tap.mp3";
    p.opacity = std::nullopt;
    p.lift = 0;
    p.liftTime = 0;
    p.drop = 300;
    p.dropTime = 0.5;
    return p;
}

// Entry n - 1 of the table below belongs to hint index n. The order matters beyond the lookup:
// sliceSettled and soapEnd reach their next path by adding 1 to the index (slices 1 to bottle 2,
// soap 4 to shower 5).
struct HintPath {
    Vec2 start, end;
    double time;
};
// Hint paths 1..8: the slices, the bottle, the flower bowl, the soap, the
// shower, the towel, the cream and the honey.
const HintPath kHintPaths[8] = {
    {{176, 197}, {487, 850}, 2},   {{408, 316}, {236, 431}, 1},   {{147, 222}, {322, 544}, 1},
    {{389, 316}, {368, 582}, 1},   {{106, 858}, {358, 588}, 1.5}, {{283, 878}, {358, 566}, 1.5},
    {{152, 195}, {376, 592}, 1.5}, {{390, 315}, {363, 589}, 1.5},
};

// Left-hand props are built and sent out 800 to the left of their home,
// right-hand props 800 to the right; the bottle is built lower and slides
// in on a slant.
const BathSpaView::PropPlace kDishPlace{{133, 205}, {-667, 205}, {-667, 205}};
// The one place whose built and leaving points differ: they share x = 385 + 800 = 1185 but have y
// 595 and 395.
const BathSpaView::PropPlace kBottlePlace{{385, 395}, {1185, 595}, {1185, 395}};
const BathSpaView::PropPlace kFlowerBowlPlace{{106, 232}, {-694, 232}, {-694, 232}};
const BathSpaView::PropPlace kSoapPlace{{372, 333}, {1172, 333}, {1172, 333}};
const BathSpaView::PropPlace kCreamBowlPlace{{120, 220}, {-680, 220}, {-680, 220}};
const BathSpaView::PropPlace kHoneyBowlPlace{{360, 340}, {1160, 340}, {1160, 340}};
// Returned for tools that don't slide in and out, such as the shower and the towel.
const BathSpaView::PropPlace kNoPlace{};

// The point must be in the space of the node's parent, since that is where a bounding box lives. A
// null node holds nothing.
bool boxHolds(const Node* node, Vec2 point) {
    return node && node->getBoundingBox().containsPoint(point);
}

} // namespace

// --- construction and set-up ---

Scene* BathSpaView::createScene() {
    return createActivityScene<BathSpaView>();
}

// Anything not set here keeps the default of TreatmentParams. Later code reads the bubble, drop
// run and hop values back through frame.params(), so this is the place to tune them.
treatment::TreatmentParams BathSpaView::frameParams() {
    treatment::TreatmentParams p;
    p.listenerKind = treatment::ListenerKind::OneByOne;
    p.backgroundPicture = "SpaView_Bg.png";
    p.startLock = kStartLock;
    p.firstTrayCall = 0.5;
    p.cells.count = kCellCount;
    p.cells.foamPicture = "ShopFoamParticules.png";
    p.cells.foamScale = 1;
    p.cells.dropPicture = "WaterDropHair.png";
    p.cells.dropScale = 0.5f;
    p.bubble.blocks = 16;
    // The bath's first rinse only clears the foam flag: the pulses that are
    // swelling finish their round and stop by themselves.
    p.bubble.stoppedByRinse = false;
    p.collider = {"SpaShopPenal.png", kFarAway, 1, true, -100, 0};
    p.arrows.count = 1;
    p.arrows.position = {285, 395};
    p.arrows.scale = 0.7f;
    p.arrows.z = 10;
    p.snapshot.present = true;
    p.snapshot.dotScale = 0.6f;
    p.snapshot.resetSceneScaleOnStroke = true;
    return p;
}

// Entry i is the point of cell i + 1, so cell 1 lies at (26, 443) and cell 80, the last, at (408,
// 606). Cell 0 has no point here; init parks it. The list is built on the first call and shared
// afterwards by reference.
const std::vector<Vec2>& BathSpaView::cellPoints() {
    static const std::vector<Vec2> points = {
        // 1..34: the left side, top down, rows of five.
        {26, 443},
        {14, 463},
        {13, 493},
        {45, 490},
        {30, 520},
        {60, 520},
        {90, 520},
        {120, 520},
        {150, 520},
        {30, 550},
        {60, 550},
        {90, 550},
        {120, 550},
        {150, 550},
        {30, 580},
        {60, 580},
        {90, 580},
        {120, 580},
        {150, 580},
        {30, 610},
        {60, 610},
        {90, 610},
        {120, 610},
        {150, 610},
        {30, 640},
        {60, 640},
        {90, 640},
        {120, 640},
        {150, 640},
        {30, 670},
        {60, 670},
        {90, 670},
        {120, 670},
        {150, 670},
        // 35..65: the band across to the right side.
        {203, 674},
        {240, 690},
        {280, 690},
        {320, 690},
        {360, 690},
        {400, 690},
        {440, 690},
        {230, 735},
        {270, 735},
        {310, 735},
        {350, 735},
        {390, 735},
        {430, 735},
        {481, 785},
        {520, 775},
        {555, 760},
        {590, 745},
        {585, 700},
        {611, 724},
        {240, 770},
        {280, 770},
        {320, 770},
        {360, 770},
        {400, 770},
        {440, 770},
        {250, 660},
        {300, 660},
        {350, 660},
        {400, 660},
        {450, 660},
        {500, 660},
        // 66..80: the middle.
        {372, 651},
        {410, 645},
        {450, 640},
        {470, 620},
        {340, 630},
        {440, 600},
        {360, 575},
        {400, 565},
        {445, 570},
        {323, 606},
        {350, 600},
        {380, 620},
        {460, 560},
        {398, 591},
        {408, 606},
    };
    return points;
}

// Both slices share the dish's place, because it is the dish that slides and the slices ride in it
// as children.
const BathSpaView::PropPlace& BathSpaView::propPlace(int tool) {
    switch (tool) {
    case kFirstSlice:
    case kSecondSlice:
        return kDishPlace;
    case kBottle:
        return kBottlePlace;
    case kFlowerBowl:
        return kFlowerBowlPlace;
    case kSoap:
        return kSoapPlace;
    case kCream:
        return kCreamBowlPlace;
    case kHoney:
        return kHoneyBowlPlace;
    default:
        return kNoPlace;
    }
}

bool BathSpaView::init() {
    if (!Layer::init()) return false;

    // Comes first, since the panel, content layer and background fetched below exist only once the
    // frame is built.
    frame.build(this, currentScreenFit());
    settingPanel = frame.panel();
    contentLayer = frame.content();
    backgroundSprite = frame.background();

    // Sprites are added without a z order, so among children of one parent the order of these
    // calls is the drawing order: a later one covers an earlier one. Positions are in the parent's
    // space, and the parent keeps the sprite alive while the members hold plain pointers.
    auto add = [](Node* parent, const std::string& picture, Vec2 position) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        parent->addChild(sprite);
        return sprite;
    };
    auto addContent = [&](const std::string& picture, Vec2 position) {
        return add(contentLayer, picture, position);
    };

    // The wall, the tub and the girl.
    wallShowerSprite = addContent("SpaShowerPanle.png", kWallShowerHome);
    // The zone is an invisible touch area. Its opacity is still meaningful: it is the flag that
    // tells the shower's pick test whether the shower is due.
    showerZoneSprite = addContent("SpaShopPenal.png", {85, 830});
    showerZoneSprite->setScale(1.5f);
    showerZoneSprite->setVisible(false);
    showerZoneSprite->setOpacity(kIdleOpacity);
    tubSprite = addContent("SpaViewTube.png", {188, 520});
    tubWaterSprite = addContent("SpaViewTubeWater.png", {188, 520});
    // The coloured water lies over the plain water at opacity 0 and is faded in by the pour. Its
    // front half, built further down, works the same way, so the two must change together.
    colouredWaterSprite = addContent("SpaViewTubeWater_1.png", {188, 520});
    colouredWaterSprite->setOpacity(0);
    tubFrontSprite = addContent("SpaViewTubeFront.png", {188, 520});
    characterSprite = addContent("Spa_Chacrter.png", {188, 520});
    honeyDirtSprite = addContent("SpaHunnyDurt.png", {310, 637});
    creamDirtSprite = addContent("SpaCreamDurt.png", {310, 637});
    soapDirtSprite = addContent("SpaShopDurt.png", {310, 637});
    // The masks are added before the snapshot overlay and so lie beneath it. VisitMask depends on
    // that: the overlay's picture hides a mask that has just been made visible.
    creamMaskSprite = addContent("SpaCreamMask.png", {311, 618});
    creamMaskSprite->setVisible(false);
    honeyMaskSprite = addContent("SpaHumnnyMask.png", {311, 618});
    honeyMaskSprite->setVisible(false);

    frame.buildSnapshotOverlay();
    frame.buildDot();
    dotBlend = frame.snapshot.blend();

    // The cells; cell 0 (the foam-present flag) is parked far off.
    frame.buildCells(cellPoints());
    frame.cells.foam(0)->setPosition(kFarAway);
    frame.cells.drop(0)->setPosition(kFarAway);

    // Added after the girl, the overlay and the cells, so the water's front covers the parts of
    // them that are under the surface.
    waterFrontSprite = addContent("SpaViewTubeWater_1Frent.png", {188, 520});
    colouredWaterFrontSprite = addContent("SpaViewTubeWater_1Frent.png", {188, 520});
    colouredWaterFrontSprite->setOpacity(0);
    for (int i = 0; i < kPetalCount; ++i) {
        petalSprites[i] = addContent("SpaFlowerMove.png", {0, 0});
        petalSprites[i]->setVisible(false);
    }
    // Resting points by petal number; petalMove reads entry i for petal i, so there must be one
    // for every petal.
    petalTargets = {Vec2{34, 442},  Vec2{125, 418}, Vec2{179, 471}, Vec2{255, 439},
                    Vec2{361, 500}, Vec2{291, 624}, Vec2{487, 534}, Vec2{529, 602}};

    // The tray backdrop and the props, off screen.
    trayPanelSprite = addContent("SpaToolPanle.png", {224, 150});
    cucumberDishSprite = addContent("SpaCacumberDish.png", kDishPlace.built);
    cucumberDishSprite->setOpacity(kIdleOpacity);
    // A slice exists twice: this one lies in the dish, positioned in the dish's space, and a
    // second one on the content layer follows the finger and ends up on an eye. Picking hides the
    // first and moves the second.
    dishSliceSprites[0] = add(cucumberDishSprite, "SpaCucumbr_0.png", {74, 75});
    dishSliceSprites[1] = add(cucumberDishSprite, "SpaCucumbr_0.png", {165, 75});
    eyeSliceSprites[0] = addContent("SpaCucumbr_1.png", kFarAway);
    eyeSliceSprites[1] = addContent("SpaCucumbr_1.png", kFarAway);
    bottleSprite = addContent("ColorBottlePanle.png", kBottlePlace.built);
    bottleSprite->setOpacity(kWaitingOpacity);
    // As a child of the bottle the stream travels with it, and pourMove merely has to show and
    // hide it. Its two-picture animation, started below, keeps running while it is hidden.
    pourStreamSprite = add(bottleSprite, "ColorBottleAnim_1.png", {216, 39});
    pourStreamSprite->setVisible(false);
    flowerBowlSprite = addContent("SpaFlowerBowalPenal.png", kFlowerBowlPlace.built);
    flowerBowlSprite->setOpacity(kWaitingOpacity);
    bowlFlowersSprite = add(flowerBowlSprite, "SpaFlowerPenal.png", {170, 133});
    const Size bowlSize = flowerBowlSprite->getContentSize();
    flowerBowlTopSprite =
        add(flowerBowlSprite, "SpaFlowerBowalUp.png", {bowlSize.width / 2, bowlSize.height / 2});
    soapSprite = addContent("SpaShopPenal.png", kSoapPlace.built);
    soapSprite->setOpacity(kWaitingOpacity);
    creamBowlSprite = addContent("ShopCreamBowl.png", kCreamBowlPlace.built);
    creamBowlSprite->setOpacity(kWaitingOpacity);
    honeyBowlSprite = addContent("SpaHunnyBowl.png", kHoneyBowlPlace.built);
    honeyBowlSprite->setOpacity(kWaitingOpacity);
    honeyBowlTopSprite = add(honeyBowlSprite, "SpaHunnyBowlUp.png", {95, 73});
    honeyBowlTopSprite->setOpacity(kWaitingOpacity);
    eyeTargets = {Vec2{475, 890}, Vec2{540, 885}};
    pourStreamSprite->runAction(
        RepeatForever::create(Animate::create({"ColorBottleAnim_1.png", "ColorBottleAnim_2.png"}, 0.5)));

    // The towel and what the finger holds in place of a prop.
    towelSprite = addContent("SpaTowelPanle.png", kTowelHome);
    towelSprite->setOpacity(kIdleOpacity);
    heldShowerSprite = addContent("SpaShowerMove_1.png", kFarAway);
    heldShowerSprite->setAnchorPoint({0.9f, 0.84f});
    heldShowerSprite->runAction(
        RepeatForever::create(Animate::create({"SpaShowerMove_2.png", "SpaShowerMove_3.png"}, 0.2)));
    creamHandSprite = addContent("SpaCreamHand.png", kFarAway);
    heldHoneySprite = addContent("SpaHunnyMovble.png", kFarAway);
    heldHoneySprite->setAnchorPoint({0.8f, 0.2f});
    // Drawn but never seen: parked far off, behind the background.
    colliderSprite = frame.buildCollider();

    step = 0;
    // The first props come in through a delayed call, so the rest of the set-up, including the
    // hint hand that ToolEffect leads to, is finished by then.
    frame.startFirstTrayCall([this] { ToolEffect(); });

    spotSparkleParticle =
        treatment::addStoppedParticle("ToolComplatePartical.plist", {320, 550}, contentLayer, 30, 1);
    toolCompleteParticle =
        treatment::addStoppedParticle("ToolCompleteParticle.plist", {320, 550}, contentLayer, 30, 1);
    arrowSprite = frame.buildArrows().front();
    frame.buildHintHand();
    hintHandSprite = frame.hintHand.sprite();
    winnerStarParticle =
        treatment::addStoppedParticle("WinnerStarParticle.plist", {320, 568}, contentLayer, 30, 1);

    // Must come after the sprites and particles are built: the table and the rules copy their
    // pointers, and an earlier call would store null ones.
    setUpTouches();
    frame.bindTouches(treatment::OneByOneHandlers{
        [this](Touch* t, Event* e) { return onTouchBegan(t, e); },
        [this](Touch* t, Event* e) { onTouchMoved(t, e); },
        [this](Touch* t, Event* e) { onTouchEnded(t, e); },
    });
    return true;
}

// Eyes are numbered from 1 while the array starts at 0. The returned point changes during play, as
// sliceSettled overwrites the target of an eye that is taken.
Vec2 BathSpaView::eyeTarget(int eye) const {
    return eye == 1 || eye == 2 ? eyeTargets[static_cast<size_t>(eye) - 1] : kFarAway;
}

Sprite* BathSpaView::dishSlice(int slice) const {
    return slice == 1 || slice == 2 ? dishSliceSprites[static_cast<size_t>(slice) - 1] : nullptr;
}

Sprite* BathSpaView::eyeSlice(int slice) const {
    return slice == 1 || slice == 2 ? eyeSliceSprites[static_cast<size_t>(slice) - 1] : nullptr;
}

// The sprite that stands for a tool where it waits. The slices get null here, because they are
// picked inside the dish; propSprite and heldSprite handle them before they fall back on this
// method.
Sprite* BathSpaView::pickSprite(int tool) const {
    switch (tool) {
    case kBottle:
        return bottleSprite;
    case kFlowerBowl:
        return flowerBowlSprite;
    case kSoap:
        return soapSprite;
    case kShower:
    case kMaskShower:
        return showerZoneSprite;
    case kTowel:
        return towelSprite;
    case kCream:
        return creamBowlSprite;
    case kHoney:
        return honeyBowlSprite;
    default:
        return nullptr;
    }
}

// The prop that comes and goes for a tool id (the dish for the slices).
Sprite* BathSpaView::propSprite(int tool) const {
    return tool == kFirstSlice || tool == kSecondSlice ? cucumberDishSprite : pickSprite(tool);
}

// What moves with the finger for a tool id.
Sprite* BathSpaView::heldSprite(int tool) const {
    switch (tool) {
    case kShower:
    case kMaskShower:
        return heldShowerSprite;
    case kCream:
        return creamHandSprite;
    case kHoney:
        return heldHoneySprite;
    case kFirstSlice:
    case kSecondSlice:
        // Slice ids are 100 plus the slice number, so 101 gives slice 1 and 102 gives slice 2.
        // setUpTouches builds the ids by the same sum, so the two constants can't be renumbered
        // alone.
        return eyeSlice(tool - 100);
    default:
        return pickSprite(tool);
    }
}

// --- props, hint paths, bubble pulse and drop run ---

// The pair on screen leaves (when there is one) and the next comes: the
// due prop with its hint path, the other waiting.
void BathSpaView::changePair(PropPair leaving, PropPair coming, int hint, double delay,
                             std::optional<unsigned> pulse) {
    // A default pair stands for nothing on screen, as at the first call, and is skipped here. The
    // coming pair has no such check, so both of its tools must be real ones.
    for (int tool : {leaving.due, leaving.waiting})
        if (tool != kNothing) treatment::slideOut(propSprite(tool), propPlace(tool).out);
    // The hint starts from the slide's callback, not from here, so the hand doesn't point at a
    // prop that is still on its way. The delay gives the leaving pair time to clear the place.
    treatment::slideIn(
        propSprite(coming.due), propPlace(coming.due).home, kActiveOpacity, delay,
        [this, hint] {
            hintIndex = hint;
            HandAnimation();
        },
        pulse);
    treatment::slideIn(propSprite(coming.waiting), propPlace(coming.waiting).home, kWaitingOpacity, delay, {},
                       std::nullopt);
}

// Works from the current step, so callers must set the step first. It acts at 0, 2, 6 and 12,
// where props are exchanged or removed; in between, the end methods arm props that are already on
// screen.
void BathSpaView::ToolEffect() {
    switch (step) {
    case 0:
        // The dish is never pulsed.
        changePair({}, {kFirstSlice, kBottle}, 1, 0, std::nullopt);
        break;
    case 2:
        changePair({kFirstSlice, kBottle}, {kFlowerBowl, kSoap}, 3, 0.5, kEndlessRounds);
        break;
    case 6:
        changePair({kFlowerBowl, kSoap}, {kCream, kHoney}, 7, 0.5, kEndlessRounds);
        break;
    case 12:
        for (int tool : {kCream, kHoney})
            treatment::slideOut(propSprite(tool), propPlace(tool).out);
        // From the tap hint's show on, a touch takes the slices off.
        frame.hintHand.tapHint(kTapHintPoint, [this] {
            // The tag is what tapOffSlice asks for. Setting it when the hint shows, and not at the
            // start of the step, keeps the slices on the eyes until then.
            for (Sprite* slice : eyeSliceSprites) {
                slice->setOpacity(kActiveOpacity);
                slice->setTag(kDoneTag);
            }
        });
        break;
    default:
        break;
    }
}

void BathSpaView::HandAnimation() {
    // An index outside the table shows no hint instead of reading past its ends.
    if (hintIndex < 1 || hintIndex > 8) return;
    const HintPath& path = kHintPaths[hintIndex - 1];
    // The hint hand moves along the path without turning.
    frame.hintHand.dragHint({path.start, path.end, path.time, 0, 0});
}

void BathSpaView::ShopBubbleAnimation() {
    // Hands itself over as the callback, so the pulse can ask for its next round through this
    // method.
    frame.cells.bubblePulse(frame.params().bubble, [this] { ShopBubbleAnimation(); });
}

void BathSpaView::ShowerDropAnimation() {
    frame.cells.dropRunTick(frame.params().dropRun);
}

void BathSpaView::VisitMask() {
    // The picture holds the girl, the dirt and the water's front but not the mask. Shown beneath
    // the overlay, the mask therefore stays hidden until strokes uncover it, and paintEnd clears
    // the overlay to leave it in full view.
    frame.snapshot.render({characterSprite, honeyDirtSprite, creamDirtSprite, soapDirtSprite,
                           waterFrontSprite, colouredWaterFrontSprite});
    // Painting happens in step 6 with the cream and in step 9 with the honey, so anything but 9
    // means the cream mask.
    Sprite* mask = step == 9 ? honeyMaskSprite : creamMaskSprite;
    mask->setVisible(true);
}

// --- shared pieces ---

void BathSpaView::hop(Sprite* sprite) {
    // The jump's target is the sprite's own position at the time of the call, so it hops in place.
    // The sprite has to be at rest then, or it would hop around a point in mid-air.
    const treatment::HopParams& h = frame.params().tray.hop;
    sprite->runAction(
        Repeat::create(JumpTo::create(h.time, sprite->getPosition(), h.height, h.jumps), h.rounds));
}

// Full opacity marks a prop as due, as the pick tests in setUpTouches show; the pulse is the
// visible sign of it.
void BathSpaView::armProp(Sprite* prop) {
    prop->setOpacity(kActiveOpacity);
    treatment::startPropPulse(prop);
}

// Two sprites take part: the hidden zone gets the opacity that allows a pick, and the wall shower
// does the hopping the player sees.
void BathSpaView::armShower() {
    showerZoneSprite->setOpacity(kActiveOpacity);
    hop(wallShowerSprite);
}

void BathSpaView::armTowel() {
    towelSprite->setOpacity(kActiveOpacity);
    hop(towelSprite);
}

// The wall shower after a shower step: its hop stopped, back on its hook
// (a hop stopped mid-jump would leave it up to a hop's height higher, and
// the next hop would start from there), and shown.
void BathSpaView::parkWallShower() {
    wallShowerSprite->stopAllActions();
    wallShowerSprite->setPosition(kWallShowerHome);
    wallShowerSprite->setVisible(true);
}

// The visibility test matters, because the arrow keeps its last position after it is hidden and
// would still be met there.
bool BathSpaView::touchSquareMeetsArrow() const {
    return arrowSprite->isVisible() && treatment::boxesMeet(treatment::boxAround(touchPoint(), kTouchSquare),
                                                            treatment::boxOf(arrowSprite));
}

// --- touches: the held-tool protocol with the bath's tools ---

bool BathSpaView::onTouchBegan(Touch* touch, Event*) {
    // The result decides whether this touch goes on: with one-by-one listening, a touch refused
    // here gets no move or end calls.
    return frame.session.began(touch);
}

void BathSpaView::onTouchMoved(Touch* touch, Event*) {
    frame.session.moved(touch);
}

void BathSpaView::onTouchEnded(Touch* touch, Event*) {
    frame.session.ended(touch);
}

// Describes each tool once for the session: what picks it, what follows the finger, where it
// returns to and which hooks run. The table is indexed by tool id and so is sized by the highest
// one, the second slice's.
void BathSpaView::setUpTouches() {
    using treatment::ToolEntry;
    treatment::ToolTable tools(kSecondSlice);
    // Every held thing goes back with an eased move and its sound.
    auto entry = [&tools](int tool, Sprite* sprite, std::string held, std::string idle) -> ToolEntry& {
        ToolEntry& e = tools[tool];
        e.sprite = sprite;
        // An empty name leaves the held picture unset, for tools whose follower is a sprite of its
        // own.
        if (!held.empty()) e.held = {std::move(held)};
        e.idle = std::move(idle);
        e.release = ReturnMotion::ExponentialInWithSound;
        return e;
    };
    entry(kBottle, bottleSprite, "ColorBottleMove.png", "ColorBottlePanle.png").releaseStopsSounds = false;
    entry(kFlowerBowl, flowerBowlSprite, "SpaFlowerBowalMove.png", "SpaFlowerBowalPenal.png")
        .releaseStopsSounds = false;
    entry(kSoap, soapSprite, "SpaShopMove.png", "SpaShopPenal.png");
    // One zone picks the shower: tool 4 in step 4, tool 7 in the rinses of
    // the masks. The held shower returns to the wall shower's hook.
    for (int tool : {kShower, kMaskShower}) {
        ToolEntry& shower = entry(tool, showerZoneSprite, "", "");
        shower.follower = heldShowerSprite;
        shower.home = kWallShowerHome;
        shower.hold = treatment::holdWithin(std::nullopt, 1, kShowerOffset);
        shower.picks = [this, tool](Vec2 point) {
            const bool maskRinse = step == 7 || step == 10;
            // The comparison gives the one zone to exactly one of the two tools. In step 7 the
            // right side is true, so the mask shower passes (true == true) and the plain shower
            // fails (false == true); in step 4 it is the reverse. The opacity test then keeps the
            // zone dead until armShower.
            return (tool == kMaskShower) == maskRinse && showerZoneSprite->getOpacity() == kActiveOpacity &&
                   boxHolds(showerZoneSprite, point);
        };
    }
    ToolEntry& towel = entry(kTowel, towelSprite, "SpaTowelMove.png", "SpaTowelPanle.png");
    towel.home = kTowelHome;
    towel.hold = treatment::holdWithin(std::nullopt, 1, {0, 0});
    for (int tool : {kCream, kHoney}) {
        ToolEntry& paint = entry(tool, pickSprite(tool), "", "");
        paint.follower = heldSprite(tool);
        paint.paints = true;
        paint.hold = treatment::holdWithin(std::nullopt, 0.6f, tool == kHoney ? kHoneyOffset : Vec2{0, 0});
    }
    // The slices lie in the dish: a touch in a slice's box (in the dish's
    // space) picks it while the dish is due; the slice in hand follows.
    for (int slice : {1, 2}) {
        ToolEntry& piece = entry(100 + slice, dishSlice(slice), "", "");
        piece.follower = eyeSlice(slice);
        // The slices have no fixed home like the towel's; theirs is taken at the touch.
        piece.homeAtTouch = true;
        piece.releaseStopsSounds = false;
        piece.picks = [this, slice](Vec2 point) {
            Sprite* inDish = dishSlice(slice);
            // The touch is in the content layer's space but the slice's box is in the dish's.
            // Going through world space keeps the test right wherever the dish stands.
            const Vec2 inDishSpace =
                cucumberDishSprite->convertToNodeSpace(contentLayer->convertToWorldSpace(point));
            return cucumberDishSprite->getOpacity() == kActiveOpacity && inDish->isVisible() &&
                   inDish->getBoundingBox().containsPoint(inDishSpace);
        };
    }

    treatment::SessionRules rules;
    // No tray: every pick is one of these, in this order; a touch takes one
    // thing at most (one slice, even where both slices' boxes hold it).
    rules.firstTool = kSecondSlice + 1;
    rules.lastTool = kSecondSlice;
    rules.firstPicks = {kBottle, kFlowerBowl, kSoap,  kShower,     kMaskShower,
                        kTowel,  kCream,      kHoney, kFirstSlice, kSecondSlice};
    // Runs for the last step, when the slices are lifted off. Returning at the first success keeps
    // one touch from taking both where they overlap.
    rules.afterPick = [this] {
        for (int slice : {1, 2})
            if (tapOffSlice(slice)) return;
    };
    rules.pickWhileHeld = false;
    rules.heldZ = 0;
    rules.releaseLock = kReleaseLock;
    rules.stepParticle = toolCompleteParticle;
    rules.stepSparklePoint = kStepSparklePoint;
    rules.picked = [this](int tool) { picked(tool); };
    rules.moved = [this](int tool) { moveHeld(tool); };
    // The arrow belongs to the drag, so a bottle or bowl let go early takes it away again; picked
    // brings it back at the next try.
    rules.releasing = [this](int tool) {
        if (tool == kBottle || tool == kFlowerBowl) arrowSprite->setVisible(false);
    };
    rules.released = [this](int tool) { released(tool); };
    rules.snapshot = [this] { VisitMask(); };
    frame.session.setUp(std::move(tools), std::move(rules));
}

void BathSpaView::picked(int tool) {
    switch (tool) {
    case kBottle:
    case kFlowerBowl:
        arrowSprite->setPosition(tool == kBottle ? kBottleArrow : kFlowerBowlArrow);
        arrowSprite->setVisible(true);
        [[fallthrough]];
    case kSoap:
    case kTowel:
    case kCream:
        // The pulse of a waiting prop can leave it at another size, so the scale is put back to 1
        // for the time in hand.
        pickSprite(tool)->setScale(1);
        break;
    case kHoney:
        honeyBowlSprite->setScale(1);
        // The held honey tool is a separate sprite, so the one in the bowl is hidden meanwhile.
        // Both ways out, released and paintEnd, have to show it again.
        honeyBowlTopSprite->setVisible(false);
        break;
    case kShower:
    case kMaskShower:
        // The wall shower's hop goes on while it is hidden.
        wallShowerSprite->setVisible(false);
        playSound("Shower.mp3", true);
        heldShowerSprite->runAction(
            RepeatForever::create(Animate::create({"SpaShowerMove_2.png", "SpaShowerMove_3.png"}, 0.2)));
        break;
    case kFirstSlice:
    case kSecondSlice:
        dishSlice(tool - 100)->setVisible(false);
        break;
    default:
        break;
    }
}

void BathSpaView::moveHeld(int tool) {
    switch (tool) {
    case kFirstSlice:
    case kSecondSlice:
        sliceMove(tool - 100);
        break;
    case kBottle:
        pourMove();
        break;
    case kFlowerBowl:
        petalMove();
        break;
    case kSoap:
        soapMove();
        break;
    case kShower:
        showerMove();
        break;
    case kTowel:
        towelMove();
        break;
    case kCream:
    case kHoney:
        paintMove(tool);
        break;
    case kMaskShower:
        maskRinseMove();
        break;
    default:
        break;
    }
}

// After a release's return: the thing is due again where it waits.
void BathSpaView::released(int tool) {
    switch (tool) {
    case kFirstSlice:
    case kSecondSlice:
        dishSlice(tool - 100)->setVisible(true);
        break;
    case kBottle:
    case kFlowerBowl:
    case kSoap:
    case kCream:
        treatment::startPropPulse(pickSprite(tool));
        break;
    case kHoney:
        honeyBowlTopSprite->setVisible(true);
        treatment::startPropPulse(honeyBowlSprite);
        break;
    case kShower:
    case kMaskShower:
        // Still hopping.
        wallShowerSprite->setVisible(true);
        break;
    case kTowel:
        hop(towelSprite);
        break;
    default:
        break;
    }
}

// Step 12: a slice on an eye, once the tap hint has shown, falls away; the
// second's fall ends the level.
bool BathSpaView::tapOffSlice(int slice) {
    Sprite* onEye = eyeSlice(slice);
    // The tag keeps the slices safe from touches in the earlier steps, though they lie in view on
    // the eyes. A slice that no longer carries it is refused as well.
    if (!onEye->isVisible() || onEye->getOpacity() != kActiveOpacity || onEye->getTag() != kDoneTag ||
        !boxHolds(onEye, touchPoint()))
        return false;
    hintHandSprite->setVisible(false);
    treatment::tapOff(
        onEye, backgroundSprite,
        [this] {
            // Runs after each fall. While the other slice still carries its done tag the test
            // fails, so the first fall doesn't end the level.
            if (eyeSliceSprites[0]->getTag() == 0 && eyeSliceSprites[1]->getTag() == 0)
                finishLevel(settingPanel);
        },
        {}, sliceTapOff());
    return true;
}

// --- step 0: the slices onto the eyes ---

void BathSpaView::sliceMove(int slice) {
    // Either slice may go on either eye. The first eye is tested first and wins where the squares
    // overlap; an eye already taken has its target far away, so a touch there can't choose it
    // again.
    const Rect square = treatment::boxAround(touchPoint(), kTouchSquare);
    int eye = 0;
    if (treatment::boxesMeet(square, treatment::boxAround(eyeTarget(1), kEyeSquare)))
        eye = 1;
    else if (treatment::boxesMeet(square, treatment::boxAround(eyeTarget(2), kEyeSquare)))
        eye = 2;
    if (eye == 0) return;
    frame.lockInput(kPlacingLock);
    treatment::placeItem(
        eyeSlice(slice), eyeTarget(eye), [this, eye] { sliceSettled(eye); }, kSlicePlacing,
        [this] {
            // The slice is still the held tool at this moment, because sliceSettled lets go of it
            // only later; that is how the right sprite is found. With nothing held the lookup
            // gives null and the picture is left alone.
            if (Sprite* inHand = heldSprite(frame.session.toolId())) inHand->setTexture("SpaCucumbr_2.png");
        });
}

void BathSpaView::sliceSettled(int eye) {
    // Letting go here, after the placing, means the slice stays on the eye and doesn't go back to
    // the dish, and the next touch can pick the other one.
    frame.session.letGo();
    showSettingPanel(settingPanel);
    praiseStep(settingPanel);
    const Vec2 target = eyeTarget(eye);
    treatment::sparkleAt(spotSparkleParticle, target);
    eyeTargets[static_cast<size_t>(eye) - 1] = kFarAway;
    // The tag goes by eye, not by the slice that was used: slice 2 on eye 1 tags dish slice 1.
    // That is enough, since the pair of tags is only asked whether both eyes are done.
    dishSlice(eye)->setTag(kDoneTag);
    if (dishSlice(1)->getTag() == kDoneTag && dishSlice(2)->getTag() == kDoneTag) {
        // Below full opacity the dish fails the slices' pick test, so nothing more can be taken
        // from it.
        cucumberDishSprite->setOpacity(kWaitingOpacity);
        step = 1;
        hintIndex += 1;
        HandAnimation();
        armProp(bottleSprite);
    }
}

// --- step 1: the colour pour ---

void BathSpaView::pourMove() {
    if (!touchSquareMeetsArrow()) return;
    // Read before letting go, as the home belongs to the tool in hand. The chain below needs it to
    // bring the bottle back by itself.
    const Vec2 home = frame.session.heldHome();
    frame.session.letGo();
    frame.lockInput(kPourLock);
    arrowSprite->setVisible(false);
    auto pourStarts = [this] {
        bottleSprite->setTexture("ColorBottleMove_1.png");
        pourStreamSprite->setVisible(true);
        // Both coloured layers wait 0.3 and fade for 3.7 seconds, so they are full after 4.0. The
        // bottle's delay of 4.2 covers that, and pourEnds can remove the plain water without a
        // visible jump.
        colouredWaterSprite->runAction(Sequence::create(
            DelayTime::create(0.3), CallFunc::create([] { playSound("pouring_juice.mp3", true); }),
            FadeTo::create(3.7, 255)));
        colouredWaterFrontSprite->runAction(
            Sequence::create(DelayTime::create(0.3), FadeTo::create(3.7, 255)));
    };
    auto pourEnds = [this] {
        tubWaterSprite->setOpacity(0);
        waterFrontSprite->setOpacity(0);
        stopAllSounds();
        bottleSprite->setTexture("ColorBottleMove.png");
        pourStreamSprite->setVisible(false);
        showSettingPanel(settingPanel);
        praiseStep(settingPanel);
        treatment::sparkleAt(spotSparkleParticle, bottleSprite->getPosition());
    };
    // The chain takes 0.5 + 4.2 + 0.3 + 0.3 = 5.3 seconds, within the pour lock of 5.5. A longer
    // chain would let touches in while the bottle is still moving. The step is set before
    // ToolEffect, which chooses the next props by it.
    bottleSprite->runAction(
        Sequence::create(MoveTo::create(0.5, kPourPoint), CallFunc::create(pourStarts),
                         DelayTime::create(4.2), CallFunc::create(pourEnds), MoveTo::create(0.3, home),
                         CallFunc::create([this] { bottleSprite->setTexture("ColorBottlePanle.png"); }),
                         FadeTo::create(0, kWaitingOpacity), DelayTime::create(0.3), CallFunc::create([this] {
                             step = 2;
                             ToolEffect();
                         })));
}

// --- step 2: the petal throw ---

void BathSpaView::petalMove() {
    if (!touchSquareMeetsArrow()) return;
    const Vec2 home = frame.session.heldHome();
    frame.session.letGo();
    frame.lockInput(kThrowLock);
    arrowSprite->setVisible(false);
    auto petalsFly = [this] {
        // The flowers in the bowl fade over the same 3 seconds as the sweep, so the bowl is empty
        // when it arrives.
        bowlFlowersSprite->runAction(FadeTo::create(3, 0));
        for (int i = 0; i < kPetalCount; ++i) {
            Sprite* petal = petalSprites[i];
            const Vec2 target = petalTargets[i];
            const float fi = static_cast<float>(i);
            // While it flies the petal is drawn above the sprites of global order 0; on landing it
            // goes back to 0 and takes its normal place among them.
            petal->setGlobalZOrder(1);
            // Petal i leaves after 0.3 * i seconds from a point further along the sweep. Petal 7
            // leaves at 2.1 seconds from (470, 775), when the bowl is near (461, 717). It then
            // flies to its target, bounces there with the sound, and drifts 10 to either side. The
            // drift is a counted repeat because a sequence needs steps that have an end.
            petal->runAction(Sequence::create(
                DelayTime::create(0.3 * i), MoveTo::create(0, Vec2{50 + 60 * fi, 635 + 20 * fi}),
                Show::create(), MoveTo::create(0.3, target),
                Spawn::create(JumpTo::create(0.2, target, 10, 2), CallFunc::create([petal] {
                                  playSound("IceCubeFall.mp3");
                                  petal->setGlobalZOrder(0);
                              })),
                Repeat::create(Sequence::create(MoveTo::create(3, Vec2{target.x - 10, target.y}),
                                                MoveTo::create(3, Vec2{target.x + 10, target.y})),
                               kEndlessRounds)));
        }
    };
    auto throwEnds = [this] {
        showSettingPanel(settingPanel);
        stopAllSounds();
        praiseStep(settingPanel);
        treatment::sparkleAt(spotSparkleParticle, flowerBowlSprite->getPosition());
    };
    // The petals start together with the sweep, half a second in. Up to the bowl's return home the
    // chain takes 0.5 + 3 + 0.2 + 0.3 = 4.0 seconds, the length of the throw lock.
    flowerBowlSprite->runAction(Sequence::create(
        Spawn::create(MoveTo::create(0.5, kThrowStart), RotateTo::create(0.5, -70)),
        Spawn::create(MoveTo::create(3, kThrowEnd), CallFunc::create(petalsFly)), RotateTo::create(0.2, 0),
        CallFunc::create(throwEnds), MoveTo::create(0.3, home),
        CallFunc::create([this] { flowerBowlSprite->setTexture("SpaFlowerBowalPenal.png"); }),
        FadeTo::create(0, kWaitingOpacity), DelayTime::create(0.3), CallFunc::create([this] {
            step = 3;
            // The bowl's top is a child with an opacity of its own, so it is dimmed separately to
            // match the bowl.
            flowerBowlTopSprite->setOpacity(kWaitingOpacity);
            armProp(soapSprite);
            hintIndex = 4;
            HandAnimation();
        })));
}

// --- steps 3 to 5: soap, shower, towel ---

namespace {
// The end of a bath step: its lock, and nothing held from then on (the
// sparkle's point is the rules').
treatment::StepEnd bathStepEnd() {
    treatment::StepEnd end;
    end.lock = kStepEndLock;
    end.letGo = true;
    return end;
}
} // namespace

void BathSpaView::soapMove() {
    // The rule calls the first function for a cell it has newly worked and the second for the
    // rubbing sound. The step ends on the count of cells, not on the time spent rubbing.
    treatment::soapRule(
        frame.cells.foamCells(), treatment::boxOf(soapSprite), 5, 219,
        [this](int) {
            if (frame.session.countDone() >= kRubThreshold) soapEnd();
        },
        [this](int) { treatment::kSoapRubSound.tryPlay(tubSprite); });
}

void BathSpaView::soapEnd() {
    treatment::StepEnd end = bathStepEnd();
    end.endState = [this] { frame.cells.endLather([this] { ShopBubbleAnimation(); }); };
    // Puts the soap below full opacity, so it is no longer due. The step change and the shower's
    // arming are left to the advance function.
    end.reset = [this] { soapSprite->setOpacity(kWaitingOpacity); };
    end.advance = [this] {
        step = 4;
        hintIndex += 1;
        HandAnimation();
        armShower();
    };
    frame.session.endStep(end);
}

void BathSpaView::showerMove() {
    // Needs the foam left by the soap step, and works on the drop cells as well, which the towel
    // step dries next. The three steps thus pass their result on through the cells.
    treatment::showerWash(soapDirtSprite, frame.cells.foamCells(), frame.cells.dropCells(),
                          frame.colliderBox(), [this](int) {
                              if (frame.session.countDone() >= kRubThreshold) showerEnd();
                          });
}

void BathSpaView::showerEnd() {
    // With an empty function rinseEnd skips both of its clearing calls; the mask rinses pass a
    // real one.
    rinseEnd({});
}

// The end of every shower step: the layers it washed off cleared (before and
// after the cells), the drops wet and running, the foam gone, the wall
// shower back on its hook, then the towel is due.
void BathSpaView::rinseEnd(std::function<void()> clearLayers) {
    // The function is captured by value, because the end's parts may run after this call has
    // returned.
    treatment::StepEnd end = bathStepEnd();
    end.endState = [this, clearLayers] {
        if (clearLayers) clearLayers();
        frame.cells.endRinse(this, frame.params(), [this] { ShowerDropAnimation(); });
        if (clearLayers) clearLayers();
    };
    end.reset = [this] {
        parkWallShower();
        showerZoneSprite->setOpacity(kWaitingOpacity);
    };
    end.advance = [this] {
        hintIndex = 6;
        // A towel step follows every rinse, so adding 1 fits all three: 4 to 5, 7 to 8 and 10 to
        // 11.
        step += 1;
        HandAnimation();
        armTowel();
    };
    frame.session.endStep(end);
}

void BathSpaView::towelMove() {
    // The soap dirt serves here just for its box, as the area of the girl where rubbing makes a
    // sound, also in the towel steps after the cream and the honey.
    if (treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(soapDirtSprite)))
        treatment::kTowelRubSound.tryPlay(colliderSprite);
    treatment::towelRule(frame.cells.dropCells(), treatment::boxOf(towelSprite), 10, [this](int) {
        if (frame.session.countDone() >= kRubThreshold) towelEnd();
    });
}

void BathSpaView::towelEnd() {
    treatment::StepEnd end = bathStepEnd();
    end.endState = [this] { frame.cells.endDry(this); };
    end.advance = [this] {
        // The old step tells the three towel steps apart. After 5 and 11, ToolEffect finds the new
        // step 6 or 12 and changes the props. After 8 there is nothing to exchange, since the
        // honey bowl came in with the cream and has been waiting, so it is simply armed.
        const int before = step;
        step += 1;
        if (before != 8) {
            ToolEffect();
            return;
        }
        // The honey is due.
        hintIndex = 8;
        HandAnimation();
        honeyBowlTopSprite->setOpacity(kActiveOpacity);
        armProp(honeyBowlSprite);
    };
    frame.session.endStep(end);
}

// --- steps 6 to 11: cream and honey, each rinsed and dried ---

void BathSpaView::paintMove(int tool) {
    const Rect collider = frame.colliderBox();
    Sprite* mask = tool == kHoney ? honeyMaskSprite : creamMaskSprite;
    if (treatment::boxesMeet(collider, treatment::boxOf(mask)))
        treatment::kCreamRubSound.tryPlay(colliderSprite);
    // Painting and progress are separate: the stroke uncovers the mask at the tool's tip, while
    // the markers under the collider are what counts. The step can therefore end with spots still
    // uncovered, which paintEnd settles by clearing the overlay.
    frame.snapshot.stroke(touchPoint(), tool == kHoney ? kHoneyOffset : Vec2{0, 0});
    treatment::markerRule(frame.cells.dropCells(), collider, [this](int) { frame.session.countDone(); });
    // Tested after the rule has gone through its markers, so one move can count several and still
    // end the step just once.
    if (frame.session.doneCount() >= kPaintThreshold) paintEnd(tool);
}

void BathSpaView::paintEnd(int tool) {
    treatment::StepEnd end = bathStepEnd();
    end.endState = [this] {
        frame.snapshot.clear();
        // Painting uses the drop cells as its markers, and the rinse that follows counts on the
        // same cells, so their done tags have to go first.
        frame.cells.clearDropTags();
    };
    // The next painting step takes a snapshot of its own.
    end.newSnapshot = true;
    // The pick hid this top, and the release hook that would show it again doesn't run when the
    // step's end lets go of the tool.
    if (tool == kHoney) end.reset = [this] { honeyBowlTopSprite->setVisible(true); };
    end.advance = [this, tool] {
        hintIndex = 5;
        step = tool == kHoney ? 10 : 7;
        HandAnimation();
        armShower();
    };
    frame.session.endStep(end);
}

void BathSpaView::maskRinseMove() {
    // The same tool rinses both masks, so the step decides which pair of layers fades: 10 for the
    // honey, otherwise the cream in step 7.
    Sprite* dirt = step == 10 ? honeyDirtSprite : creamDirtSprite;
    Sprite* mask = step == 10 ? honeyMaskSprite : creamMaskSprite;
    treatment::maskRinseRule(frame.cells.dropCells(), frame.colliderBox(), 5, kMaskRinseFade, {dirt, mask},
                             [this](int) {
                                 if (frame.session.countDone() >= kRubThreshold) maskRinseEnd();
                             });
}

void BathSpaView::maskRinseEnd() {
    // Chosen now, while the step still names the mask; rinseEnd advances it later. The function
    // keeps the two sprites and doesn't look at the step again.
    Sprite* dirt = step == 10 ? honeyDirtSprite : creamDirtSprite;
    Sprite* mask = step == 10 ? honeyMaskSprite : creamMaskSprite;
    rinseEnd([dirt, mask] {
        // The rinse ends on a count of drops, so the layers may still have some opacity left;
        // setting 0 removes whatever remains.
        dirt->setOpacity(0);
        dirt->setTag(kDoneTag);
        mask->setOpacity(0);
    });
}
