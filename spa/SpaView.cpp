#include "spa/SpaView.h"

#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "navigation/SettingPanel.h"
#include "shell/Globals.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"

using namespace eng;
using treatment::kActiveOpacity;
using treatment::kDoneTag;
using treatment::kIdleOpacity;
using treatment::kTapOffTag;
using treatment::playSound;
using treatment::ReturnMotion;
using treatment::stopAllSounds;

namespace {

// Tray sprites 1..26: picture, tool home, z.
const std::vector<treatment::TrayToolEntry>& trayEntries() {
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

const Vec2 kBrowHairPoints[SpaView::kBrowHairCount] = {
    {278, 702}, {270, 705}, {260, 709}, {250, 712}, {235, 714}, {222, 715}, {211, 716},
    {201, 716}, {190, 711}, {183, 707}, {353, 702}, {360, 706}, {370, 710}, {380, 711},
    {393, 714}, {407, 715}, {418, 716}, {428, 716}, {440, 711}, {447, 708}};

constexpr Vec2 kStepSparklePoint{320, 590};
constexpr Vec2 kNoseStripRest{317, 575};
constexpr Vec2 kNoseTapHint{336, 563};
constexpr Vec2 kSliceTapHint{240, 643};
constexpr Vec2 kTakenTarget{100000, 100000};
constexpr Size kHairSquare{30, 30};
constexpr Size kSliceTargetBox{100, 100};

constexpr double kStepEndLock = 1.0;
constexpr double kPaintEndLock = 0.6;
constexpr double kReleaseLock = 0.7;
constexpr double kPlacingLock = 1.0;
constexpr double kDarkCircleSoundGap = 0.74;

const treatment::RubSound kSoapRub{"soap rub.mp3", 254, 0.5, 0};
const treatment::RubSound kTowelRub{"towel rub.mp3", 150, 0.79, 0};
const treatment::RubSound kCreamRub{"cream.mp3", 254, 1.02, 0.1};

bool isShower(int tool) {
    return tool == 2 || tool == 5 || tool == 8 || tool == 11;
}
bool isTowel(int tool) {
    return tool == 3 || tool == 6 || tool == 9 || tool == 12;
}
bool isBrush(int tool) {
    return tool == 4 || tool == 7 || tool == 10;
}

// The tools whose release leaves shut eyes shut.
bool keepsEyesShut(int tool) {
    return tool == 1 || isShower(tool) || isBrush(tool) || tool == 16 || tool == 17;
}
// The tools whose pick changes the anchor.
bool movesAnchor(int tool) {
    return isShower(tool) || isBrush(tool) || tool == 13;
}

treatment::HoldParams holdOf(int tool) {
    if (tool == 1) return {945.f, 1.5f, {0, 0}, {}};
    if (isShower(tool)) return {865.f, 3.f, {-150, 120}, {}};
    if (isTowel(tool)) return {875.f, 3.f, {0, 0}, {}};
    if (isBrush(tool)) return {std::nullopt, 0.6f, {0, 100}, {}};
    switch (tool) {
    case 13:
        return {865.f, 0.5f, {-135, 85}, {}};
    case 14:
        return {865.f, 0.5f, {0, 0}, {}};
    case 15:
        return {1000.f, 0.5f, {0, 0}, {}};
    case 16:
    case 17:
    case 18:
        return {930.f, 0.5f, {0, 0}, {}};
    case 19:
        return {800.f, 0.3f, {0, 130}, {}};
    default:
        return {};
    }
}

std::string numbered(const char* pattern, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

Action* blinkLoop() {
    return RepeatForever::create(
        Sequence::create(Show::create(), DelayTime::create(0.2), Hide::create(), DelayTime::create(3)));
}

} // namespace

// --- construction and set-up ---

Scene* SpaView::createScene() {
    return createSceneWithLayer<SpaView>();
}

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
    p.arrows.count = 2;
    p.arrows.position = {320, 600};
    p.arrows.scale = 0.6f;
    p.arrows.z = 10;
    p.snapshot.present = true;
    p.snapshot.dotScale = 0.6f;
    return p;
}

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
    steamParticle = treatment::addStoppedParticle("steamWave.plist", {43, 245}, frame.tray.tool(18), 0, 1);
    sprayParticle = treatment::addStoppedParticle("spraying.plist", {85, 198}, frame.tray.tool(19), -1);
    winnerStarParticle =
        treatment::addStoppedParticle("WinnerStarParticle.plist", {320, 568}, contentLayer, 30, 1);

    step = 0;
    frame.startFirstTrayCall([this] { ToolMoveEffect(); });
    sliceTargets[1] = {225, 660};
    sliceTargets[2] = {400, 660};
    frame.bindTouches(treatment::OneByOneHandlers{
        [this](Touch* t, Event* e) { return onTouchBegan(t, e); },
        [this](Touch* t, Event* e) { onTouchMoved(t, e); },
        [this](Touch* t, Event* e) { onTouchEnded(t, e); },
    });
    return true;
}

// --- tray pages, clocks and timed effects ---

void SpaView::ToolMoveEffect() {
    treatment::ToolTray& tray = frame.tray;
    switch (step) {
    case 0:
        tray.pageChangeUpTo(3, {}, [this] { armTool(1); });
        break;
    case 3:
        tray.pageChangeUpTo(6, {20}, [this] { armTool(4); });
        break;
    case 6:
        tray.pageChangeUpTo(9, {20, 21}, [this] { armTool(7); });
        break;
    case 9:
        tray.pageChangeUpTo(12, {20, 21, 22}, [this] { armTool(10); });
        break;
    case 12:
        tray.pageChangeUpTo(14, {20, 21, 22, 23, 24}, [this] {
            arrowSprite->setPosition(233, 748);
            secondArrowSprite->setPosition(399, 746);
            armTool(13);
        });
        break;
    case 14:
        tray.pageChangeUpTo(17, {20, 21, 22, 23, 24, 25, 26}, [this] { armTool(15); });
        break;
    case 16:
        tray.pageChangeUpTo(19, {20, 21, 22, 23, 24, 25, 26}, [this] { armTool(18); });
        break;
    case 18:
        tray.pageChangeUpTo(19, {}, [this] { finishLevel(settingPanel); });
        break;
    default:
        break;
    }
}

void SpaView::ShopBubbleAnimation() {
    frame.cells.bubblePulse(frame.params().bubble, [this] { ShopBubbleAnimation(); });
}

void SpaView::ShowerDropAnimation() {
    frame.cells.dropRunTick(frame.params().dropRun);
}

void SpaView::OpenClock() {
    frame.clock.open([this] { UpdateClockTime(); });
}

void SpaView::UpdateClockTime() {
    if (frame.clock.tick()) clockClosed();
}

void SpaView::clockClosed() {
    switch (clockKind) {
    case 1:
        showSettingPanel(settingPanel);
        praiseStep(settingPanel);
        noseDirtSprite->setVisible(false);
        frame.hintHand.tapHint(kNoseTapHint, [this] {
            Sprite* strip = frame.tray.tool(15);
            strip->setOpacity(kActiveOpacity);
            strip->setTag(kTapOffTag);
        });
        break;
    case 2:
        showSettingPanel(settingPanel);
        praiseStep(settingPanel);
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
    std::vector<Node*> layers = {faceSprite,     steamDirtSprite,      noseDirtSprite,       maskDirtSprite,
                                 soapDirtSprite, leftDarkCircleSprite, rightDarkCircleSprite};
    for (int k = 1; k <= kBrowHairCount; ++k)
        layers.push_back(browHairs[k]);
    layers.push_back(hairSprite);
    frame.snapshot.render(layers);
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
    eyeBlinkSprite->stopAllActions();
    eyeBlinkSprite->setVisible(true);
}

void SpaView::openEyes() {
    eyeBlinkSprite->stopAllActions();
    eyeBlinkSprite->runAction(blinkLoop());
}

// --- touch handlers ---

bool SpaView::onTouchBegan(Touch* touch, Event*) {
    if (frame.inputLocked() || IsQuitBool) return true;
    touchPoint = frame.contentPoint(touch);
    sceneTouchPoint = frame.layerPoint(touch);

    const int tool = frame.tray.pick(touchPoint, 1, kToolCount);
    if (tool == 0) return true;
    Sprite* sprite = frame.tray.tool(tool);
    frame.hintHand.stop();
    hideSettingPanel(settingPanel);
    if ((tool == 15 || tool == 16 || tool == 17) && sprite->getTag() == kTapOffTag) {
        if (tool == 15)
            tapOffNoseStrip();
        else
            tapOffSlice(tool);
        return true;
    }
    playSound("Tap.mp3");
    sprite->stopAllActions();
    sprite->setGlobalZOrder(1);
    shutEyes();
    pickEffects(tool);
    toolId = tool;
    heldHome = frame.tray.home(tool);
    return true;
}

void SpaView::pickEffects(int tool) {
    Sprite* sprite = frame.tray.tool(tool);
    if (tool == 1) {
        sprite->setTexture(numbered("SpaToolMove_%d.png", 1));
    } else if (isShower(tool)) {
        sprite->runAction(
            RepeatForever::create(Animate::create({"SpaToolMove_2.png", "SpaToolMove_2_1.png"}, 0.2)));
        sprite->setAnchorPoint({0.9f, 0.84f});
        playSound("Shower.mp3", true);
    } else if (isTowel(tool)) {
        sprite->setTexture(numbered("SpaToolMove_%d.png", 3));
    } else if (isBrush(tool)) {
        sprite->setTexture(numbered("BackSpaToolMove_%d.png", tool));
        sprite->setAnchorPoint({0.5f, 0.2f});
        if (snapshotTaken == 0) {
            snapshotTaken = 1;
            VisitMask();
        }
        frame.snapshot.startStroke(touchPoint);
    } else {
        sprite->setTexture(numbered("SSpaViewMoveTool_%d.png", tool));
        switch (tool) {
        case 13: {
            sprite->setAnchorPoint({0.8f, 0.25f});
            bool leftOpen = false, rightOpen = false;
            for (int k = 1; k <= kBrowHairCount; ++k)
                if (browHairs[k]->getTag() != kDoneTag) (k <= 10 ? leftOpen : rightOpen) = true;
            if (leftOpen) arrowSprite->setVisible(true);
            if (rightOpen) secondArrowSprite->setVisible(true);
            break;
        }
        case 14:
            if (leftDarkCircleSprite->getTag() != kDoneTag) arrowSprite->setVisible(true);
            if (rightDarkCircleSprite->getTag() != kDoneTag) secondArrowSprite->setVisible(true);
            break;
        case 15:
            arrowSprite->setVisible(true);
            break;
        case 18:
            steamParticle->resetSystem();
            break;
        case 19:
            sprite->runAction(
                Repeat::create(Sequence::create(DelayTime::create(0.5), CallFunc::create([this] {
                                                    sprayParticle->resetSystem();
                                                    playSound("spa_spray.mp3");
                                                }),
                                                DelayTime::create(0.41),
                                                CallFunc::create([this] { sprayParticle->stopSystem(); }),
                                                DelayTime::create(0.5)),
                               treatment::kEndlessRounds));
            break;
        default:
            break;
        }
    }
}

void SpaView::onTouchMoved(Touch* touch, Event*) {
    if (frame.inputLocked() || IsQuitBool) return;
    touchPoint = frame.contentPoint(touch);
    sceneTouchPoint = frame.layerPoint(touch);
    if (toolId < 1 || toolId > kToolCount) return;
    moveTool(toolId);
}

void SpaView::moveTool(int tool) {
    frame.hold(touchPoint, frame.tray.tool(tool), holdOf(tool));
    if (tool == 1)
        soapMove();
    else if (tool == 2)
        rinseMove();
    else if (tool == 3)
        towelMove(tool, 5);
    else if (isBrush(tool))
        paintMove(tool);
    else if (isShower(tool))
        maskRinseMove(tool);
    else if (isTowel(tool))
        towelMove(tool, 15);
    else if (tool == 13)
        tweezersMove();
    else if (tool == 14)
        darkCircleMove();
    else if (tool == 15)
        noseStripMove();
    else if (tool == 16 || tool == 17)
        sliceMove(tool);
    else if (tool == 18)
        steamMove();
    else if (tool == 19)
        sprayMove();
}

void SpaView::onTouchEnded(Touch* touch, Event*) {
    if (frame.inputLocked() || IsQuitBool) return;
    touchPoint = frame.contentPoint(touch);
    sceneTouchPoint = frame.layerPoint(touch);
    if (toolId < 1 || toolId > kToolCount) return;
    releaseTool(toolId);
}

void SpaView::releaseTool(int tool) {
    if (!(eyesShut && keepsEyesShut(tool))) openEyes();
    showSettingPanel(settingPanel);
    arrowSprite->setVisible(false);
    secondArrowSprite->setVisible(false);
    stopAllSounds();
    frame.lockInput(kReleaseLock);
    Sprite* sprite = frame.tray.tool(tool);
    sprite->stopAllActions();
    if (tool == 18) steamParticle->stopSystem();
    if (tool == 19) sprayParticle->stopSystem();
    treatment::sendBack(sprite, ReturnMotion::PanelExit, heldHome, [this, tool] {
        Sprite* s = frame.tray.tool(tool);
        if (movesAnchor(tool)) s->setAnchorPoint({0.5f, 0.5f});
        s->setTexture(idlePicture(tool));
        s->setGlobalZOrder(0);
        frame.tray.hop(tool);
        toolId = 0;
    });
}

// --- shared pieces of the step ends ---

std::string SpaView::idlePicture(int tool) {
    if (tool == 1) return numbered("SpaToolPenal_%d.png", 1);
    if (isShower(tool)) return numbered("SpaToolPenal_%d.png", 2);
    if (isTowel(tool)) return numbered("SpaToolPenal_%d.png", 3);
    if (isBrush(tool)) return numbered("BackSpaToolPenal_%d.png", tool);
    return numbered("SSpaViewPenalTool_%d.png", tool);
}

void SpaView::armTool(int tool) {
    frame.tray.arm(tool);
}

void SpaView::resetTool(int tool, bool restoreAnchor) {
    Sprite* sprite = frame.tray.tool(tool);
    if (restoreAnchor) sprite->setAnchorPoint({0.5f, 0.5f});
    sprite->setTexture(idlePicture(tool));
    sprite->setGlobalZOrder(0);
    sprite->setOpacity(kIdleOpacity);
    toolId = 0;
}

void SpaView::stepSparkle(Vec2 point) {
    treatment::sparkleAt(toolCompleteParticle, point);
}

void SpaView::stepDone() {
    showSettingPanel(settingPanel);
    praiseStep(settingPanel);
}

// --- steps 0 to 11: wash and masks ---

void SpaView::soapMove() {
    const Rect collider = frame.colliderBox();
    treatment::soapRule(
        frame.cells.foamCells(), collider, 5, 200,
        [this](int) {
            ++doneCount;
            if (doneCount == 1) eyesShut = true;
            if (doneCount >= kRubThreshold) soapEnd();
        },
        [this](int) { kSoapRub.tryPlay(colliderSprite); });
}

void SpaView::soapEnd() {
    frame.lockInput(kStepEndLock);
    doneCount = 0;
    stopAllSounds();
    frame.cells.finishFoam();
    frame.cells.setFoamPresent(true);
    ShopBubbleAnimation();
    stepSparkle(kStepSparklePoint);
    stepDone();
    treatment::sendHome(
        frame.tray.tool(1), ReturnMotion::PanelExit, heldHome, [this] { resetTool(1, false); },
        [this] {
            step = 1;
            armTool(2);
        });
}

void SpaView::rinseMove() {
    const Rect collider = frame.colliderBox();
    if (treatment::fadeRule(soapDirtSprite, treatment::boxOf(soapDirtSprite), collider, 5, 21) ==
        treatment::FadeResult::Finished) {
        soapDirtSprite->setOpacity(0);
        soapDirtSprite->setTag(kDoneTag);
    }
    treatment::showerRule(frame.cells.foamCells(), frame.cells.dropCells(), collider, 5, 5, [this](int) {
        ++doneCount;
        soapDirtSprite->setOpacity(0);
        soapDirtSprite->setTag(kDoneTag);
        if (doneCount >= kRubThreshold) rinseEnd();
    });
}

void SpaView::rinseEnd() {
    eyesShut = false;
    openEyes();
    frame.lockInput(kStepEndLock);
    stopAllSounds();
    frame.cells.finishRinse();
    frame.cells.scheduleDropRun(this, frame.params().dropRun, [this] { ShowerDropAnimation(); });
    frame.tray.tool(2)->stopAllActions();
    frame.cells.setFoamPresent(false);
    doneCount = 0;
    stepSparkle(kStepSparklePoint);
    stepDone();
    treatment::sendHome(
        frame.tray.tool(2), ReturnMotion::ExponentialIn, heldHome, [this] { resetTool(2, true); },
        [this] {
            step = 2;
            armTool(3);
        });
}

void SpaView::towelMove(int tool, int towelStep) {
    const Rect collider = frame.colliderBox();
    if (treatment::boxesMeet(collider, treatment::boxOf(soapDirtSprite))) kTowelRub.tryPlay(colliderSprite);
    treatment::towelRule(frame.cells.dropCells(), collider, towelStep, [this, tool](int) {
        ++doneCount;
        if (doneCount >= kRubThreshold) towelEnd(tool);
    });
}

void SpaView::towelEnd(int tool) {
    openEyes();
    frame.lockInput(kStepEndLock);
    stopAllSounds();
    frame.cells.finishDry();
    frame.cells.unscheduleDropRun(this);
    doneCount = 0;
    stepSparkle(kStepSparklePoint);
    stepDone();
    treatment::sendHome(
        frame.tray.tool(tool), ReturnMotion::ExponentialIn, heldHome,
        [this, tool] { resetTool(tool, false); },
        [this] {
            step = step + 1;
            ToolMoveEffect();
        });
}

void SpaView::paintMove(int tool) {
    const Rect collider = frame.colliderBox();
    if (treatment::boxesMeet(collider, treatment::boxOf(maskSprite))) kCreamRub.tryPlay(colliderSprite);
    frame.snapshot.stroke(touchPoint, {0, 100});
    treatment::markerRule(frame.cells.dropCells(), collider, [this](int) { ++doneCount; });
    if (doneCount == 1) {
        eyesShut = true;
        return;
    }
    if (doneCount >= kPaintThreshold) paintEnd(tool);
}

void SpaView::paintEnd(int tool) {
    frame.snapshot.clear();
    doneCount = 0;
    frame.cells.clearDropTags();
    maskSprite->setTag(kDoneTag);
    snapshotTaken = 0;
    frame.lockInput(kPaintEndLock);
    stopAllSounds();
    stepSparkle(kStepSparklePoint);
    stepDone();
    Sprite* brush = frame.tray.tool(tool);
    brush->setAnchorPoint({0.5f, 0.5f});
    treatment::sendHome(
        brush, ReturnMotion::ExponentialIn, heldHome, [this, tool] { resetTool(tool, false); },
        [this, tool] {
            step = step + 1;
            armTool(tool + 1);
        });
}

void SpaView::maskRinseMove(int tool) {
    treatment::soapRule(frame.cells.dropCells(), frame.colliderBox(), 25, 229, [this, tool](int) {
        ++doneCount;
        treatment::addOpacity(maskSprite, -2);
        if (doneCount >= kRubThreshold) maskRinseEnd(tool);
    });
}

void SpaView::maskRinseEnd(int tool) {
    eyesShut = false;
    openEyes();
    treatment::addOpacity(maskDirtSprite, -85);
    maskSprite->setOpacity(0);
    maskSprite->setTag(0);
    frame.lockInput(kStepEndLock);
    stopAllSounds();
    frame.cells.finishRinse();
    frame.cells.scheduleDropRun(this, frame.params().dropRun, [this] { ShowerDropAnimation(); });
    frame.tray.tool(tool)->stopAllActions();
    frame.cells.setFoamPresent(false);
    doneCount = 0;
    stepSparkle(kStepSparklePoint);
    stepDone();
    treatment::sendHome(
        frame.tray.tool(tool), ReturnMotion::ExponentialIn, heldHome, [this, tool] { resetTool(tool, true); },
        [this, tool] {
            step = step + 1;
            armTool(tool + 1);
        });
}

// --- steps 12 to 17 ---

void SpaView::tweezersMove() {
    const Rect collider = frame.colliderBox();
    for (int k = 1; k <= kBrowHairCount; ++k) {
        Sprite* hair = browHairs[k];
        const Rect square = treatment::boxFrom(treatment::boxOf(hair).center(), kHairSquare);
        if (!treatment::boxesMeet(collider, square) || hair->getTag() == kDoneTag) continue;
        // The first loose hair under the tweezers; the busy flag holds
        // while the pluck's callback is pending.
        if (noseDirtSprite->getNumberOfRunningActions() > 0) return;
        (k <= 10 ? arrowSprite : secondArrowSprite)->setVisible(false);
        Sprite* tweezers = frame.tray.tool(13);
        noseDirtSprite->runAction(CallFunc::create([tweezers] {
            tweezers->runAction(Animate::create(
                {"SSpaViewMoveTool_13.png", "SSpaViewMoveTool_13_1.png", "SSpaViewMoveTool_13.png"}, 0.1));
        }));
        playSound("eyebrow hair pick.mp3");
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
    openEyes();
    frame.lockInput(kStepEndLock);
    for (int k = 1; k <= kBrowHairCount; ++k)
        browHairs[k]->setOpacity(0);
    stepSparkle(kStepSparklePoint);
    stepDone();
    Sprite* tweezers = frame.tray.tool(13);
    tweezers->setAnchorPoint({0.5f, 0.5f});
    treatment::sendHome(
        tweezers, ReturnMotion::ExponentialIn, heldHome, [this] { resetTool(13, false); },
        [this] {
            step = 13;
            arrowSprite->setPosition(arrowSprite->getPosition() - Vec2{0, 100});
            secondArrowSprite->setPosition(secondArrowSprite->getPosition() - Vec2{0, 100});
            armTool(14);
        });
}

void SpaView::darkCircleMove() {
    const Rect collider = frame.colliderBox();
    for (Sprite* circle : {leftDarkCircleSprite, rightDarkCircleSprite}) {
        if (!treatment::boxesMeet(collider, treatment::boxOf(circle)) || circle->getTag() == kDoneTag)
            continue;
        (circle == leftDarkCircleSprite ? arrowSprite : secondArrowSprite)->setVisible(false);
        if (noseDirtSprite->getNumberOfRunningActions() == 0) {
            noseDirtSprite->runAction(DelayTime::create(kDarkCircleSoundGap));
            playSound("dark circle Remove.mp3");
        }
        if (circle->getOpacity() >= 6) {
            treatment::addOpacity(circle, -2);
            continue;
        }
        stopAllSounds();
        treatment::sparkleAt(spotSparkleParticle, circle->getPosition());
        ++doneCount;
        circle->setTag(kDoneTag);
        circle->setOpacity(0);
        if (doneCount == 2) {
            darkCircleEnd();
            return;
        }
    }
}

void SpaView::darkCircleEnd() {
    stepDone();
    openEyes();
    doneCount = 0;
    frame.lockInput(kStepEndLock);
    treatment::sendHome(
        frame.tray.tool(14), ReturnMotion::ExponentialIn, heldHome, [this] { resetTool(14, false); },
        [this] {
            arrowSprite->setPosition(320, 600);
            step = 14;
            ToolMoveEffect();
        });
}

void SpaView::noseStripMove() {
    if (!arrowSprite->isVisible() ||
        !treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
        return;
    openEyes();
    arrowSprite->setVisible(false);
    frame.lockInput(kPlacingLock);
    Sprite* strip = frame.tray.tool(15);
    strip->setGlobalZOrder(0);
    treatment::placeItem(strip, kNoseStripRest, [this, strip] {
        strip->setOpacity(kIdleOpacity);
        toolId = 0;
        clockKind = 1;
        OpenClock();
    });
}

void SpaView::tapOffNoseStrip() {
    treatment::tapOff(
        frame.tray.tool(15), backgroundSprite,
        [this] {
            showSettingPanel(settingPanel);
            stopAllSounds();
            treatment::sparkleAt(spotSparkleParticle, noseDirtSprite->getPosition());
        },
        [this] {
            step = 15;
            armTool(16);
            armTool(17);
        });
}

void SpaView::sliceMove(int tool) {
    const Rect collider = frame.colliderBox();
    for (int k = 1; k <= 2; ++k) {
        if (!treatment::boxesMeet(collider, treatment::boxAround(sliceTargets[k], kSliceTargetBox))) continue;
        frame.lockInput(kPlacingLock);
        Sprite* slice = frame.tray.tool(tool);
        slice->setGlobalZOrder(0);
        treatment::placeItem(slice, sliceTargets[k], [this, slice, k] {
            sliceTargets[k] = kTakenTarget;
            slice->setOpacity(kIdleOpacity);
            toolId = 0;
            eyesShut = true;
            ++doneCount;
            if (doneCount == 2) {
                doneCount = 0;
                clockKind = 2;
                OpenClock();
            }
        });
        return;
    }
}

void SpaView::tapOffSlice(int tool) {
    const int spot = tool == 16 ? 1 : 2;
    Sprite* slice = frame.tray.tool(tool);
    sliceTargets[spot] = slice->getPosition();
    treatment::tapOff(
        slice, backgroundSprite,
        [this, spot] {
            stopAllSounds();
            treatment::sparkleAt(spotSparkleParticle, sliceTargets[spot]);
            ++doneCount;
        },
        [this] {
            if (doneCount != 2) return;
            showSettingPanel(settingPanel);
            eyesShut = false;
            openEyes();
            step = 16;
            doneCount = 0;
            ToolMoveEffect();
        });
}

void SpaView::steamMove() {
    if (treatment::fadeRule(steamDirtSprite, treatment::boxOf(steamDirtSprite), frame.colliderBox(), 2, 6) ==
        treatment::FadeResult::Finished)
        steamEnd();
}

void SpaView::steamEnd() {
    openEyes();
    steamDirtSprite->setTag(kDoneTag);
    steamDirtSprite->setOpacity(0);
    frame.lockInput(kStepEndLock);
    steamParticle->stopSystem();
    stopAllSounds();
    stepSparkle(kStepSparklePoint);
    stepDone();
    treatment::sendHome(
        frame.tray.tool(18), ReturnMotion::ExponentialIn, heldHome, [this] { resetTool(18, false); },
        [this] {
            step = 17;
            armTool(19);
        });
}

void SpaView::sprayMove() {
    if (treatment::fadeRule(sprayDirtSprite, treatment::boxOf(soapDirtSprite), frame.colliderBox(), 2, 6) ==
        treatment::FadeResult::Finished)
        sprayEnd();
}

void SpaView::sprayEnd() {
    openEyes();
    sprayParticle->stopSystem();
    sprayDirtSprite->setOpacity(0);
    sprayDirtSprite->setTag(kDoneTag);
    stopAllSounds();
    frame.lockInput(kStepEndLock);
    stepSparkle(soapDirtSprite->getPosition());
    stepDone();
    Sprite* spray = frame.tray.tool(19);
    spray->stopAllActions();
    treatment::sendHome(
        spray, ReturnMotion::ExponentialIn, heldHome, [this] { resetTool(19, true); },
        [this] {
            step = 18;
            ToolMoveEffect();
        });
}
