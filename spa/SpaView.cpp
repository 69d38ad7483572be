/*
 * Runs the face spa level as a chain of steps, 0 to 18, from washing and three masks to the final
 * spray. init() builds the scene on the treatment frame and gives its session a tool table and
 * hooks; touches go to the session, which calls back into pickEffects(), moveTool() and
 * releaseEffects(). A tool's move rule counts or fades until its goal, then an End method passes a
 * StepEnd whose advance raises `step` and arms the next tool or opens a tray page. The nose strip
 * and slices differ: they are placed, wait for the clock and are tapped off.
 */
#include "spa/SpaView.h"

#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "navigation/SettingPanel.h"
#include "shell/Globals.h"
#include "treatment/Names.h"
#include "treatment/Props.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"

using namespace eng;
using treatment::blinkLoop;
using treatment::kActiveOpacity;
using treatment::kDoneTag;
using treatment::kIdleOpacity;
using treatment::kTapOffTag;
using treatment::numbered;
using treatment::playSound;
using treatment::ReturnMotion;
using treatment::stopAllSounds;

namespace {

// Tray sprites 1..26: picture, tool home, z.
const std::vector<treatment::TrayToolEntry>& trayEntries() {
    // The order is the numbering: the first entry is tray sprite 1, and the rest of the code
    // addresses sprites by that number. A sprite's number need not match its picture's, as sprite
    // 20 shows BackSpaToolPenal_17. Sprites 20 to 26 accompany tools and are not armed themselves.
    static const std::vector<treatment::TrayToolEntry> entries = {
        {"SpaToolPenal_1.png", {76, 106}, 0, std::nullopt},        // 1 soap
        {"SpaToolPenal_2.png", {306, 126}, 0, std::nullopt},       // 2 shower
        {"SpaToolPenal_3.png", {539, 117}, 0, std::nullopt},       // 3 towel
        {"BackSpaToolPenal_4.png", {131, 162}, 1, std::nullopt},   // 4 mask brush 1
        {"SpaToolPenal_2.png", {316, 126}, 0, std::nullopt},       // 5 shower
        {"SpaToolPenal_3.png", {539, 117}, 0, std::nullopt},       // 6 towel
        {"BackSpaToolPenal_7.png", {131, 162}, 1, std::nullopt},   // 7 mask brush 2
        {"SpaToolPenal_2.png", {316, 126}, 0, std::nullopt},       // 8 shower
        {"SpaToolPenal_3.png", {539, 117}, 0, std::nullopt},       // 9 towel
        {"BackSpaToolPenal_10.png", {131, 162}, 1, std::nullopt},  // 10 mask brush 3
        {"SpaToolPenal_2.png", {316, 126}, 0, std::nullopt},       // 11 shower
        {"SpaToolPenal_3.png", {539, 117}, 0, std::nullopt},       // 12 towel
        {"SSpaViewPenalTool_13.png", {165, 145}, 0, std::nullopt}, // 13 tweezers
        {"SSpaViewPenalTool_14.png", {470, 160}, 1, std::nullopt}, // 14 dark-circle tool
        {"SSpaViewPenalTool_15.png", {125, 128}, 1, std::nullopt}, // 15 nose strip
        {"SSpaViewPenalTool_16.png", {430, 130}, 1, std::nullopt}, // 16 cucumber slice 1
        {"SSpaViewPenalTool_17.png", {472, 143}, 1, std::nullopt}, // 17 cucumber slice 2
        {"SSpaViewPenalTool_18.png", {140, 175}, 0, std::nullopt}, // 18 steamer
        {"SSpaViewPenalTool_19.png", {440, 170}, 0, std::nullopt}, // 19 spray
        {"BackSpaToolPenal_17.png", {86, 152}, 0, std::nullopt},   // 20 under brush 4
        {"BackSpaToolPenal_18.png", {86, 152}, 0, std::nullopt},   // 21 under brush 7
        {"BackSpaToolPenal_19.png", {86, 152}, 0, std::nullopt},   // 22 under brush 10
        {"SSpaViewPenalTool_23.png", {470, 160}, 0, std::nullopt}, // 23 behind tool 14
        {"SSpaViewPenalTool_24.png", {470, 160}, 2, std::nullopt}, // 24 in front of tool 14
        {"SSpaViewPenalTool_25.png", {150, 125}, 0, std::nullopt}, // 25 under the nose strip
        {"SSpaViewPenalTool_26.png", {455, 125}, 0, std::nullopt}, // 26 under the slices
    };
    return entries;
}

// The first ten points are the brow on the left (x 183 to 278), the last ten the one on the right
// (x 353 to 447). The tests `k <= 10` below choose the arrow by this split, so a reordered table
// would hide the wrong arrow.
const Vec2 kBrowHairPoints[SpaView::kBrowHairCount] = {
    {278, 702}, {270, 705}, {260, 709}, {250, 712}, {235, 714}, {222, 715}, {211, 716},
    {201, 716}, {190, 711}, {183, 707}, {353, 702}, {360, 706}, {370, 710}, {380, 711},
    {393, 714}, {407, 715}, {418, 716}, {428, 716}, {440, 711}, {447, 708}};

constexpr Vec2 kStepSparklePoint{320, 590};
constexpr Vec2 kNoseStripRest{317, 575};
constexpr Vec2 kNoseTapHint{336, 563};
constexpr Vec2 kSliceTapHint{240, 643};
// Replaces an eye's target once a slice lies there. It is so far off the screen that the collider
// cannot meet it, which makes sliceMove() pass over that eye.
constexpr Vec2 kTakenTarget{100000, 100000};
// Catch area of one brow hair. Neighbouring hairs such as 1 and 2 are about 8 points apart, so
// even these squares overlap and tweezersMove() has to settle for one hair at a time.
constexpr Size kHairSquare{30, 30};
constexpr Size kSliceTargetBox{100, 100};

constexpr double kStepEndLock = 1.0;
constexpr double kPaintEndLock = 0.6;
constexpr double kReleaseLock = 0.7;
constexpr double kPlacingLock = 1.0;
constexpr double kDarkCircleSoundGap = 0.74;

// The first shower belongs to this group as well as the three mask showers. Code that treats it
// differently has to test for kShower before it asks this.
bool isShower(int tool) {
    return tool == SpaView::kShower || tool == SpaView::kMaskShower1 || tool == SpaView::kMaskShower2 ||
           tool == SpaView::kMaskShower3;
}
bool isTowel(int tool) {
    return tool == SpaView::kTowel || tool == SpaView::kMaskTowel1 || tool == SpaView::kMaskTowel2 ||
           tool == SpaView::kMaskTowel3;
}
bool isBrush(int tool) {
    return tool == SpaView::kMaskBrush1 || tool == SpaView::kMaskBrush2 || tool == SpaView::kMaskBrush3;
}
bool isSlice(int tool) {
    return tool == SpaView::kFirstSlice || tool == SpaView::kSecondSlice;
}

// The tools whose release leaves shut eyes shut.
bool keepsEyesShut(int tool) {
    // This list alone does not keep the eyes shut: releaseEffects() also needs `eyesShut`, which
    // is set once soap, cream or a slice is on the face. Releasing a tool outside the list, such
    // as a towel, opens them in either case.
    return tool == SpaView::kSoap || isShower(tool) || isBrush(tool) || isSlice(tool);
}

// Each tool's held and idle picture, held anchor and hold.
treatment::ToolTable toolTable() {
    // Indexed by tool number from 1, like the tray. The four showers share one entry's values, as
    // do the four towels, while a brush finds its own pictures by number: tool 7 gets
    // BackSpaToolMove_7.png and BackSpaToolPenal_7.png.
    treatment::ToolTable tools(SpaView::kToolCount);
    for (int tool = 1; tool <= SpaView::kToolCount; ++tool) {
        treatment::ToolEntry& t = tools[tool];
        if (tool == SpaView::kSoap) {
            t.held = {"SpaToolMove_1.png"};
            t.idle = "SpaToolPenal_1.png";
            t.hold = {945.f, 1.5f, {0, 0}};
        } else if (isShower(tool)) {
            t.held = {"SpaToolMove_2.png", "SpaToolMove_2_1.png"};
            t.idle = "SpaToolPenal_2.png";
            t.heldAnchor = Vec2{0.9f, 0.84f};
            t.hold = {865.f, 3.f, {-150, 120}};
        } else if (isTowel(tool)) {
            t.held = {"SpaToolMove_3.png"};
            t.idle = "SpaToolPenal_3.png";
            t.hold = {875.f, 3.f, {0, 0}};
        } else if (isBrush(tool)) {
            t.held = {numbered("BackSpaToolMove_%d.png", tool)};
            t.idle = numbered("BackSpaToolPenal_%d.png", tool);
            t.heldAnchor = Vec2{0.5f, 0.2f};
            t.hold = {std::nullopt, 0.6f, {0, 100}};
            // Set for the brushes alone, whose moves stroke the snapshot in paintMove().
            t.paints = true;
        } else {
            t.held = {numbered("SSpaViewMoveTool_%d.png", tool)};
            t.idle = numbered("SSpaViewPenalTool_%d.png", tool);
        }
    }
    // The last branch of the loop gave tools 13 to 19 their pictures but no hold, so their holds
    // are filled in here, after the loop. The tweezers get their own anchor as well.
    tools[SpaView::kTweezers].heldAnchor = Vec2{0.8f, 0.25f};
    tools[SpaView::kTweezers].hold = {865.f, 0.5f, {-135, 85}};
    tools[SpaView::kDarkCircleTool].hold = {865.f, 0.5f, {0, 0}};
    tools[SpaView::kNoseStrip].hold = {1000.f, 0.5f, {0, 0}};
    tools[SpaView::kFirstSlice].hold = {930.f, 0.5f, {0, 0}};
    tools[SpaView::kSecondSlice].hold = {930.f, 0.5f, {0, 0}};
    tools[SpaView::kSteamer].hold = {930.f, 0.5f, {0, 0}};
    tools[SpaView::kSpray].hold = {800.f, 0.3f, {0, 130}};
    return tools;
}

} // namespace

// --- construction and set-up ---

Scene* SpaView::createScene() {
    return createSceneWithLayer<SpaView>();
}

// The parts switched on here are the ones later calls count on: cells for the wash and mask rules,
// the clock for the strip and slices, and the snapshot for painting. Dropping one means dropping
// its users too.
treatment::TreatmentParams SpaView::frameParams() {
    treatment::TreatmentParams p;
    p.listenerKind = treatment::ListenerKind::OneByOne;
    p.backgroundPicture = "SSpaViewBg.png";
    p.startLock = 1.2;
    p.firstTrayCall = 0.5;
    p.cells.count = kCellCount;
    p.cells.foamPicture = "ManicureShopFurm.png";
    p.cells.foamScale = 1;
    p.cells.dropPicture = "WaterDropHair.png";
    p.cells.dropScale = 0.5f;
    p.bubble.blocks = 19;
    p.clock.present = true;
    p.collider = {"ManicureShopFurm.png", {320, 45}, 1, false, 0, 0};
    // init() reads arrows[0] and arrows[1] without checking the size, so this count must stay at 2
    // or more.
    p.arrows.count = 2;
    p.arrows.position = {320, 600};
    p.arrows.scale = 0.6f;
    p.arrows.z = 10;
    p.snapshot.present = true;
    p.snapshot.dotScale = 0.6f;
    return p;
}

// The order of the points is the cells' numbering. Cells 48 and 49 share the point {345, 628}, so
// a collider that reaches one reaches the other in the same move.
const std::vector<Vec2>& SpaView::cellPoints() {
    // 1..33 around the face (up the left cheek, over the forehead at 16,
    // down the right cheek through 23 to the chin at 33); 34..95 inside.
    static const std::vector<Vec2> points = {
        {287, 456}, {262, 473}, {240, 494}, {222, 518}, {206, 545}, {193, 574}, {183, 606}, {177, 638},
        {174, 670}, {178, 702}, {190, 732}, {208, 757}, {232, 776}, {262, 789}, {295, 795}, {330, 796},
        {362, 793}, {393, 783}, {420, 767}, {442, 747}, {457, 724}, {466, 700}, {470, 675}, {468, 644},
        {462, 613}, {452, 582}, {439, 553}, {423, 526}, {405, 502}, {385, 481}, {363, 463}, {340, 449},
        {316, 438}, {331, 467}, {272, 498}, {306, 498}, {338, 498}, {256, 527}, {289, 527}, {322, 527},
        {355, 527}, {388, 527}, {240, 555}, {272, 555}, {306, 555}, {338, 555}, {372, 555}, {345, 628},
        {345, 628}, {404, 555}, {223, 584}, {256, 584}, {289, 584}, {322, 584}, {355, 584}, {388, 584},
        {421, 584}, {240, 612}, {272, 612}, {306, 612}, {372, 612}, {404, 612}, {438, 612}, {223, 640},
        {256, 640}, {289, 640}, {322, 640}, {388, 640}, {421, 640}, {206, 669}, {240, 669}, {272, 669},
        {297, 663}, {338, 669}, {372, 669}, {404, 669}, {438, 669}, {223, 697}, {256, 697}, {289, 697},
        {322, 697}, {388, 697}, {421, 697}, {240, 725}, {272, 725}, {306, 725}, {372, 725}, {404, 725},
        {256, 754}, {289, 754}, {322, 754}, {355, 754}, {388, 754}, {343, 712}, {209, 555},
    };
    return points;
}

bool SpaView::init() {
    if (!Layer::init()) return false;

    // Has to come first: the panel, content layer and background fetched below come from this
    // build, and addSprite() puts its sprites into that content layer.
    frame.build(this, currentScreenFit());
    settingPanel = frame.panel();
    contentLayer = frame.content();
    backgroundSprite = frame.background();

    auto addSprite = [this](const std::string& picture, Vec2 position) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        contentLayer->addChild(sprite);
        return sprite;
    };
    // From here sprites are added from back to front: the eyes lie behind the face, the dirt
    // layers and brow hairs on top of it, then the hair, the mask and the blinking lids. Moving a
    // line changes what covers what.
    eyeWhiteSprite = addSprite("SSpaViewCharcterEyeWhitePart.png", {320, 650});
    eyeBallSprite = addSprite("SSpaViewCharcterEyeBall.png", {320, 650});
    faceSprite = addSprite("SSpaViewCharcter.png", {320, 400});
    steamDirtSprite = addSprite("SSpaStrimgDurt.png", {316, 617});
    sprayDirtSprite = addSprite("SSpaStrimgDurt.png", {316, 617});
    sprayDirtSprite->setVisible(false);
    noseDirtSprite = addSprite("SSpaNoseDurt.png", {320, 565});
    maskDirtSprite = addSprite("SSpaMaskDurt.png", {320, 620});
    soapDirtSprite = addSprite("SSpaShopDurt.png", {320, 624});
    leftDarkCircleSprite = Sprite::create(numbered("SSpaEyeDUrt_%d.png", 1));
    contentLayer->addChild(leftDarkCircleSprite);
    rightDarkCircleSprite = Sprite::create(numbered("SSpaEyeDUrt_%d.png", 2));
    contentLayer->addChild(rightDarkCircleSprite);
    leftDarkCircleSprite->setPosition(232, 635);
    rightDarkCircleSprite->setPosition(402, 634);
    for (int k = 1; k <= kBrowHairCount; ++k) {
        browHairs[k] = Sprite::create(numbered("SSpaEyeBrow_%d.png", k));
        contentLayer->addChild(browHairs[k]);
    }
    for (int k = 1; k <= kBrowHairCount; ++k)
        browHairs[k]->setPosition(kBrowHairPoints[k - 1]);
    hairSprite = addSprite("SSpaViewCharcterHair.png", {320, 865});

    maskSprite = addSprite("SSpaMask_1.png", {320, 612});
    maskSprite->setVisible(false);
    // Built straight after the mask, so that the picture of the face taken in VisitMask() has its
    // place between the mask and the eyelids added below.
    frame.buildSnapshotOverlay();
    frame.buildDot();

    eyeBlinkSprite = addSprite("SSpaViewCharcterEyeBlink.png", {320, 663});
    eyeBlinkSprite->runAction(blinkLoop());

    frame.buildCells(cellPoints());
    trayPanelSprite = addSprite("ManicureToolPenal.png", {320, 25});
    frame.buildTray(trayEntries());

    colliderSprite = frame.buildCollider();
    toolCompleteParticle =
        treatment::addStoppedParticle("ToolCompleteParticle.plist", {320, 550}, contentLayer, 30, 1);
    spotSparkleParticle =
        treatment::addStoppedParticle("ToolComplatePartical.plist", {320, 550}, contentLayer, 30, 1);
    const std::vector<Sprite*>& arrows = frame.buildArrows();
    arrowSprite = arrows[0];
    secondArrowSprite = arrows[1];
    frame.buildHintHand();
    hintHandSprite = frame.hintHand.sprite();
    // This emitter and the spray's are children of their tray tools, so they travel with the tool
    // in the hand. The tray must therefore be built before them.
    steamParticle = treatment::addStoppedParticle("steamWave.plist", {43, 245}, frame.tray.tool(18), 0, 1);
    sprayParticle = treatment::addStoppedParticle("spraying.plist", {85, 198}, frame.tray.tool(19), -1);
    winnerStarParticle =
        treatment::addStoppedParticle("WinnerStarParticle.plist", {320, 568}, contentLayer, 30, 1);

    step = 0;
    // Makes the first tray call with `step` at 0, which opens the page of tools 1 to 3 and arms
    // the soap.
    frame.startFirstTrayCall([this] { ToolMoveEffect(); });
    // Index 1 is the eye on the left, index 2 the one on the right; entry 0 is not used. The
    // values change during play: a placed slice blocks its target, and tapOffSlice() writes a
    // position back.
    sliceTargets[1] = {225, 660};
    sliceTargets[2] = {400, 660};
    // The rules use the step particle and the tray's tools, so they are filled in after those
    // exist, and touches are bound last, when the session is ready to take them.
    treatment::SessionRules rules;
    rules.stepParticle = toolCompleteParticle;
    rules.stepSparklePoint = kStepSparklePoint;
    rules.releaseLock = kReleaseLock;
    rules.tapOff = [this](int tool) { return tapOffPlaced(tool); };
    rules.picked = [this](int tool) { pickEffects(tool); };
    rules.moved = [this](int tool) { moveTool(tool); };
    rules.releasing = [this](int tool) { releaseEffects(tool); };
    rules.snapshot = [this] { VisitMask(); };
    frame.session.setUp(toolTable(), rules);
    frame.bindTouches(treatment::OneByOneHandlers{
        [this](Touch* t, Event* e) { return onTouchBegan(t, e); },
        [this](Touch* t, Event* e) { onTouchMoved(t, e); },
        [this](Touch* t, Event* e) { onTouchEnded(t, e); },
    });
    return true;
}

// --- tray pages, clocks and timed effects ---

void SpaView::ToolMoveEffect() {
    // Opens a page at the steps where the tray changes; at other steps, such as 1 or 4, the step's
    // end arms the next tool on the page already open. The first argument is the highest tool
    // number of the page, so step 3 goes up to tool 6. Arming waits for the page's callback.
    treatment::ToolTray& tray = frame.tray;
    switch (step) {
    case 0:
        tray.pageChangeUpTo(3, {}, [this] { frame.tray.arm(1); });
        break;
    case 3:
        tray.pageChangeUpTo(6, {20}, [this] { frame.tray.arm(4); });
        break;
    case 6:
        tray.pageChangeUpTo(9, {20, 21}, [this] { frame.tray.arm(7); });
        break;
    case 9:
        tray.pageChangeUpTo(12, {20, 21, 22}, [this] { frame.tray.arm(10); });
        break;
    case 12:
        // Both arrows are put above the brows before the tweezers are armed, because picking the
        // tweezers makes them visible wherever they stand.
        tray.pageChangeUpTo(14, {20, 21, 22, 23, 24}, [this] {
            arrowSprite->setPosition(233, 748);
            secondArrowSprite->setPosition(399, 746);
            frame.tray.arm(13);
        });
        break;
    case 14:
        tray.pageChangeUpTo(17, {20, 21, 22, 23, 24, 25, 26}, [this] { frame.tray.arm(15); });
        break;
    case 16:
        tray.pageChangeUpTo(19, {20, 21, 22, 23, 24, 25, 26}, [this] { frame.tray.arm(18); });
        break;
    // Reached from sprayEnd(). No tool is armed after this page change; its callback ends the
    // level.
    case 18:
        tray.pageChangeUpTo(19, {}, [this] { frame.level().finishLevel(); });
        break;
    default:
        break;
    }
}

void SpaView::ShopBubbleAnimation() {
    // Passes itself as the callback, so that one pulse can start the next. soapEnd() sets the
    // chain going through endLather().
    frame.cells.bubblePulse(frame.params().bubble, [this] { ShopBubbleAnimation(); });
}

void SpaView::ShowerDropAnimation() {
    frame.cells.dropRunTick(frame.params().dropRun);
}

void SpaView::OpenClock() {
    // `clockKind` must be set before this call, since clockClosed() reads it to learn what the
    // wait was for.
    frame.clock.open([this] { UpdateClockTime(); });
}

void SpaView::UpdateClockTime() {
    // A true result from tick() means the time is up, and only then does the level go on.
    if (frame.clock.tick()) clockClosed();
}

void SpaView::clockClosed() {
    // Kind 1 follows the nose strip, kind 2 the second slice. The placed items were dimmed when
    // they settled; after the tap hint they get full opacity and the tap-off tag. Without that tag
    // tapOffPlaced() refuses them, so they cannot be taken off before the hint is done.
    switch (clockKind) {
    case 1:
        frame.level().showPanel();
        frame.level().praiseStep();
        noseDirtSprite->setVisible(false);
        frame.hintHand.tapHint(kNoseTapHint, [this] {
            Sprite* strip = frame.tray.tool(15);
            strip->setOpacity(kActiveOpacity);
            strip->setTag(kTapOffTag);
        });
        break;
    case 2:
        frame.level().showPanel();
        frame.level().praiseStep();
        frame.hintHand.tapHint(kSliceTapHint, [this] {
            for (int tool : {16, 17}) {
                frame.tray.tool(tool)->setOpacity(kActiveOpacity);
                frame.tray.tool(tool)->setTag(kTapOffTag);
            }
        });
        break;
    default:
        break;
    }
}

void SpaView::VisitMask() {
    // Listed back to front in the order init() added them, so the rendered picture stacks like the
    // scene. The layers are rendered as they are now, so dirt already faded by earlier steps is
    // faded in the picture too.
    std::vector<Node*> layers = {faceSprite,     steamDirtSprite,      noseDirtSprite,       maskDirtSprite,
                                 soapDirtSprite, leftDarkCircleSprite, rightDarkCircleSprite};
    for (int k = 1; k <= kBrowHairCount; ++k)
        layers.push_back(browHairs[k]);
    layers.push_back(hairSprite);
    frame.snapshot.render(layers);
    // Steps 3, 6 and 9 are the three brush steps, and each gets its own mask picture. At another
    // step the mask keeps the picture it had.
    switch (step) {
    case 3:
        maskSprite->setTexture("SSpaMask_1.png");
        break;
    case 6:
        maskSprite->setTexture("SSpaMask_2.png");
        break;
    case 9:
        maskSprite->setTexture("SSpaMask_3.png");
        break;
    default:
        break;
    }
    // rinseEnd() leaves the mask at opacity 0, so the next mask has to be brought back to full
    // opacity here.
    maskSprite->setVisible(true);
    maskSprite->setOpacity(255);
}

void SpaView::EyeBlickClose() {
    shutEyes();
}

void SpaView::ResetEyeBlick() {
    openEyes();
}

void SpaView::shutEyes() {
    // The blink loop has to stop first, or it would go on changing the eyelids that are meant to
    // stay shut.
    eyeBlinkSprite->stopAllActions();
    eyeBlinkSprite->setVisible(true);
}

void SpaView::openEyes() {
    // Stopping first keeps a second call from running two blink loops on the same sprite.
    eyeBlinkSprite->stopAllActions();
    eyeBlinkSprite->runAction(blinkLoop());
}

// --- touch handlers: the held-tool protocol (treatment/HeldTool.h) ---

bool SpaView::onTouchBegan(Touch* touch, Event*) {
    return frame.session.began(touch);
}

void SpaView::onTouchMoved(Touch* touch, Event*) {
    frame.session.moved(touch);
}

void SpaView::onTouchEnded(Touch* touch, Event*) {
    frame.session.ended(touch);
}

bool SpaView::tapOffPlaced(int tool) {
    // Returns true when the touch was spent on taking an item off. The strip and slices are
    // refused until clockClosed() has tagged them, and other tools are refused outright.
    if (tool != kNoseStrip && !isSlice(tool)) return false;
    if (frame.tray.tool(tool)->getTag() != kTapOffTag) return false;
    if (tool == kNoseStrip)
        tapOffNoseStrip();
    else
        tapOffSlice(tool);
    return true;
}

void SpaView::pickEffects(int tool) {
    // Picking up a tool shuts the eyes whichever tool it is; releaseEffects() or the step's end
    // opens them again.
    shutEyes();
    Sprite* sprite = frame.tray.tool(tool);
    if (isShower(tool)) {
        playSound("Shower.mp3", true);
        return;
    }
    switch (tool) {
    case kTweezers: {
        // An arrow comes back when its side still has a loose hair, since tweezersMove() hides it
        // at the first pluck there. With hairs 1 to 10 gone and hair 15 left, just the second
        // arrow shows.
        bool leftOpen = false, rightOpen = false;
        for (int k = 1; k <= kBrowHairCount; ++k)
            if (browHairs[k]->getTag() != kDoneTag) (k <= 10 ? leftOpen : rightOpen) = true;
        if (leftOpen) arrowSprite->setVisible(true);
        if (rightOpen) secondArrowSprite->setVisible(true);
        break;
    }
    case kDarkCircleTool:
        if (leftDarkCircleSprite->getTag() != kDoneTag) arrowSprite->setVisible(true);
        if (rightDarkCircleSprite->getTag() != kDoneTag) secondArrowSprite->setVisible(true);
        break;
    case kNoseStrip:
        // More than a hint: noseStripMove() places the strip only while this arrow is visible, and
        // uses the arrow's box as its target.
        arrowSprite->setVisible(true);
        break;
    case kSteamer:
        steamParticle->resetSystem();
        break;
    case kSpray:
        // A puff every 1.41 s while the spray is held.
        sprite->runAction(treatment::sprayPuffLoop(sprayParticle));
        break;
    default:
        break;
    }
}

// The order of the tests matters. kShower and kTowel also satisfy isShower() and isTowel(), so
// they are tested first; otherwise the first rinse would run the mask rule, and the first towel
// would dry with 15 instead of 5.
void SpaView::moveTool(int tool) {
    if (tool == kSoap)
        soapMove();
    else if (tool == kShower)
        rinseMove();
    else if (tool == kTowel)
        towelMove(5);
    else if (isBrush(tool))
        paintMove(tool);
    else if (isShower(tool))
        maskRinseMove(tool);
    else if (isTowel(tool))
        towelMove(15);
    else if (tool == kTweezers)
        tweezersMove();
    else if (tool == kDarkCircleTool)
        darkCircleMove();
    else if (tool == kNoseStrip)
        noseStripMove();
    else if (isSlice(tool))
        sliceMove(tool);
    else if (tool == kSteamer)
        steamMove();
    else if (tool == kSpray)
        sprayMove();
}

void SpaView::releaseEffects(int tool) {
    // Both conditions are needed. Letting go of the soap before a cell is counted opens the eyes
    // again, while after the first counted cell they stay shut until the rinse ends.
    if (!(eyesShut && keepsEyesShut(tool))) openEyes();
    arrowSprite->setVisible(false);
    secondArrowSprite->setVisible(false);
    if (tool == kSteamer) steamParticle->stopSystem();
    if (tool == kSpray) sprayParticle->stopSystem();
}

// --- steps 0 to 11: wash and masks ---

void SpaView::soapMove() {
    const Rect collider = frame.colliderBox();
    // The rule calls the first function for a cell that is done. The first such cell marks the
    // eyes as shut for good, and at kRubThreshold cells the step ends.
    treatment::soapRule(
        frame.cells.foamCells(), collider, 5, 200,
        [this](int) {
            const int done = frame.session.countDone();
            if (done == 1) eyesShut = true;
            if (done >= kRubThreshold) soapEnd();
        },
        [this](int) { treatment::kSoapRubSound.tryPlay(colliderSprite); });
}

void SpaView::soapEnd() {
    treatment::StepEnd end;
    end.lock = kStepEndLock;
    // The foam is handed over to the bubble pulse, which goes on while the player turns to the
    // shower.
    end.endState = [this] { frame.cells.endLather([this] { ShopBubbleAnimation(); }); };
    end.motion = ReturnMotion::PanelExit;
    end.advance = [this] {
        step = 1;
        frame.tray.arm(kShower);
    };
    frame.session.endStep(end);
}

void SpaView::rinseMove() {
    // The soap's dirt fades under the first shower, and goes at once with the
    // first rinsed cell.
    treatment::showerWash(soapDirtSprite, frame.cells.foamCells(), frame.cells.dropCells(),
                          frame.colliderBox(), [this](int) {
                              if (frame.session.countDone() >= kRubThreshold) rinseEnd(kShower);
                          });
}

// Serves all four showers. Each lies one number before its towel, so `tool + 1` arms the right
// one: shower 2 takes step 1 to 2 and arms towel 3, shower 5 takes step 4 to 5 and arms towel 6.
void SpaView::rinseEnd(int tool) {
    treatment::StepEnd end;
    end.lock = kStepEndLock;
    end.endState = [this, tool] {
        eyesShut = false;
        openEyes();
        // Three mask rinses at 85 each use up a full opacity of 255 exactly: 255, 170, 85, 0. The
        // first shower skips this, as no mask is on the face yet.
        if (tool != kShower) {
            // A mask's rinse: a third of the mask dirt goes with it.
            treatment::addOpacity(maskDirtSprite, -85);
            maskSprite->setOpacity(0);
            // Takes back the done tag set by paintEnd(), so that the next mask starts untagged.
            maskSprite->setTag(0);
        }
        frame.cells.endRinse(this, frame.params(), [this] { ShowerDropAnimation(); });
        frame.tray.tool(tool)->stopAllActions();
    };
    end.anchor = treatment::AnchorReset::InReset;
    end.advance = [this, tool] {
        step = step + 1;
        frame.tray.arm(tool + 1);
    };
    frame.session.endStep(end);
}

void SpaView::towelMove(int towelStep) {
    // The soap dirt has been washed off by now, but its box still marks the area of the face where
    // the towel makes its sound.
    const Rect collider = frame.colliderBox();
    if (treatment::boxesMeet(collider, treatment::boxOf(soapDirtSprite)))
        treatment::kTowelRubSound.tryPlay(colliderSprite);
    treatment::towelRule(frame.cells.dropCells(), collider, towelStep, [this](int) {
        if (frame.session.countDone() >= kRubThreshold) towelEnd();
    });
}

void SpaView::towelEnd() {
    treatment::StepEnd end;
    end.lock = kStepEndLock;
    end.endState = [this] {
        openEyes();
        frame.cells.endDry(this);
    };
    end.advance = [this] {
        // The towels end steps 2, 5, 8 and 11, so the new step is 3, 6, 9 or 12, and each of these
        // has a page in ToolMoveEffect().
        step = step + 1;
        ToolMoveEffect();
    };
    frame.session.endStep(end);
}

void SpaView::paintMove(int tool) {
    const Rect collider = frame.colliderBox();
    // The brush's cream sound plays over the mask it paints.
    if (treatment::boxesMeet(collider, treatment::boxOf(maskSprite)))
        treatment::kCreamRubSound.tryPlay(colliderSprite);
    // The offset {0, 100} is the same pair as in the brushes' hold in toolTable(). The stroke
    // uncovers the picture, while progress is counted separately by the drop cells the collider
    // marks.
    frame.snapshot.stroke(frame.session.touchPoint(), {0, 100});
    treatment::markerRule(frame.cells.dropCells(), collider, [this](int) { frame.session.countDone(); });
    // Read after the marker rule, which may have counted several cells in this move. While the
    // count is 1, the move just notes that the eyes must stay shut.
    const int done = frame.session.doneCount();
    if (done == 1) {
        eyesShut = true;
        return;
    }
    if (done >= kPaintThreshold) paintEnd(tool);
}

void SpaView::paintEnd(int tool) {
    treatment::StepEnd end;
    end.lock = kPaintEndLock;
    end.endState = [this] {
        frame.snapshot.clear();
        // Painting has marked the drop cells, and the mask's rinse counts on the same cells, so
        // the marks must go before the shower is armed.
        frame.cells.clearDropTags();
        maskSprite->setTag(kDoneTag);
    };
    end.newSnapshot = true;
    end.anchor = treatment::AnchorReset::BeforeReturn;
    end.advance = [this, tool] {
        // Brush 4 takes step 3 to 4 and arms shower 5; brushes 7 and 10 follow the same pattern.
        step = step + 1;
        frame.tray.arm(tool + 1);
    };
    frame.session.endStep(end);
}

void SpaView::maskRinseMove(int tool) {
    // Works on the drop cells and not the foam: a mask has no lather. For each counted cell the
    // mask loses 2 of its opacity, and rinseEnd() sets whatever is left to 0.
    treatment::soapRule(frame.cells.dropCells(), frame.colliderBox(), 25, 229, [this, tool](int) {
        const int done = frame.session.countDone();
        treatment::addOpacity(maskSprite, -2);
        if (done >= kRubThreshold) rinseEnd(tool);
    });
}

// --- steps 12 to 17 ---

void SpaView::tweezersMove() {
    const Rect collider = frame.colliderBox();
    // Plucks at most one hair per move. Where squares overlap, the loose hair with the lowest
    // number goes first and the rest wait for a later move.
    for (int k = 1; k <= kBrowHairCount; ++k) {
        Sprite* hair = browHairs[k];
        // A hair is caught by a small square at its box's centre, not by its
        // whole box: the hairs lie close together.
        const Rect square = treatment::boxFrom(treatment::boxOf(hair).center(), kHairSquare);
        if (!treatment::boxesMeet(collider, square) || hair->getTag() == kDoneTag) continue;
        // The first loose hair under the tweezers; the busy flag holds
        // while the pluck's callback is pending.
        if (noseDirtSprite->getNumberOfRunningActions() > 0) return;
        (k <= 10 ? arrowSprite : secondArrowSprite)->setVisible(false);
        Sprite* tweezers = frame.tray.tool(kTweezers);
        // The nose dirt serves as a latch here: until this callback has run, the check above sees
        // a running action and plucks nothing. Any other action started on that sprite would hold
        // up the plucking as well.
        noseDirtSprite->runAction(CallFunc::create([tweezers] {
            tweezers->runAction(Animate::create(
                {"SSpaViewMoveTool_13.png", "SSpaViewMoveTool_13_1.png", "SSpaViewMoveTool_13.png"}, 0.1));
        }));
        playSound("eyebrow hair pick.mp3");
        // Tagged at once, though the hair takes 2 seconds to fall: the tag keeps it from being
        // caught again and is what the check for remaining hairs reads.
        hair->setTag(kDoneTag);
        const Vec2 p = hair->getPosition();
        hair->runAction(
            Sequence::create(Spawn::create(MoveTo::create(2, Vec2{p.x, p.y - 900}), RotateBy::create(2, 720)),
                             FadeTo::create(0, 0)));
        for (int j = 1; j <= kBrowHairCount; ++j)
            if (browHairs[j]->getTag() != kDoneTag) return;
        tweezersEnd();
        return;
    }
}

void SpaView::tweezersEnd() {
    treatment::StepEnd end;
    end.lock = kStepEndLock;
    // The last hair may still be falling, as its own fade comes after the 2-second drop, so all
    // hairs are hidden here.
    end.endState = [this] {
        openEyes();
        for (int k = 1; k <= kBrowHairCount; ++k)
            browHairs[k]->setOpacity(0);
    };
    end.stopSounds = false;
    end.anchor = treatment::AnchorReset::BeforeReturn;
    end.advance = [this] {
        step = 13;
        // Lowers the arrows from the brows to the dark circles: {233, 748} becomes {233, 648},
        // close to the circle at {232, 635}.
        arrowSprite->setPosition(arrowSprite->getPosition() - Vec2{0, 100});
        secondArrowSprite->setPosition(secondArrowSprite->getPosition() - Vec2{0, 100});
        frame.tray.arm(kDarkCircleTool);
    };
    frame.session.endStep(end);
}

void SpaView::darkCircleMove() {
    const Rect collider = frame.colliderBox();
    for (Sprite* circle : {leftDarkCircleSprite, rightDarkCircleSprite}) {
        if (!treatment::boxesMeet(collider, treatment::boxOf(circle)) || circle->getTag() == kDoneTag)
            continue;
        (circle == leftDarkCircleSprite ? arrowSprite : secondArrowSprite)->setVisible(false);
        // The nose dirt's running delay spaces out the removal sound.
        if (noseDirtSprite->getNumberOfRunningActions() == 0) {
            noseDirtSprite->runAction(DelayTime::create(kDarkCircleSoundGap));
            playSound("dark circle Remove.mp3");
        }
        // A circle loses 2 per move while it is touched. From 255 it takes 125 moves to reach 5,
        // which is below 6, and the next touching move finishes it. Both circles can fade in the
        // same move if the collider meets both.
        if (circle->getOpacity() >= 6) {
            treatment::addOpacity(circle, -2);
            continue;
        }
        stopAllSounds();
        treatment::sparkleAt(spotSparkleParticle, circle->getPosition());
        circle->setTag(kDoneTag);
        circle->setOpacity(0);
        if (frame.session.countDone() == 2) {
            darkCircleEnd();
            return;
        }
    }
}

void SpaView::darkCircleEnd() {
    treatment::StepEnd end;
    end.lock = kStepEndLock;
    end.endState = [this] { openEyes(); };
    // Sounds were already stopped as the second circle went, so the step's end leaves them alone.
    end.stopSounds = false;
    end.sparkle = false; // each circle had its own
    end.advance = [this] {
        // Puts the arrow over the nose before the strip is armed. As noseStripMove() tests against
        // this arrow, its position also decides where the strip will settle.
        arrowSprite->setPosition(320, 600);
        step = 14;
        ToolMoveEffect();
    };
    frame.session.endStep(end);
}

void SpaView::noseStripMove() {
    // The strip settles once the collider reaches the arrow over the nose.
    if (!arrowSprite->isVisible() ||
        !treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
        return;
    openEyes();
    // Hiding the arrow also closes the check above, so further moves cannot start a second placing
    // while the strip is on its way.
    arrowSprite->setVisible(false);
    frame.lockInput(kPlacingLock);
    Sprite* strip = frame.tray.tool(kNoseStrip);
    strip->setGlobalZOrder(0);
    treatment::placeItem(strip, kNoseStripRest, [this, strip] {
        strip->setOpacity(kIdleOpacity);
        // The strip ends no step here, so the session is told directly to let go of it. `step`
        // stays at 14 until the strip is tapped off.
        frame.session.letGo();
        clockKind = 1;
        OpenClock();
    });
}

void SpaView::tapOffNoseStrip() {
    treatment::tapOff(
        frame.tray.tool(kNoseStrip), backgroundSprite,
        [this] {
            frame.level().showPanel();
            stopAllSounds();
            treatment::sparkleAt(spotSparkleParticle, noseDirtSprite->getPosition());
        },
        [this] {
            step = 15;
            // Both slices are armed together and can be placed in either order and on either eye.
            frame.tray.arm(kFirstSlice);
            frame.tray.arm(kSecondSlice);
        });
}

void SpaView::sliceMove(int tool) {
    const Rect collider = frame.colliderBox();
    for (int k = 1; k <= 2; ++k) {
        // A slice settles on the first free eye whose target square the
        // collider reaches.
        if (!treatment::boxesMeet(collider, treatment::boxAround(sliceTargets[k], kSliceTargetBox))) continue;
        // The eye is marked as taken only in the placing's callback, so input is locked from here
        // on, before the slice starts to move.
        frame.lockInput(kPlacingLock);
        Sprite* slice = frame.tray.tool(tool);
        slice->setGlobalZOrder(0);
        treatment::placeItem(slice, sliceTargets[k], [this, slice, k] {
            sliceTargets[k] = kTakenTarget;
            slice->setOpacity(kIdleOpacity);
            frame.session.letGo();
            eyesShut = true;
            if (frame.session.countDone() == 2) {
                // The strip and slices do not go through endStep(), so the count is cleared by
                // hand. tapOffSlice() counts to 2 again from zero.
                frame.session.resetDone();
                clockKind = 2;
                OpenClock();
            }
        });
        return;
    }
}

void SpaView::tapOffSlice(int tool) {
    // The spot follows the slice's number, not the eye it lies on. If the second slice lies on the
    // left eye, sliceTargets[2] becomes that eye's position, which puts the sparkle under the
    // right slice.
    const int spot = tool == kFirstSlice ? 1 : 2;
    Sprite* slice = frame.tray.tool(tool);
    sliceTargets[spot] = slice->getPosition();
    treatment::tapOff(
        slice, backgroundSprite,
        [this, spot] {
            stopAllSounds();
            treatment::sparkleAt(spotSparkleParticle, sliceTargets[spot]);
            frame.session.countDone();
        },
        [this] {
            // The first slice off finds a count of 1 and stops here. If both are counted before
            // either callback runs, the first callback advances and clears the count, so the other
            // finds 0 and the step is not advanced twice.
            if (frame.session.doneCount() != 2) return;
            frame.level().showPanel();
            eyesShut = false;
            openEyes();
            step = 16;
            frame.session.resetDone();
            ToolMoveEffect();
        });
}

void SpaView::steamMove() {
    // The steam's dirt layer is both what fades and what the collider has to touch. No cells are
    // counted in this step; its progress is that layer's opacity.
    if (treatment::fadeRule(steamDirtSprite, treatment::boxOf(steamDirtSprite), frame.colliderBox(), 2, 6) ==
        treatment::FadeResult::Finished)
        steamEnd();
}

void SpaView::steamEnd() {
    treatment::StepEnd end;
    end.lock = kStepEndLock;
    end.endState = [this] {
        openEyes();
        steamDirtSprite->setTag(kDoneTag);
        steamDirtSprite->setOpacity(0);
        steamParticle->stopSystem();
    };
    end.advance = [this] {
        step = 17;
        frame.tray.arm(kSpray);
    };
    frame.session.endStep(end);
}

void SpaView::sprayMove() {
    // The spray clears its own dirt layer where the soap's dirt lay: the
    // soap dirt's box is the one tested.
    if (treatment::fadeRule(sprayDirtSprite, treatment::boxOf(soapDirtSprite), frame.colliderBox(), 2, 6) ==
        treatment::FadeResult::Finished)
        sprayEnd();
}

void SpaView::sprayEnd() {
    treatment::StepEnd end;
    end.lock = kStepEndLock;
    end.endState = [this] {
        openEyes();
        sprayParticle->stopSystem();
        sprayDirtSprite->setOpacity(0);
        sprayDirtSprite->setTag(kDoneTag);
        // Ends the puff loop that pickEffects() started on the spray; stopping the particle alone
        // would let the loop set it off again.
        frame.tray.tool(kSpray)->stopAllActions();
    };
    // Sparkles at {320, 624}, the middle of the area just sprayed, instead of the usual
    // kStepSparklePoint.
    end.sparkleAt = soapDirtSprite->getPosition();
    end.anchor = treatment::AnchorReset::InReset;
    end.advance = [this] {
        // Step 18 has no tool: ToolMoveEffect() makes the last page change and finishes the level.
        step = 18;
        ToolMoveEffect();
    };
    frame.session.endStep(end);
}
