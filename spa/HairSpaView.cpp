/*
 * Runs a hair-care activity as a chain of steps, 0 to 12: the player taps, bins dirt, lathers,
 * rinses, squashes lice and styles the hair. Touches go to the frame's session, which calls back
 * through the rules from setUpHeldTools. Progress is gated by state kept in the sprites: tags,
 * opacities and the arrow's visibility decide whether a tap or a move counts. A finished step sets
 * its final look, then either calls nextStep, so that ToolEntryEffect brings in what follows, or
 * raises step itself and arms a tool already on the tray. Several steps lock input while their
 * sequences play.
 */
#include "spa/HairSpaView.h"

#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/base/Random.h"
#include "engine/event/Event.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "navigation/SettingPanel.h"
#include "shell/Globals.h"
#include "treatment/BottlePour.h"
#include "treatment/Names.h"
#include "treatment/OpacityRules.h"
#include "treatment/Props.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"

using namespace eng;
using treatment::blinkLoop;
using treatment::kActiveOpacity;
using treatment::kDoneTag;
using treatment::kEndlessRounds;
using treatment::kIdleOpacity;
using treatment::numbered;
using treatment::OpacityStep;
using treatment::playSound;
using treatment::ReturnMotion;
using treatment::stopAllSounds;

namespace {

// Tray sprites 1..9: picture and tool home. The two showers share one
// picture and one home; the second is built later and draws above.
const std::vector<treatment::TrayToolEntry>& trayEntries() {
    // Built once, on the first call, and kept for the whole run because a reference to it is
    // returned. The order of the rows is the tool number, so a row may not be moved without
    // changing the tool ids used throughout.
    static const std::vector<treatment::TrayToolEntry> entries = {
        {"HairSpaPenalTool_1.png", {310, 89}, 0, std::nullopt},  // 1 bin
        {"HairSpaPenalTool_2.png", {116, 106}, 0, std::nullopt}, // 2 shampoo bottle
        {"HairSpaPenalTool_3.png", {443, 89}, 0, std::nullopt},  // 3 shower
        {"HairSpaPenalTool_4.png", {145, 89}, 0, std::nullopt},  // 4 soap
        {"HairSpaPenalTool_3.png", {443, 89}, 0, std::nullopt},  // 5 second shower
        {"HairSpaPenalTool_6.png", {320, 87}, 0, std::nullopt},  // 6 lice tool
        {"HairSpaPenalTool_7.png", {162, 79}, 0, std::nullopt},  // 7 comb
        {"HairSpaPenalTool_8.png", {484, 124}, 0, std::nullopt}, // 8 dryer
        {"HairSpaPenalTool_9.png", {326, 93}, 0, std::nullopt},  // 9 spray
    };
    return entries;
}

// Entry 0 is a blank, so piece k reads index k directly. The piece and its ring share the same
// point.
const Vec2 kDirtPoints[HairSpaView::kDirtCount + 1] = {
    {},         {454, 687}, {293, 453}, {148, 597}, {282, 678}, {151, 762},
    {252, 526}, {455, 788}, {367, 601}, {467, 618}, {405, 499},
};

// In the bin's own space: 0 where a binned copy is first shown, k where
// copy k comes to rest.
const Vec2 kBinSlots[HairSpaView::kDirtCount + 1] = {
    {93, 187}, {77, 93}, {87, 69},  {98, 82},  {76, 98}, {72, 88},
    {132, 84}, {88, 66}, {92, 127}, {90, 104}, {75, 91},
};

// The lice: start point and turn, full size, and the two legs of the crawl
// (there and back), each a move and a turn.
struct LouseCrawl {
    // The return leg ends at start and startTurn again, so the endless repeat joins up without a
    // jump.
    Vec2 start;
    float startTurn;
    // Scale reached after the popup opens; the louse grows to it from 0.
    float size;
    Vec2 far;
    double outTime;
    float farTurn;
    double backTime;
    // Spent twice a lap, once at each end. A lap lasts outTime + backTime + 2 * turnTime, so the
    // fourth louse needs 8 + 8 + 2 * 1 = 18 seconds.
    double turnTime;
};
// The rows are filled by position and must follow the field order of LouseCrawl. Row 0 is a blank,
// as louse numbers start at 1.
const LouseCrawl kLice[HairSpaView::kLiceCount + 1] = {
    {},
    {{142, 465}, 0, 1.0f, {140, 675}, 5, 180, 5, 0.6},
    {{190, 785}, 60, 1.0f, {401, 879}, 4, 220, 4, 0.6},
    {{565, 604}, -20, 0.75f, {485, 838}, 3, 160, 4, 0.6},
    {{305, 725}, 180, 0.65f, {298, 455}, 8, 0, 8, 1},
    {{384, 486}, 90, 0.85f, {548, 495}, 15, 270, 15, 1},
};

// Parking place for sprites that must exist but be neither seen nor hit: the collider at first,
// binned pieces, dead lice and resting cut hairs.
constexpr Vec2 kOffScreen{100000, 100000};
constexpr Vec2 kHandStart{1490, 600};
constexpr Vec2 kHandRest{490, 600};
constexpr Vec2 kHairSparklePoint{303, 674};
constexpr Vec2 kBinSparklePoint{310, 90};
constexpr Vec2 kLiceSparklePoint{315, 695};
// More than a hint: the arrow placed here is also the area the bottle and the lice tool must
// reach, so moving it moves the target.
constexpr Vec2 kTargetArrowPoint{305, 665};
constexpr Vec2 kBinArrowPoint{311, 162};
constexpr Vec2 kPourPoint{399, 753};
// With a size of 300 by 300 the styling area spans x 163 to 463 and y 465 to 765.
constexpr Vec2 kStylingCentre{313, 615};
constexpr Size kStylingSize{300, 300};
// Laid around the finger when a dirt piece is dragged, so the finger may still be 25 short of the
// arrow's box and count as over the bin.
constexpr Size kDropSquare{50, 50};

// The locks are matched to the sequences they cover: 1.0 outlasts the 0.8 second pulse of the lice
// tool, 0.5 equals the flight into the bin, and 4.0 outlasts the 3.8 seconds of filling or
// draining. Lengthen a sequence and its lock has to follow.
constexpr double kStepEndLock = 1.0;
constexpr double kBinLock = 0.5;
constexpr double kPourLock = 3.0;
constexpr double kWaterLock = 4.0;
constexpr double kLiceTapLock = 1.0;

// Lather rises by 2 until past 250; a rinse lowers it by 2 until below 20;
// a styling overlay rises by 1 until past 249.
constexpr treatment::OpacityStepRule kLather{2, 250};
// Starting from 255, a rinse needs 118 counted moves: 255 - 2 * 118 = 19, the first value below
// 20. Lather from 0 needs 126, ending at 252.
constexpr treatment::OpacityStepRule kRinse{-2, 20};
// From 0 this takes 250 counted moves, about twice as many as a lather.
constexpr treatment::OpacityStepRule kStyling{1, 249};

// Dirt piece k is held under the id kHandId + k, so its number is found again by subtracting
// kHandId. The hand itself is excluded.
bool isDirt(int id) {
    return id > HairSpaView::kHandId && id <= HairSpaView::kLastDirtId;
}
// The dirt pieces are tested first because their ids form a range and share one setting. An id
// without a case gets default parameters.
treatment::HoldParams holdOf(int id) {
    if (isDirt(id)) return {995.f, 1, {}, {}};
    switch (id) {
    case HairSpaView::kHandId:
    case 2:
    case 4:
        return {935.f, 1, {0, 0}, {}};
    case 3:
    case 5:
        return {862.f, 1, {-170, 120}, {}};
    case 6:
        return {900.f, 1, {-20, 80}, {}};
    case 7:
        return {800.f, 0.3f, {-130, -30}, {-50, 0}};
    case 8:
        return {800.f, 0.3f, {-160, 210}, {}};
    case 9:
        return {800.f, 0.3f, {0, 130}, {}};
    default:
        return {};
    }
}

// A null node holds no point, so callers need no check of their own.
bool holds(const Node* node, Vec2 point) {
    return node && treatment::boxOf(node).containsPoint(point);
}

} // namespace

// --- construction and set-up ---

Scene* HairSpaView::createScene() {
    return createActivityScene<HairSpaView>();
}

treatment::TreatmentParams HairSpaView::frameParams() {
    treatment::TreatmentParams p;
    p.listenerKind = treatment::ListenerKind::AllAtOnce;
    p.backgroundPicture = "HairViewBg.png";
    p.startLock = 1.5;
    p.firstTrayCall = 1.0;
    p.cells.count = 0;
    p.clock.present = false;
    // The collider starts off screen. Its box is what the held tools are tested with, and its
    // opacity doubles as the busy mark of combRub.
    p.collider = {"SpaShopPenal.png", kOffScreen, 1, false, 100, 0};
    p.arrows.count = 1;
    p.arrows.position = kBinArrowPoint;
    p.arrows.scale = 0.5f;
    p.arrows.z = 10;
    p.hintHand.position = {488, 869};
    p.hintHand.z = 10;
    return p;
}

// A number outside 1 to kDirtCount gives a default point instead of reading past the table.
Vec2 HairSpaView::dirtPoint(int k) {
    return k >= 1 && k <= kDirtCount ? kDirtPoints[k] : Vec2{};
}

Rect HairSpaView::stylingSquare() {
    return treatment::boxAround(kStylingCentre, kStylingSize);
}

// The order of creation matters twice. Sprites with equal z are drawn in the order they are added,
// and several later parts hang on earlier ones: the drop, the bin copies and the two emitters need
// the tray, and setUpHeldTools needs the foam and the step particle.
bool HairSpaView::init() {
    if (!Layer::init()) return false;

    // Reads contentLayer when it is called, not when it is defined, so it may be used only once
    // the build callback below has set that layer. Without a parent the sprite goes into the
    // content layer.
    auto addSprite = [this](const std::string& picture, Vec2 position, Node* parent = nullptr, int z = 0) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        (parent ? parent : contentLayer)->addChild(sprite, z);
        return sprite;
    };

    // The back wall and the drain cap lie under the background.
    frame.build(this, currentScreenFit(), [&](Layer* content) {
        // Must come first, since the two calls that follow already add to this layer.
        contentLayer = content;
        backWallSprite = addSprite("HairViewBg_Back.png", {320, 568});
        capSprite = addSprite("HairViewBgCap.png", {565, 745});
        // Not yet armed: a touch on the cap does nothing until its step.
        capSprite->setTag(0);
    });
    settingPanel = frame.panel();
    touchListener = frame.bindTouches(treatment::AllAtOnceHandlers{
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); },
    });
    backgroundSprite = frame.background();
    tapSprite = addSprite("HairSpaNullTap.png", {521, 281});
    const Size tapSize = tapSprite->getContentSize();
    tapKnobSprite = addSprite("HairSpaNullTapOpp.png", {tapSize.width / 2, tapSize.height / 2}, tapSprite);
    basinWaterSprite = addSprite("HairSpaNullWaterHair_1.png", {320, 568});
    // Scaled to nothing: the basin is empty until step 2 grows the water to full size.
    basinWaterSprite->setScale(0);
    waterStreamSprite = addSprite("HairSpaNullWater.png", {521, 281});
    waterStreamSprite->setVisible(false);
    waterStreamSprite->runAction(Repeat::create(
        Animate::create({"HairSpaNullWater.png", "HairSpaNullWater_1.png"}, 0.1), kEndlessRounds));
    // An unseen touch area for the water tap. It is found by its box and tag, so it works while
    // invisible; tag 0 keeps it dead until step 2 arms it.
    tapHitSprite = addSprite("DOT.png", {567, 209});
    tapHitSprite->setScale(0.6f);
    tapHitSprite->setOpacity(150);
    tapHitSprite->setVisible(false);
    tapHitSprite->setTag(0);

    eyeWhiteSprite = addSprite("SpaHairChacrterEyeWhitePart.png", {304, 983});
    eyeBallSprite = addSprite("SpaHairChacrterEyeBall.png", {314, 880});
    characterSprite = addSprite("SpaHairChacrter.png", {304, 983});
    eyeBlinkSprite = addSprite("SpaHairChacrterEyeBlink.png", {314, 880});
    eyeBlinkSprite->runAction(blinkLoop());
    hairSprite = addSprite("SpaHairChacrterHair_0.png", {313, 615});
    hairSprite->setOpacity(255);
    hairSprite->setTag(0);
    hairOverlaySprite = addSprite("SpaHairChacrterHair_2.png", {313, 615});
    // The first styling look, still to be brushed in.
    hairOverlaySprite->setOpacity(0);
    hairOverlaySprite->setTag(0);
    // Two separate layers of dirt, both shown by the tap on the hair. The first shower fades the
    // shampoo layer and the second shower the soap layer.
    soapDirtSprite = addSprite("HairSpaShopDurt.png", {313, 615});
    soapDirtSprite->setVisible(false);
    shampooDirtSprite = addSprite("HairSpaSampooDurt.png", {313, 615});
    shampooDirtSprite->setVisible(false);
    for (int k = 1; k <= kDirtCount; ++k) {
        dirtPieceSprites[k] = addSprite(numbered("HairSpaDustBeenDurt_%d.png", k), kDirtPoints[k]);
        dirtPieceSprites[k]->setVisible(false);
        // Idle opacity keeps the pieces from being picked even after they are shown; step 1 makes
        // them active once the bin has arrived.
        dirtPieceSprites[k]->setOpacity(kIdleOpacity);
        dirtRingSprites[k] = addSprite("HintRoundIndigation.png", kDirtPoints[k]);
        dirtRingSprites[k]->setVisible(false);
        dirtRingSprites[k]->runAction(Repeat::create(
            Sequence::create(ScaleTo::create(0.5, 1.1f), ScaleTo::create(0.5, 1.0f)), kEndlessRounds));
    }
    wetHairSprite = addSprite("HairSpaNullWaterHair.png", {320, 600});
    wetHairSprite->setOpacity(0);
    shampooDropsSprite = addSprite("HairSpaLiqudeDrp.png", {304, 638});
    shampooDropsSprite->setOpacity(0);
    hairFoamSprite = addSprite("HairSpaLiqudeFoam.png", {290, 642});
    hairFoamSprite->setOpacity(0);
    // The foam state: no lather yet.
    hairFoamSprite->setTag(0);

    trayPanelSprite = addSprite("HairSpaPenalPanle.png", {268, 45});
    frame.buildTray(trayEntries());
    bottleDropSprite = addSprite("MakingV4_Drop.png", {5, 84}, frame.tray.tool(2));
    // Anchored at the middle of its top edge, so the drop hangs down from the given point on the
    // bottle.
    bottleDropSprite->setAnchorPoint({0.5f, 1});
    bottleDropSprite->setOpacity(0);
    for (int k = 1; k <= kDirtCount; ++k) {
        // Twins of the dirt pieces, made as children of the bin. They use the bin's own
        // coordinates and leave together with it in step 2.
        binDirtSprites[k] = Sprite::create(numbered("HairSpaDustBeenDurt_%d.png", k));
        frame.tray.tool(1)->addChild(binDirtSprites[k]);
        binDirtSprites[k]->setVisible(false);
    }
    arrowSprite = frame.buildArrows().front();
    frame.buildHintHand();
    hintHandSprite = frame.hintHand.sprite();
    spotSparkleParticle =
        treatment::addStoppedParticle("ToolComplatePartical.plist", {320, 550}, contentLayer, 30, 1);
    toolCompleteParticle =
        treatment::addStoppedParticle("ToolCompleteParticle.plist", {320, 550}, contentLayer, 30, 1);
    colliderSprite = frame.buildCollider();
    // The hand waits off screen, idle, until the shampoo has been poured:
    // on a wide frame its waiting place can be on screen.
    handSprite = addSprite("HairSpaLiqudeHand.png", kHandStart, nullptr, 100);
    handSprite->setOpacity(kIdleOpacity);
    for (int k = 1; k <= kCutHairCount; ++k)
        cutHairSprites[k] = addSprite("CutHair.png", kOffScreen, nullptr, 10);
    // The emitters are children of their tools and so follow the finger; z -1 puts them behind the
    // tool picture.
    dryerParticle = treatment::addStoppedParticle("DayerPartical.plist", {36, 259}, frame.tray.tool(8), -1);
    sprayParticle = treatment::addStoppedParticle("spraying.plist", {90, 185}, frame.tray.tool(9), -1);

    setUpHeldTools();

    step = 0;
    // Step 0 is not entered here but by this delayed call, so step has to be set before it.
    frame.startFirstTrayCall([this] { ToolEntryEffect(); });
    return true;
}

// Tells the session how each tool looks in the tray and in the hand, and which methods of this
// view to call. It copies nothing for tool 1, as the loop starts at 2.
void HairSpaView::setUpHeldTools() {
    treatment::ToolTable tools(kToolCount);
    for (int k = 2; k <= kToolCount; ++k) {
        tools[k].held = {numbered("HairSpaMoveTool_%d.png", k)};
        tools[k].idle = idlePicture(k);
        tools[k].hold = holdOf(k);
        tools[k].release = ReturnMotion::ExponentialInWithSound;
    }
    // The showers are held with two pictures instead of one, and by a point near their upper right
    // corner. That anchor is why rinseEnd asks for an anchor reset.
    for (int k : {3, 5}) {
        tools[k].held = {"SpaShowerMove_2.png", "SpaShowerMove_3.png"};
        tools[k].heldAnchor = Vec2{0.9f, 0.84f};
    }
    tools[6].heldAnchor = Vec2{0.6f, 0.2f};
    tools[8].heldAnchor = Vec2{0.4f, 0.2f};

    treatment::SessionRules rules;
    // The bin is never picked.
    rules.firstTool = 2;
    rules.lastTool = kToolCount;
    rules.stepParticle = toolCompleteParticle;
    rules.stepSparklePoint = hairFoamSprite->getPosition();
    // A second finger picks nothing while the first one holds something.
    rules.pickWhileHeld = false;
    // These four callbacks are where the session hands control back: a touch is first offered to
    // touched, a picked tool goes to pickEffects, each move to moveHeld and a release to
    // releasing.
    rules.touched = [this](const Touch* touch) { return touched(touch); };
    rules.picked = [this](int k) { pickEffects(k); };
    rules.moved = [this](int id) { moveHeld(id); };
    rules.releasing = [this](int id) { releasing(id); };
    frame.session.setUp(tools, rules);
}

// --- step entry ---

void HairSpaView::ToolEntryEffect() {
    // Steps 4, 6 and 10 have no case on purpose: handEnd, soapEnd and stylingEnd raise step
    // themselves and arm a tool that came in with the page before. For the other tool steps,
    // arming waits for the end of the page change, so a tool cannot be picked while it slides in.
    treatment::ToolTray& tray = frame.tray;
    switch (step) {
    case 0:
        hintHandSprite->setVisible(true);
        frame.hintHand.tapHint({324, 663}, 0.7, [this] { armTapTarget(hairSprite); });
        break;
    case 1: {
        Sprite* bin = tray.tool(1);
        // The target is relative to where the bin stands now, 1000 to the left. Step 2 does the
        // same again to send it away, so a second call within one step would push it too far.
        const Vec2 at = bin->getPosition();
        bin->runAction(Sequence::create(MoveTo::create(1.0, {at.x - 1000, at.y}), CallFunc::create([this] {
                                            frame.hintHand.dragHint({{295, 655}, {353, 95}, 2.0, -90, 1.0});
                                            for (int k = 1; k <= kDirtCount; ++k)
                                                dirtPieceSprites[k]->setOpacity(kActiveOpacity);
                                        })));
        break;
    }
    case 2: {
        Sprite* bin = tray.tool(1);
        const Vec2 at = bin->getPosition();
        bin->runAction(MoveTo::create(1.0, {at.x - 1000, at.y}));
        frame.hintHand.tapHint({585, 195}, 1.2, [this] { armTapTarget(tapHitSprite); });
        break;
    }
    case 3:
        // The lists grow from step to step, naming the tools of earlier pages along with the new
        // ones. A new tool has to be added to the list of its own page and to those of all later
        // pages.
        tray.pageChange({2, 3}, {}, [this] { frame.tray.arm(2); });
        break;
    case 5:
        hairFoamSprite->setTexture("HairSpaLiqudeFoam1.png");
        tray.pageChange({2, 3, 4, 5}, {}, [this] { frame.tray.arm(4); });
        break;
    case 7:
        tray.pageChange({2, 3, 4, 5, 6}, {}, [this] { frame.tray.arm(6); });
        break;
    case 8:
        hintHandSprite->setVisible(true);
        frame.hintHand.tapHint({573, 742}, 0.7, [this] { armTapTarget(capSprite); });
        break;
    case 9:
        tray.pageChange({2, 3, 4, 5, 6, 7, 8}, {}, [this] { frame.tray.arm(7); });
        break;
    case 11:
        tray.pageChange({2, 3, 4, 5, 6, 7, 8, 9}, {}, [this] { frame.tray.arm(9); });
        break;
    case 12:
        // No new tool is named here; the tray is cleared and the level is finished when that is
        // done.
        tray.pageChange({2, 3, 4, 5, 6, 7, 8, 9}, {}, [this] { finishLevel(settingPanel); });
        break;
    default:
        break;
    }
}

// On these targets the done tag means ready to be tapped, and the tap handlers set it back to 0.
// Elsewhere the same value marks a squashed louse, a full lather or a finished styling look, so
// read it by sprite.
void HairSpaView::armTapTarget(Sprite* target) {
    target->setOpacity(kActiveOpacity);
    target->setTag(kDoneTag);
}

void HairSpaView::nextStep() {
    // Raised first, because ToolEntryEffect reads step to choose what to bring in.
    ++step;
    ToolEntryEffect();
}

// --- the lice popup ---

void HairSpaView::JooPopupOpen() {
    playSound("pop up Window open.mp3");
    Layer* layer = licePopup.open(this, frame.level().fit().contentOffset);

    Sprite* liceTool = frame.tray.tool(6);
    // The lice tool ends without endStep, so its return is written out here. The picture, anchor,
    // order and opacity change only after the move, when the tool is home. The session has already
    // let go by now, so this relies on heldHome still giving the last tool's home.
    liceTool->runAction(
        Sequence::create(EaseExponentialIn::create(MoveTo::create(0.5, frame.session.heldHome())),
                         CallFunc::create([liceTool] {
                             liceTool->setAnchorPoint({0.5f, 0.5f});
                             liceTool->setTexture(idlePicture(6));
                             liceTool->setGlobalZOrder(0);
                             liceTool->setOpacity(kIdleOpacity);
                         })));

    liceCloseUpSprite = Sprite::create("Hair_Joo_Popup.png");
    liceCloseUpSprite->setPosition(320, 660);
    liceCloseUpSprite->setScale(0);
    layer->addChild(liceCloseUpSprite);
    for (int k = 1; k <= kLiceCount; ++k) {
        liceSprites[k] = Sprite::create("Joo_Animation_1.png");
        liceSprites[k]->setScale(0);
        layer->addChild(liceSprites[k]);
        liceSprites[k]->runAction(Repeat::create(
            Animate::create({"Joo_Animation_1.png", "Joo_Animation_2.png", "Joo_Animation_3.png"}, 0.3),
            kEndlessRounds));
    }
    for (int k = 1; k <= kLiceCount; ++k) {
        liceSprites[k]->setRotation(kLice[k].startTurn);
        liceSprites[k]->setPosition(kLice[k].start);
    }
    // Added after the lice, so this strand of hair lies above them and they crawl beneath it.
    liceHairUpSprite = Sprite::create("Hair_Joo_Popup_HairUp.png");
    liceHairUpSprite->setPosition(320, 660);
    liceHairUpSprite->setScale(0);
    layer->addChild(liceHairUpSprite);

    liceCloseUpSprite->runAction(ScaleTo::create(0.3, 1));
    for (int k = 1; k <= kLiceCount; ++k) {
        const LouseCrawl& c = kLice[k];
        // The lice wait 0.4 seconds, until the close-up has taken its 0.3 to open, and are full
        // size at 0.7. The crawl runs as a separate action at the same time, so they are already
        // moving while they grow.
        liceSprites[k]->runAction(Sequence::create(DelayTime::create(0.4), ScaleTo::create(0.3, c.size)));
        liceSprites[k]->runAction(Repeat::create(
            Sequence::create(MoveTo::create(c.outTime, c.far), RotateTo::create(c.turnTime, c.farTurn),
                             MoveTo::create(c.backTime, c.start), RotateTo::create(c.turnTime, c.startTurn)),
            kEndlessRounds));
    }
    liceHairUpSprite->runAction(ScaleTo::create(0.3, 1));
}

// The loop does not stop at the first hit, so two overlapping lice under one finger both die. The
// done tag keeps a dying louse from being counted twice.
void HairSpaView::tapLice(Vec2 point) {
    for (int k = 1; k <= kLiceCount; ++k) {
        Sprite* louse = liceSprites[k];
        if (!holds(louse, point) || louse->getTag() == kDoneTag) continue;
        frame.lockInput(kLiceTapLock);
        playSound("germ 2.mp3");
        // Ends both the leg animation and the crawl, so the death pictures play where the louse
        // was hit.
        louse->stopAllActions();
        louse->setTag(kDoneTag);
        // The six pictures take 0.6 seconds, then the louse is counted, and half a second later
        // the popup is asked to close. Each louse asks, but closeLicePopup acts only when all of
        // them are counted.
        louse->runAction(Sequence::create(
            Animate::create({"Dead_Animation_2.png", "Dead_Animation_3.png", "Dead_Animation_4.png",
                             "Dead_Animation_5.png", "Dead_Animation_6.png", "Dead_Animation_7.png"},
                            0.1),
            MoveTo::create(0, kOffScreen), CallFunc::create([this] { countLouse(); }), DelayTime::create(0.5),
            CallFunc::create([this] { closeLicePopup(); })));
    }
}

void HairSpaView::countLouse() {
    // The counter rises with each dead louse and the test is for equality, so the closing sound
    // and the shrinking happen once, at the last one.
    if (++liceTapped != kLiceCount) return;
    playSound("pop up Window close.mp3");
    licePopup.shrinkAway();
}

void HairSpaView::closeLicePopup() {
    // Two lice killed by one tap can both arrive here with the full count. The first closes the
    // popup and the second is turned away by isOpen, which keeps nextStep from running twice.
    if (liceTapped != kLiceCount || !licePopup.isOpen()) return;
    stopAllSounds();
    showSettingPanel(settingPanel);
    praiseStep(settingPanel);
    treatment::sparkleAt(toolCompleteParticle, kLiceSparklePoint);
    backgroundSprite->runAction(
        Sequence::create(DelayTime::create(0.5), CallFunc::create([this] { nextStep(); })));
    licePopup.markClosed();
}

// --- small operations ---

void HairSpaView::setToucheOff(float delay) {
    // Turns the listener off and has setTouche called back with the elapsed time once the delay is
    // over.
    treatment::touchesOffFor(this, touchListener, delay, [this](float elapsed) { setTouche(elapsed); });
}

void HairSpaView::setTouche(float value) {
    treatment::setTouchesOn(touchListener, value);
}

void HairSpaView::ResetEyeBlick() {
    // Without the stop a second blink loop would run on top of the first.
    eyeBlinkSprite->stopAllActions();
    eyeBlinkSprite->runAction(blinkLoop());
}

void HairSpaView::EyeBlickClose() {}

// --- touch handlers ---

void HairSpaView::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    frame.session.began(touches);
}

void HairSpaView::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    frame.session.moved(touches);
}

void HairSpaView::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    frame.session.ended(touches);
}

// Returns true when the view has dealt with the touch itself, and false when the session may go on
// to pick a tray tool. The order of the tests is the order of priority where boxes overlap.
bool HairSpaView::touched(const Touch* touch) {
    if (licePopup.isOpen()) {
        // While the popup is open it takes every touch, hit or miss, so nothing beneath it reacts.
        // The point comes from the popup because the lice lie in its layer.
        tapLice(licePopup.touchPoint(touch));
        return true;
    }
    const Vec2 point = frame.session.touchPoint();
    if (holds(tapHitSprite, point) && tapHitSprite->getTag() == kDoneTag) {
        tapWaterTap();
        return true;
    }
    if (holds(capSprite, point) && capSprite->getTag() == kDoneTag) {
        tapDrainCap();
        return true;
    }
    if (holds(hairSprite, point) && hairSprite->getTag() == kDoneTag) {
        tapHair();
        return true;
    }
    // Active opacity is what makes the hand pickable. It starts idle, and handEnd makes it idle
    // again once the lather is finished.
    if (holds(handSprite, point) && handSprite->getOpacity() == kActiveOpacity) {
        frame.session.holdLoose(
            kHandId, {handSprite, holdOf(kHandId), "Tap.mp3", ReturnMotion::ExponentialInWithSound, {}});
        return true;
    }
    // The tray tools come before the dirt pieces.
    if (frame.tray.pick(point, 2, kToolCount) != 0) return false;
    for (int k = 1; k <= kDirtCount; ++k) {
        Sprite* piece = dirtPieceSprites[k];
        if (piece->isVisible() && piece->getOpacity() == kActiveOpacity && holds(piece, point)) {
            pickDirt(k);
            return true;
        }
    }
    return false;
}

void HairSpaView::pickEffects(int k) {
    Sprite* sprite = frame.tray.tool(k);
    switch (k) {
    case 3:
    case 5:
        playSound("Shower.mp3", true);
        break;
    case 8:
        playSound("Dryer.mp3", true);
        dryerParticle->resetSystem();
        break;
    case 9:
        sprite->runAction(treatment::sprayPuffLoop(sprayParticle));
        break;
    default:
        break;
    }
    sprite->setPosition(frame.session.touchPoint());
    // Only the bottle and the lice tool have to reach the arrow. Its visibility is the condition
    // for their drop, so it must be shown here for those steps to finish.
    if (k == 2 || k == 6) {
        arrowSprite->setPosition(kTargetArrowPoint);
        arrowSprite->setVisible(true);
    }
}

void HairSpaView::pickDirt(int k) {
    // All the rings go while a piece is held. They come back for the pieces left, either on
    // release through the callback below or after the piece has landed in the bin.
    for (int i = 1; i <= kDirtCount; ++i)
        dirtRingSprites[i]->setVisible(false);
    frame.hintHand.stop();
    Sprite* piece = dirtPieceSprites[k];
    frame.session.holdLoose(
        kHandId + k, {piece, holdOf(kHandId + k), "Tap Button.mp3", ReturnMotion::PanelExit, [this, piece] {
                          showRingsOfPiecesLeft();
                          piece->setGlobalZOrder(0);
                      }});
    arrowSprite->setPosition(kBinArrowPoint);
    arrowSprite->setVisible(true);
}

void HairSpaView::moveHeld(int id) {
    // Dirt is sorted out before the switch, since its ids are a range and not single cases.
    if (isDirt(id)) {
        moveDirt(id - kHandId);
        return;
    }
    switch (id) {
    case kHandId:
        moveHand();
        break;
    case 2:
        moveBottle();
        break;
    case 3:
    case 5:
        moveShower(id);
        break;
    case 4:
        moveSoap();
        break;
    case 6:
        moveLiceTool();
        break;
    case 7:
    case 8:
    case 9:
        moveStylingTool(id);
        break;
    default:
        break;
    }
}

void HairSpaView::releasing(int id) {
    // Hiding the arrow also closes the drop: a tool let go early has to be picked again before it
    // can count.
    hideArrow();
    if (id == 8) dryerParticle->stopSystem();
    if (id == 9) sprayParticle->stopSystem();
}

// --- step 0: the hair ---

void HairSpaView::tapHair() {
    frame.hintHand.stop();
    frame.lockInput(kStepEndLock);
    // Clearing the tag makes the hair deaf to further taps, so the step cannot be started twice.
    hairSprite->setTag(0);
    playSound("Tap.mp3");
    hairSprite->runAction(Sequence::create(CallFunc::create([this] {
                                               hairSprite->setTexture("SpaHairChacrterHair_1.png");
                                               shampooDirtSprite->setVisible(true);
                                               soapDirtSprite->setVisible(true);
                                               for (int k = 1; k <= kDirtCount; ++k) {
                                                   dirtRingSprites[k]->setVisible(true);
                                                   dirtPieceSprites[k]->setVisible(true);
                                               }
                                               treatment::sparkleAt(toolCompleteParticle, kHairSparklePoint);
                                           }),
                                           DelayTime::create(0.3), CallFunc::create([this] { nextStep(); })));
}

// --- step 1: the dirt pieces into the bin ---

void HairSpaView::moveDirt(int k) {
    if (!arrowSprite->isVisible()) return;
    const Vec2 point = frame.session.touchPoint();
    // It is the finger's square that is tested here, not the piece's box, so the size of the dirt
    // picture makes no difference.
    if (treatment::boxesMeet(treatment::boxAround(point, kDropSquare), treatment::boxOf(arrowSprite)))
        binDirtPiece(k);
}

void HairSpaView::binDirtPiece(int k) {
    hideArrow();
    frame.lockInput(kBinLock);
    Sprite* piece = dirtPieceSprites[k];
    piece->setTag(0);
    piece->setPosition(kOffScreen);
    // Being invisible is also what marks the piece as gone: touched will not pick it and
    // showRingsOfPiecesLeft gives it no ring.
    piece->setVisible(false);
    // The piece is in the bin: nothing is held from here on, so no later
    // finger can move or release it while the copy flies.
    frame.session.letGo();
    Sprite* copy = binDirtSprites[k];
    copy->setPosition(kBinSlots[0]);
    copy->setVisible(true);
    // The sound sits in the spawn, so it starts with the flight and not at its end. dirtBinned
    // runs after the flight, which is when the piece is counted.
    copy->runAction(
        Sequence::create(Spawn::create(MoveTo::create(0.5, kBinSlots[k]), RotateTo::create(0.5, 720),
                                       CallFunc::create([] { playSound("put in dust bin.mp3"); })),
                         CallFunc::create([this] { dirtBinned(); })));
}

void HairSpaView::dirtBinned() {
    treatment::sparkleAt(spotSparkleParticle, kBinSparklePoint);
    praise();
    // The session keeps the count, and it is reset at the last piece so that it does not carry
    // over into later work.
    if (frame.session.countDone() == kDirtCount) {
        frame.session.resetDone();
        // Run on the background, which nothing here stops, so the pauses and the step change
        // cannot be cut off.
        backgroundSprite->runAction(Sequence::create(
            DelayTime::create(0.3),
            CallFunc::create([this] { treatment::sparkleAt(toolCompleteParticle, kHairSparklePoint); }),
            DelayTime::create(0.3), CallFunc::create([this] { nextStep(); })));
    } else {
        showRingsOfPiecesLeft();
    }
}

void HairSpaView::showRingsOfPiecesLeft() {
    for (int k = 1; k <= kDirtCount; ++k)
        if (dirtPieceSprites[k]->isVisible()) dirtRingSprites[k]->setVisible(true);
}

// --- step 2: the water tap ---

void HairSpaView::tapWaterTap() {
    frame.hintHand.stop();
    tapHitSprite->setTag(0);
    waterStreamSprite->setVisible(true);
    tapKnobSprite->setTexture("HairSpaNullTapOn.png");
    frame.lockInput(kWaterLock);
    // The water grows for 3.5 seconds and nextStep follows 0.3 later. The hair's own fade takes 4
    // seconds on another sprite and so ends just after the step has changed.
    basinWaterSprite->runAction(
        Sequence::create(Spawn::create(ScaleTo::create(3.5, 1), CallFunc::create([this] {
                                           playSound("pouring_juice.mp3", true);
                                           wetHairSprite->runAction(FadeTo::create(4, 255));
                                       })),
                         CallFunc::create([this] {
                             tapKnobSprite->setTexture("HairSpaNullTapOpp.png");
                             waterStreamSprite->setVisible(false);
                             stopAllSounds();
                             treatment::sparkleAt(toolCompleteParticle, kHairSparklePoint);
                         }),
                         DelayTime::create(0.3), CallFunc::create([this] { nextStep(); })));
}

// --- step 3: shampoo and the hand ---

void HairSpaView::moveBottle() {
    // pour hides the arrow at once, so later moves of the same drag fail the first test and the
    // bottle is not emptied again.
    if (arrowSprite->isVisible() && treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
        pour();
}

void HairSpaView::pour() {
    frame.lockInput(kPourLock);
    hideArrow();
    treatment::BottlePour shampoo;
    shampoo.bottle = frame.tray.tool(2);
    shampoo.squeezeAt = kPourPoint;
    shampoo.squeezedPicture = "HairSpaMoveTool_2_1.png";
    shampoo.heldPicture = "HairSpaMoveTool_2.png";
    shampoo.squeezedBySequence = true;
    shampoo.idlePicture = idlePicture(2);
    shampoo.drop = bottleDropSprite;
    shampoo.poured = shampooDropsSprite;
    shampoo.hand = handSprite;
    shampoo.handRest = kHandRest;
    // Only a sparkle and praise here, with no step change: step 3 goes on with the hand, and
    // handEnd closes it.
    shampoo.landed = [this] {
        treatment::sparkleAt(toolCompleteParticle, shampooDropsSprite->getPosition());
        praise();
    };
    treatment::pourBottle(frame.session, shampoo);
}

void HairSpaView::moveHand() {
    // Tag 0 means no full lather yet. The tag is set when the lather is done, so rubbing on cannot
    // finish the step a second time.
    const bool qualifies = hairFoamSprite->getTag() == 0 &&
                           treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(hairFoamSprite));
    if (qualifies) treatment::kSoapRubSound.tryPlay(colliderSprite);
    // The shampoo drops fade by 2 for each 2 the foam gains, so one seems to turn into the other.
    // Both end slightly short of their limits, and handEnd sets them to 0 and 255.
    if (treatment::stepOpacity(qualifies, hairFoamSprite, kLather, {{shampooDropsSprite, -kLather.step}}) ==
        OpacityStep::Finished)
        handEnd();
}

void HairSpaView::handEnd() {
    // Both points are read before endStep, which lets go of the hand and may change what the
    // session knows about it.
    const Vec2 at = handSprite->getPosition();
    const Vec2 home = frame.session.heldHome();
    treatment::StepEnd end;
    end.endState = [this] {
        hairFoamSprite->setTag(kDoneTag);
        hairFoamSprite->setOpacity(255);
        shampooDropsSprite->setOpacity(0);
        // Its step is over: the hand is idle again and cannot be picked.
        handSprite->setOpacity(kIdleOpacity);
    };
    // The hand is moved by the sequence below, so the session has to give it up instead of sending
    // it back as well.
    end.letGo = true;
    frame.session.endStep(end);
    // The hand is no tray tool: it goes back, then away to the right.
    handSprite->runAction(Sequence::create(EaseExponentialIn::create(MoveTo::create(0.5, home)),
                                           MoveTo::create(0.3, {at.x + 1000, at.y}), CallFunc::create([this] {
                                               // The shower is already on the tray from the page of
                                               // step 3, so step is raised and the tool armed
                                               // without going through nextStep.
                                               ++step;
                                               frame.tray.arm(3);
                                           })));
}

// --- steps 4 and 6: rinse; step 5: soap ---

void HairSpaView::moveShower(int k) {
    // The opposite of the lathering test: a shower counts only on a full lather, so water over
    // foamless hair does nothing.
    const bool qualifies = hairFoamSprite->getTag() == kDoneTag &&
                           treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(hairFoamSprite));
    // Tool 3 washes off the shampoo layer and tool 5 the soap layer, each fading by the same 2 as
    // the foam.
    Sprite* dirt = k == 3 ? shampooDirtSprite : soapDirtSprite;
    if (treatment::stepOpacity(qualifies, hairFoamSprite, kRinse, {{dirt, kRinse.step}}) ==
        OpacityStep::Finished)
        rinseEnd(k);
}

void HairSpaView::rinseEnd(int k) {
    treatment::StepEnd end;
    end.endState = [this, k] {
        (k == 3 ? shampooDirtSprite : soapDirtSprite)->setOpacity(0);
        // Back to tag 0 and no foam, which is just what moveSoap needs to lather again. Over the
        // steps the tag goes 0, done, 0, done, 0.
        hairFoamSprite->setTag(0);
        hairFoamSprite->setOpacity(0);
        // The shower's frame loop.
        frame.tray.tool(k)->stopAllActions();
    };
    end.anchor = treatment::AnchorReset::InReset;
    end.advance = [this] { nextStep(); };
    frame.session.endStep(end);
}

void HairSpaView::moveSoap() {
    const bool qualifies = hairFoamSprite->getTag() == 0 &&
                           treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(hairFoamSprite));
    if (qualifies) treatment::kSoapRubSound.tryPlay(colliderSprite);
    // The same lather as with the hand, but without drops to fade along with it.
    if (treatment::stepOpacity(qualifies, hairFoamSprite, kLather) == OpacityStep::Finished) soapEnd();
}

void HairSpaView::soapEnd() {
    treatment::StepEnd end;
    end.endState = [this] {
        hairFoamSprite->setTag(kDoneTag);
        hairFoamSprite->setOpacity(255);
    };
    // The second shower came in together with the soap, so it is only armed here and step 6 needs
    // no page change.
    end.advance = [this] {
        ++step;
        frame.tray.arm(5);
    };
    frame.session.endStep(end);
}

// --- step 7: the lice tool; step 8: the drain cap ---

void HairSpaView::moveLiceTool() {
    if (arrowSprite->isVisible() && treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
        dropLiceTool();
}

void HairSpaView::dropLiceTool() {
    // With the arrow hidden, further moves cannot start the pulse again before the popup opens.
    hideArrow();
    frame.lockInput(kStepEndLock);
    Sprite* liceTool = frame.tray.tool(6);
    liceTool->setLocalZOrder(0);
    // Four scalings of 0.2 seconds make a pulse of 0.8. Only then is the tool let go and the popup
    // opened, still inside the 1 second lock.
    liceTool->runAction(Sequence::create(ScaleTo::create(0.2, 1.1f), ScaleTo::create(0.2, 1),
                                         ScaleTo::create(0.2, 1.1f), ScaleTo::create(0.2, 1),
                                         CallFunc::create([this] {
                                             frame.session.letGo();
                                             JooPopupOpen();
                                         })));
}

void HairSpaView::tapDrainCap() {
    frame.hintHand.stop();
    capSprite->setTag(0);
    frame.lockInput(kWaterLock);
    // Scaling works around the anchor, so with this point and anchor the water shrinks towards a
    // spot beside the drain cap and not towards the middle of the basin.
    basinWaterSprite->setPosition(572, 751);
    basinWaterSprite->setAnchorPoint({0.78f, 0.63f});
    capSprite->runAction(MoveTo::create(0.3, {606, 721}));
    basinWaterSprite->runAction(
        Sequence::create(Spawn::create(ScaleTo::create(3.5, 0), CallFunc::create([this] {
                                           playSound("pouring_juice.mp3", true);
                                           wetHairSprite->runAction(FadeTo::create(2, 0));
                                       })),
                         CallFunc::create([this] {
                             stopAllSounds();
                             treatment::sparkleAt(toolCompleteParticle, kHairSparklePoint);
                         }),
                         DelayTime::create(0.3), CallFunc::create([this] { nextStep(); })));
}

// --- steps 9 to 11: comb, dryer, spray ---

void HairSpaView::moveStylingTool(int k) {
    // Comb, dryer and spray share one overlay and one test; which of them counts follows from the
    // tool armed at the time. The done tag stops progress between the end of one look and the
    // setting of the next.
    const bool qualifies =
        hairOverlaySprite->getTag() != kDoneTag && treatment::boxesMeet(frame.colliderBox(), stylingSquare());
    // Strands fall only for the comb. They are decoration and have no part in the opacity count.
    if (qualifies && k == 7) combRub();
    if (treatment::stepOpacity(qualifies, hairOverlaySprite, kStyling) == OpacityStep::Finished)
        stylingEnd(k);
}

void HairSpaView::combRub() {
    // The collider's opacity serves as a latch: 255 is free, 150 is busy. Without it each move of
    // the comb would restart the sound and the falling hairs.
    if (colliderSprite->getOpacity() != 255) return;
    colliderSprite->setOpacity(150);
    playSound("comb.mp3");
    // The strands start from a point beside the finger. With the finger at (500, 700) this is
    // (370, 650), so they begin at x 320, 370 and 420 and fall to y 450.
    const Vec2 p = frame.session.touchPoint() + Vec2{-130, -50};
    const Vec2 starts[kCutHairCount + 1] = {{}, {p.x - 50, p.y}, p, {p.x + 50, p.y}};
    for (int k = 1; k <= kCutHairCount; ++k) {
        const float angle = static_cast<float>(Random::intInRange(-200, 200));
        // The last three actions hide the strand, park it and turn it back to 0, ready for the
        // next rub.
        auto* fall =
            Sequence::create(MoveTo::create(0, starts[k]), Show::create(),
                             Spawn::create(MoveBy::create(0.5, {0, -200}), RotateTo::create(0.5, angle)),
                             Hide::create(), MoveTo::create(0, kOffScreen), RotateTo::create(0, 0));
        // All strands fall for the same time, so one of them is enough to free the latch at the
        // end.
        if (k == 1)
            cutHairSprites[k]->runAction(
                Sequence::create(fall, CallFunc::create([this] { colliderSprite->setOpacity(255); })));
        else
            cutHairSprites[k]->runAction(fall);
    }
}

void HairSpaView::stylingEnd(int k) {
    treatment::StepEnd end;
    end.endState = [this, k] {
        if (k == 8) dryerParticle->stopSystem();
        if (k == 9) sprayParticle->stopSystem();
        hairOverlaySprite->setOpacity(0);
        hairOverlaySprite->setTag(kDoneTag);
        // The base hair takes the picture the overlay has just faded in, so hiding the overlay
        // shows no jump. Tool 7 gives picture 2, tool 8 picture 3 and tool 9 picture 4.
        hairSprite->setTexture(numbered("SpaHairChacrterHair_%d.png", k - 5));
        hairSprite->setOpacity(255);
        // The spray's puff loop.
        if (k == 9) frame.tray.tool(k)->stopAllActions();
    };
    if (k == 8 || k == 9) end.anchor = treatment::AnchorReset::InReset;
    // After the comb and the dryer the overlay gets its next picture, and only then tag 0, which
    // lets moves count again. After the spray the tag stays done. The dryer arrived with the comb,
    // so it is armed directly, while the spray needs the page change of step 11.
    end.advance = [this, k] {
        if (k == 7) {
            hairOverlaySprite->setTexture("SpaHairChacrterHair_3.png");
            hairOverlaySprite->setTag(0);
            ++step;
            frame.tray.arm(8);
        } else if (k == 8) {
            hairOverlaySprite->setTexture("SpaHairChacrterHair_4.png");
            hairOverlaySprite->setTag(0);
            nextStep();
        } else {
            nextStep();
        }
    };
    frame.session.endStep(end);
}

// --- shared pieces ---

void HairSpaView::hideArrow() {
    // Also switches off the drop target, as the drop tests ask for a visible arrow.
    arrowSprite->setVisible(false);
}

void HairSpaView::praise() {
    showSettingPanel(settingPanel);
    praiseStep(settingPanel);
}

std::string HairSpaView::idlePicture(int k) {
    // Tool 5 has no picture of its own and borrows that of the first shower, as in the tray table.
    return numbered("HairSpaPenalTool_%d.png", k == 5 ? 3 : k);
}

Sprite* HairSpaView::tool(int k) const {
    return frame.tray.tool(k);
}

Sprite* HairSpaView::dirtPiece(int k) const {
    // Here and in the getters below, a number outside the range gives null, and so does the unused
    // slot 0.
    return k >= 1 && k <= kDirtCount ? dirtPieceSprites[k] : nullptr;
}

Sprite* HairSpaView::dirtRing(int k) const {
    return k >= 1 && k <= kDirtCount ? dirtRingSprites[k] : nullptr;
}

Sprite* HairSpaView::binDirt(int k) const {
    return k >= 1 && k <= kDirtCount ? binDirtSprites[k] : nullptr;
}

Sprite* HairSpaView::louse(int k) const {
    // The lice are created when the popup opens, not in init like the other sprites.
    return k >= 1 && k <= kLiceCount ? liceSprites[k] : nullptr;
}

Sprite* HairSpaView::cutHair(int k) const {
    return k >= 1 && k <= kCutHairCount ? cutHairSprites[k] : nullptr;
}
