#include "spa/BackSpaView.h"

#include <cstdio>
#include <optional>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/event/Event.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "treatment/OpacityRules.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"

using namespace eng;
using treatment::kActiveOpacity;
using treatment::kDoneTag;
using treatment::kIdleOpacity;
using treatment::playSound;
using treatment::ReturnMotion;
using treatment::stopAllSounds;

namespace {

constexpr Vec2 kParked{100000, 100000};
constexpr Vec2 kStepSparklePoint{320, 475};
constexpr Vec2 kHandHome{85, 408};
constexpr Vec2 kMassagerArrow{325, 550};
constexpr Vec2 kMassagerRest{320, 510};
constexpr Vec2 kBottleArrow{325, 554};
constexpr Vec2 kBottleSqueeze{437, 652};
constexpr Vec2 kItemTapHint{334, 717};
// The item targets on the back, in the order they are laid.
constexpr Vec2 kItemPoints[BackSpaView::kItemCount] = {{312, 728}, {312, 608}, {320, 476}, {338, 355}};

// Tags of the last steps.
constexpr int kLyingTag = 5;   // an item on its target
constexpr int kPlacedTag = 20; // the massager on its arrow

constexpr double kStepEndLock = 1.0;
constexpr double kEraseEndLock = 0.6;
constexpr double kReleaseLock = 0.7;
constexpr double kItemLock = 0.6;
constexpr double kMassagerEndLock = 0.5;
constexpr double kBottleLock = 3.0;

const treatment::RubSound kSoapRub{"soap rub.mp3", 254, 0.5, 0};
const treatment::RubSound kTowelRub{"towel rub.mp3", 150, 0.79, 0};
const treatment::RubSound kCreamRub{"cream.mp3", 254, 1.02, 0.1};
const treatment::RubSound kWipeRub{"towel rub.mp3", 254, 0.79, 0.1};
const treatment::RubSound kMassagerRub{"screwdriver.mp3", 254, 0.4, 0};

std::string numbered(const char* pattern, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

std::string trayPicture(int slot) {
    if (slot == 6) return numbered("BackSpaToolPenal_%d.png", 3);
    if (slot == 8 || slot == 11) return numbered("ManicureToolPenal_%d.png", 2);
    if (slot == 9 || slot == 12) return numbered("ManicureToolPenal_%d.png", 3);
    return numbered("BackSpaToolPenal_%d.png", slot);
}

std::string movePicture(int n) {
    return numbered("BackSpaToolMove_%d.png", n);
}

// Slots 1..20: picture, tool home and z.
const std::vector<treatment::TrayToolEntry>& trayEntries() {
    static const std::vector<treatment::TrayToolEntry> entries = [] {
        // The far slots are built 10000 right of where they would stand, so
        // their tool home (built position - 1000) lies 9000 off screen.
        struct Slot {
            Vec2 home;
            int z;
        };
        const Slot slots[BackSpaView::kSlotCount] = {
            {{93, 129}, 0},   // 1 soap
            {{330, 122}, 0},  // 2 shower
            {{554, 123}, 0},  // 3 towel
            {{131, 162}, 1},  // 4 first mask brush
            {{294, 158}, 0},  // 5 water spray
            {{524, 125}, 0},  // 6 towel
            {{9131, 162}, 1}, // 7..12 never in view
            {{9294, 158}, 0}, //
            {{9524, 125}, 0}, //
            {{9131, 162}, 1}, //
            {{9294, 158}, 0}, //
            {{9524, 125}, 0}, //
            {{158, 139}, 0},  // 13 second mask brush
            {{478, 145}, 0},  // 14 wiping towel
            {{161, 126}, 0},  // 15 the four items
            {{451, 129}, 0},  // 16 massager
            {{86, 152}, 0},   // 17 shown in phases 3 to 5 only
            {{9086, 152}, 0}, // 18, 19 never in view
            {{9086, 152}, 0}, //
            {{293, 196}, 0},  // 20 lotion bottle
        };
        std::vector<treatment::TrayToolEntry> out;
        for (int k = 1; k <= BackSpaView::kSlotCount; ++k) {
            const Slot& s = slots[k - 1];
            out.push_back({trayPicture(k), s.home, s.z, std::nullopt});
        }
        return out;
    }();
    return entries;
}

treatment::HoldParams holding(std::optional<float> yClamp, float colliderScale, Vec2 colliderOffset = {}) {
    treatment::HoldParams hold;
    hold.yClamp = yClamp;
    hold.colliderScale = colliderScale;
    hold.colliderOffset = colliderOffset;
    return hold;
}

treatment::HoldParams holdOf(int tool) {
    switch (tool) {
    case 1:
        return holding(945.f, 1.5f, {0, 0});
    case 2:
        return holding(865.f, 3.f, {-150, 120});
    case 3:
    case 6:
        return holding(875.f, 3.f, {0, 0});
    case 4:
        return holding(std::nullopt, 0.6f, {0, 100});
    case 5:
        return holding(865.f, 3.f, {-150, -120});
    case 13:
        return holding(std::nullopt, 0.6f, {-120, -20});
    case 14:
    case 15:
        return holding(std::nullopt, 0.6f, {0, 0});
    default:
        return {};
    }
}

// Where each erase step puts its stamps relative to the finger.
Vec2 stampOffset(int tool) {
    switch (tool) {
    case 4:
        return {0, 100};
    case 13:
        return {-120, -20};
    default:
        return {0, 0};
    }
}

} // namespace

// --- construction and set-up ---

Scene* BackSpaView::createScene() {
    return createActivityScene<BackSpaView>();
}

treatment::TreatmentParams BackSpaView::frameParams() {
    treatment::TreatmentParams p;
    p.listenerKind = treatment::ListenerKind::AllAtOnce;
    p.backgroundPicture = "BackSpaViewBG.png";
    p.startLock = 1.5;
    p.firstTrayCall = 0.5;
    p.cells.count = kCellCount;
    p.cells.foamPicture = "BackSpaShopFurm.png";
    p.cells.foamScale = 1;
    p.cells.dropPicture = "WaterDropHair.png";
    p.cells.dropScale = 0.5f;
    p.bubble.blocks = 50;
    p.clock.present = true;
    p.collider = {"ManicureShopFurm.png", {320, 45}, 1, false, 0, 2};
    p.arrows.count = 1;
    p.arrows.position = {325, 872};
    p.arrows.scale = 0.7f;
    p.arrows.z = 10;
    p.snapshot.present = true;
    p.snapshot.dotScale = 0.6f;
    return p;
}

const std::vector<Vec2>& BackSpaView::cellPoints() {
    // One spiral of loops over the back from its outline inward: 1..55 the
    // outline (up the left side, over the shoulders, down the right side and
    // back along the waist), then loop after loop inside it, ending in the
    // middle of the back. Six points are laid twice at neighbouring indices
    // (32/33, 77/78, 130/131, 145/146, 152/153, 157/158); each is a cell of
    // its own.
    static const std::vector<Vec2> points = {
        {169, 244}, {163, 274}, {162, 306}, {159, 338}, {155, 370}, {152, 403}, {145, 434}, {139, 466},
        {133, 498}, {126, 530}, {116, 560}, {105, 591}, {97, 622},  {90, 654},  {77, 686},  {97, 710},
        {118, 735}, {147, 747}, {176, 758}, {206, 769}, {238, 773}, {269, 777}, {301, 781}, {332, 785},
        {364, 780}, {397, 775}, {429, 770}, {460, 763}, {488, 747}, {514, 727}, {529, 699}, {545, 670},
        {545, 670}, {541, 639}, {537, 608}, {532, 577}, {528, 546}, {521, 515}, {513, 485}, {506, 454},
        {498, 424}, {489, 394}, {480, 364}, {470, 334}, {461, 304}, {451, 274}, {442, 244}, {410, 243},
        {378, 241}, {346, 240}, {315, 239}, {283, 238}, {251, 237}, {219, 236}, {187, 235}, {194, 263},
        {218, 275}, {243, 286}, {235, 302}, {214, 319}, {207, 335}, {230, 349}, {253, 364}, {249, 379},
        {226, 393}, {203, 408}, {219, 422}, {242, 437}, {259, 452}, {237, 466}, {214, 481}, {209, 496},
        {231, 510}, {254, 525}, {232, 537}, {208, 550}, {184, 562}, {184, 562}, {188, 594}, {192, 626},
        {196, 658}, {200, 690}, {226, 710}, {252, 729}, {282, 739}, {314, 744}, {346, 749}, {378, 748},
        {411, 745}, {443, 742}, {473, 736}, {491, 709}, {505, 681}, {507, 649}, {508, 617}, {509, 584},
        {509, 552}, {507, 520}, {505, 487}, {503, 455}, {501, 423}, {497, 391}, {489, 360}, {480, 328},
        {472, 297}, {445, 286}, {413, 282}, {381, 277}, {349, 273}, {317, 273}, {285, 279}, {254, 285},
        {230, 298}, {228, 330}, {227, 363}, {226, 395}, {226, 427}, {229, 460}, {233, 492}, {236, 524},
        {240, 556}, {246, 588}, {252, 620}, {258, 651}, {281, 671}, {310, 685}, {339, 700}, {371, 700},
        {404, 701}, {436, 701}, {436, 701}, {421, 680}, {406, 659}, {394, 636}, {383, 613}, {372, 590},
        {381, 565}, {391, 541}, {408, 527}, {434, 521}, {454, 534}, {472, 552}, {476, 574}, {468, 598},
        {460, 623}, {460, 623}, {458, 593}, {455, 563}, {449, 534}, {441, 505}, {429, 478}, {416, 451},
        {416, 451}, {405, 424}, {398, 396}, {394, 367}, {390, 338}, {390, 338}, {366, 328}, {342, 318},
        {318, 308}, {294, 302}, {269, 309}, {245, 316}, {229, 331}, {226, 357}, {224, 382}, {221, 408},
        {219, 434}, {216, 460}, {216, 485}, {218, 511}, {219, 537}, {221, 563}, {223, 589}, {225, 615},
        {239, 635}, {257, 654}, {274, 673}, {293, 690}, {319, 690}, {345, 690}, {370, 690}, {396, 690},
        {411, 671}, {424, 649}, {438, 626}, {451, 604}, {464, 582}, {464, 556}, {462, 530}, {460, 504},
        {459, 479}, {457, 453}, {455, 427}, {448, 402}, {439, 378}, {429, 354}, {420, 330}, {394, 327},
        {368, 324}, {343, 321}, {319, 327}, {296, 340}, {274, 353}, {261, 372}, {260, 398}, {259, 424},
        {258, 450}, {257, 476}, {256, 501}, {257, 527}, {265, 552}, {273, 576}, {281, 601}, {289, 626},
        {311, 632}, {337, 635}, {363, 638}, {383, 632}, {393, 608}, {402, 584}, {412, 560}, {419, 536},
        {416, 510}, {413, 484}, {410, 459}, {407, 433}, {393, 415}, {370, 404}, {346, 393}, {327, 403},
        {308, 422}, {290, 440}, {292, 466}, {294, 492}, {296, 518}, {299, 543}, {309, 562}, {335, 566},
        {360, 570}, {360, 544}, {360, 518}, {360, 492}, {358, 467}, {344, 445}, {329, 424}, {315, 402},
        {372, 601}, {319, 589},
    };
    return points;
}

bool BackSpaView::init() {
    if (!Layer::init()) return false;

    frame.build(this, currentScreenFit());
    settingPanel = frame.panel();
    contentLayer = frame.content();
    touchListener = frame.bindTouches(treatment::AllAtOnceHandlers{
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); },
    });

    auto addSprite = [this](const std::string& picture, Vec2 position) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        contentLayer->addChild(sprite);
        return sprite;
    };
    backgroundSprite = frame.background();
    bodySprite = addSprite("BackSpaViewBody.png", {294, 701});
    massageDirtSprite = addSprite("BackSpaBhoomDurt.png", {330, 490});
    hairDirtSprite = addSprite("BackSpaHairDurt.png", {308, 516});
    maskDirtSprite = addSprite("BackSpaMaskDurt.png", {290, 506});
    soapDirtSprite = addSprite("BackSpaSoapDurt.png", {308, 495});
    maskSprite = addSprite("BackSpaMask_1.png", {295, 522});
    maskSprite->setVisible(false);
    frame.buildSnapshotOverlay();
    frame.buildDot();
    blanketSprite = addSprite("BackSpaViewBlanket.png", {320, 98});
    for (int k = 1; k <= kItemCount; ++k) {
        Sprite* target = addSprite(numbered("BackSpaToolMove_15_%d.png", k), kItemPoints[k - 1]);
        target->setOpacity(150);
        target->setVisible(false);
        itemTargetSprites[k] = target;
    }
    heldItemSprite = addSprite(numbered("BackSpaToolMove_15_%d.png", 1), kParked);

    frame.buildCells(cellPoints());

    waterOverlaySprite = addSprite("BackSpaWaterImg_1.png", {305, 507});
    waterOverlaySprite->setOpacity(0);
    waterBaseSprite = addSprite("BackSpaWaterImg.png", {305, 507});
    waterBaseSprite->setOpacity(0);
    lotionWhiteSprite = addSprite("BodyLotionWhite.png", {330, 505});
    lotionWhiteSprite->setOpacity(0);
    creamSprite = addSprite("BodyLotionCream.png", {290, 500});
    creamSprite->setOpacity(0);
    trayPanelSprite = addSprite("ManicureToolPenal.png", {320, 25});
    frame.buildTray(trayEntries());
    for (int k = 1; k <= kSlotCount; ++k) {
        toolSprites[k] = frame.tray.tool(k);
        toolHomes[k] = frame.tray.home(k);
    }

    showerStreamSprite = Sprite::create("BackSpaSowerAnimation_1.png");
    showerStreamSprite->setPosition(-59, 1430);
    toolSprites[2]->addChild(showerStreamSprite);
    showerStreamSprite->setVisible(false);
    waterParticle =
        treatment::addStoppedParticle("BackSpaWaterPartical.plist", {12, 150}, toolSprites[5], -1);
    heldTowelSprite = addSprite(movePicture(14), kParked);
    heldTowelSprite->setGlobalZOrder(1);
    colliderSprite = frame.buildCollider();
    lotionDropSprite = Sprite::create("BodyLotionDrop.png");
    lotionDropSprite->setPosition(14, 200);
    toolSprites[20]->addChild(lotionDropSprite);
    lotionDropSprite->setAnchorPoint({0.5f, 1});
    lotionDropSprite->setOpacity(0);
    toolCompleteParticle =
        treatment::addStoppedParticle("ToolCompleteParticle.plist", {320, 550}, contentLayer, 30, 1);
    spotSparkleParticle =
        treatment::addStoppedParticle("ToolComplatePartical.plist", {320, 550}, contentLayer, 30, 1);
    arrowSprite = frame.buildArrows().front();
    frame.buildHintHand();
    hintHandSprite = frame.hintHand.sprite();
    winnerStarParticle =
        treatment::addStoppedParticle("WinnerStarParticle.plist", {320, 568}, contentLayer, 30, 1);
    lotionHandSprite = Sprite::create("BodyLotionHand.png");
    lotionHandSprite->setPosition(kHandHome - Vec2{1000, 0});
    contentLayer->addChild(lotionHandSprite, 100);
    // Idle until the bottle has poured: on a wide frame the waiting hand is
    // partly on screen and must not be picked before its step.
    lotionHandSprite->setOpacity(kIdleOpacity);

    phase = 0;
    frame.startFirstTrayCall([this] { ToolMoveEffect(); });
    return true;
}

// --- tray phases, clocks and timed effects ---

void BackSpaView::ToolMoveEffect() {
    treatment::ToolTray& tray = frame.tray;
    switch (phase) {
    case 0:
        tray.pageChangeUpTo(3, {}, [this] { armTool(1); });
        break;
    case 3:
        tray.pageChangeUpTo(6, {17}, [this] { armTool(4); });
        break;
    case 6:
        tray.pageChangeUpTo(14, {17, 18, 19}, [this] { armTool(13); });
        break;
    case 8:
        tray.pageChangeUpTo(16, {}, [this] { armTool(15); });
        break;
    case 10:
        tray.pageChangeUpTo(
            16, {20}, [this] { armTool(20); }, 0.3);
        break;
    case 11:
        tray.pageChange({20}, {}, [this] { finishLevel(settingPanel); });
        break;
    default:
        break;
    }
}

void BackSpaView::armTool(int tool) {
    if (tool == 20) {
        // The bottle hops towards its tool home.
        toolSprites[20]->setOpacity(kActiveOpacity);
        frame.tray.hopTo(20, toolHomes[20]);
        return;
    }
    frame.tray.arm(tool);
}

void BackSpaView::ShopBubbleAnimation() {
    frame.cells.bubblePulse(frame.params().bubble, [this] { ShopBubbleAnimation(); });
}

void BackSpaView::ShowerDropAnimation() {
    frame.cells.dropRunTick(frame.params().dropRun);
}

void BackSpaView::OpenClock() {
    frame.clock.open([this] { UpdateClockTime(); });
    // The cream sinks in while the second clock runs.
    if (clockKind == 2)
        creamSprite->runAction(Sequence::create(DelayTime::create(0.5), FadeTo::create(2, 0)));
}

void BackSpaView::UpdateClockTime() {
    if (frame.clock.tick()) clockClosed();
}

void BackSpaView::clockClosed() {
    switch (clockKind) {
    case 1:
        stepDone();
        frame.hintHand.tapHint(kItemTapHint, [this] {
            for (int k = 1; k <= kItemCount; ++k)
                itemTargetSprites[k]->setTag(kDoneTag);
        });
        break;
    case 2:
        stepDone();
        treatment::sparkleAt(spotSparkleParticle, creamSprite->getPosition());
        creamSprite->runAction(Sequence::create(DelayTime::create(0.5), CallFunc::create([this] {
                                                    phase = 11;
                                                    ToolMoveEffect();
                                                })));
        break;
    default:
        break;
    }
}

void BackSpaView::VisitMask() {
    std::vector<Node*> layers = {bodySprite, massageDirtSprite, hairDirtSprite, maskDirtSprite,
                                 soapDirtSprite};
    if (phase == 7) layers.push_back(maskSprite);
    frame.snapshot.render(layers);
    if (phase == 3) maskSprite->setTexture("BackSpaMask_1.png");
    if (phase == 6) maskSprite->setTexture("BackSpaMask_4.png");
    if (phase == 7) {
        // The overlay now holds the mask and the hair dirt; the real ones go.
        maskSprite->setVisible(false);
        hairDirtSprite->setVisible(false);
        return;
    }
    maskSprite->setOpacity(255);
    maskSprite->setVisible(true);
}

void BackSpaView::setToucheOff(float delay) {
    if (touchListener) touchListener->setEnabled(false);
    unschedule("setTouche");
    scheduleOnce([this](float elapsed) { setTouche(elapsed); }, delay, "setTouche");
}

void BackSpaView::setTouche(float value) {
    if (touchListener) touchListener->setEnabled(value != 0);
}

// --- touch handlers ---

void BackSpaView::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    touchPoint = frame.contentPoint(touches.back());
    if (frame.inputLocked() || IsQuitBool) return;

    Sprite* bottle = toolSprites[20];
    if (bottle->getOpacity() == kActiveOpacity && bottle->getBoundingBox().containsPoint(touchPoint)) {
        pickBottle();
        return;
    }
    if (lotionHandSprite->getOpacity() == kActiveOpacity &&
        lotionHandSprite->getBoundingBox().containsPoint(touchPoint)) {
        pickHand();
        return;
    }
    const int tool = frame.tray.pick(touchPoint, 1, 16);
    if (tool == 15)
        pickItem();
    else if (tool != 0)
        pickTool(tool);
    tapOffItems();
}

void BackSpaView::pickTool(int tool) {
    Sprite* sprite = toolSprites[tool];
    hideSettingPanel(settingPanel);
    playSound("Tap.mp3");
    frame.hintHand.stop();
    sprite->stopAllActions();
    sprite->setGlobalZOrder(1);
    heldHome = toolHomes[tool];
    switch (tool) {
    case 1:
    case 13:
        sprite->setTexture(movePicture(tool));
        break;
    case 2:
        sprite->setTexture(movePicture(2));
        sprite->setAnchorPoint({0.25f, 0.84f});
        showerStreamSprite->setVisible(true);
        showerStreamSprite->runAction(RepeatForever::create(
            Animate::create({"BackSpaSowerAnimation_1.png", "BackSpaSowerAnimation_2.png"}, 0.2)));
        playSound("Shower.mp3", true);
        break;
    case 3:
    case 6:
        sprite->setTexture(movePicture(3));
        break;
    case 4:
        sprite->setTexture(movePicture(4));
        sprite->setAnchorPoint({0.5f, 0.2f});
        break;
    case 5:
        sprite->setTexture(movePicture(5));
        playSound("Shower.mp3", true);
        waterParticle->resetSystem();
        break;
    case 14:
        // The towel in the tray stays put (back at its home, so that its hop
        // does not climb from where it was stopped); its held picture follows.
        sprite->setPosition(toolHomes[14]);
        heldTowelSprite->setPosition(touchPoint);
        break;
    case 16:
        sprite->setTexture(movePicture(16));
        arrowSprite->setPosition(kMassagerArrow);
        arrowSprite->setVisible(true);
        if (sprite->getTag() == kPlacedTag) {
            arrowSprite->setVisible(false);
            heldHome = kMassagerRest;
            sprite->runAction(
                RepeatForever::create(Animate::create({movePicture(16), "BackSpaToolMove_16_1.png"}, 0.2)));
        }
        break;
    default:
        break;
    }
    if (tool == 4 || tool == 13 || tool == 14) {
        if (snapshotTaken == 0) {
            snapshotTaken = 1;
            VisitMask();
        }
        frame.snapshot.startStroke(touchPoint);
    }
    toolId = tool;
}

void BackSpaView::pickItem() {
    hideSettingPanel(settingPanel);
    playSound("Tap.mp3");
    frame.hintHand.stop();
    heldItemSprite->stopAllActions();
    heldItemSprite->setGlobalZOrder(1);
    Sprite* tray = toolSprites[15];
    tray->stopAllActions();
    tray->setPosition(toolHomes[15]);
    heldItemSprite->setPosition(touchPoint);
    Sprite* target = itemTargetSprites[doneCount + 1];
    target->setVisible(true);
    target->runAction(
        RepeatForever::create(Sequence::create(ScaleTo::create(0.2, 0.9f), ScaleTo::create(0.2, 1.0f))));
    toolId = 15;
    heldHome = toolHomes[15];
}

void BackSpaView::pickBottle() {
    Sprite* bottle = toolSprites[20];
    hideSettingPanel(settingPanel);
    playSound("Tap.mp3");
    frame.hintHand.stop();
    bottle->stopAllActions();
    bottle->setGlobalZOrder(1);
    arrowSprite->setPosition(kBottleArrow);
    arrowSprite->setVisible(true);
    heldHome = toolHomes[20];
    toolId = 20;
}

void BackSpaView::pickHand() {
    hideSettingPanel(settingPanel);
    playSound("Tap.mp3");
    lotionHandSprite->stopAllActions();
    heldHome = lotionHandSprite->getPosition();
    lotionHandSprite->setPosition(touchPoint);
    lotionHandSprite->setGlobalZOrder(1);
    toolId = kHandId;
}

void BackSpaView::tapOffItems() {
    for (int k = 1; k <= kItemCount; ++k) {
        Sprite* item = itemTargetSprites[k];
        if (item->getTag() != kDoneTag || !item->getBoundingBox().containsPoint(touchPoint)) continue;
        playSound("Panel Exit.mp3");
        frame.hintHand.stop();
        item->setTag(0);
        frame.lockInput(kItemLock);
        const Vec2 spot = item->getPosition();
        spotSparkleParticle->setPosition(spot);
        treatment::slideAway(item, {-800, 0}, 0.5, [this, spot] {
            treatment::sparkleAt(spotSparkleParticle, spot);
            if (++doneCount < kItemCount) return;
            doneCount = 0;
            phase = 9;
            toolSprites[16]->setTag(kDoneTag);
            armTool(16);
        });
    }
}

void BackSpaView::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    touchPoint = frame.contentPoint(touches.back());
    if (frame.inputLocked() || IsQuitBool) return;
    switch (toolId) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 13:
    case 14:
        moveTool(toolId);
        break;
    case 15:
        moveItem();
        break;
    case 16:
        moveMassager();
        break;
    case 20:
        moveBottle();
        break;
    case kHandId:
        moveHand();
        break;
    default:
        break;
    }
}

Sprite* BackSpaView::heldSprite(int tool) const {
    return tool == 14 ? heldTowelSprite : toolSprites[tool];
}

void BackSpaView::moveTool(int tool) {
    touchPoint = frame.hold(touchPoint, heldSprite(tool), holdOf(tool));
    switch (tool) {
    case 1:
        soapMove();
        break;
    case 2:
        showerMove();
        break;
    case 3:
        towelMove();
        break;
    case 4:
    case 13:
    case 14:
        eraseMove(tool);
        break;
    case 5:
        waterRiseMove();
        break;
    case 6:
        waterDryMove();
        break;
    default:
        break;
    }
}

void BackSpaView::onTouchesEnded(const std::vector<Touch*>&, Event*) {
    if (frame.inputLocked() || IsQuitBool) return;
    switch (toolId) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 13:
    case 14:
    case 16:
    case 20:
        releaseTool(toolId);
        break;
    case 15:
        releaseItem();
        break;
    case kHandId:
        releaseHand();
        break;
    default:
        break;
    }
}

void BackSpaView::releaseTool(int tool) {
    showSettingPanel(settingPanel);
    arrowSprite->setVisible(false);
    stopAllSounds();
    frame.lockInput(kReleaseLock);
    Sprite* sprite = toolSprites[tool];
    sprite->stopAllActions();
    Sprite* moving = heldSprite(tool);
    moving->stopAllActions();
    treatment::returnAtRelease(moving, ReturnMotion::PanelExit, heldHome, [this, tool] {
        Sprite* s = toolSprites[tool];
        if (tool == 14) {
            heldTowelSprite->setPosition(kParked);
        } else if (tool == 16 && s->getTag() == kPlacedTag) {
            // Put down where it lies: it keeps its held picture.
            s->stopAllActions();
            s->setTexture(movePicture(16));
        } else {
            if (tool == 2 || tool == 4) s->setAnchorPoint({0.5f, 0.5f});
            s->setTexture(trayPicture(tool));
            if (tool == 2) {
                showerStreamSprite->stopAllActions();
                showerStreamSprite->setVisible(false);
            }
            if (tool == 5) waterParticle->stopSystem();
        }
        s->setGlobalZOrder(0);
        if (tool == 20)
            frame.tray.hopTo(20, toolHomes[20]);
        else
            frame.tray.hop(tool);
        toolId = 0;
    });
}

void BackSpaView::releaseItem() {
    showSettingPanel(settingPanel);
    stopAllSounds();
    frame.lockInput(kReleaseLock);
    Sprite* target = itemTargetSprites[doneCount + 1];
    target->stopAllActions();
    target->setVisible(false);
    heldItemSprite->stopAllActions();
    treatment::returnAtRelease(heldItemSprite, ReturnMotion::PanelExit, heldHome, [this] {
        heldItemSprite->setPosition(kParked);
        heldItemSprite->setGlobalZOrder(0);
        frame.tray.hop(15);
        toolId = 0;
    });
}

void BackSpaView::releaseHand() {
    showSettingPanel(settingPanel);
    arrowSprite->setVisible(false);
    stopAllSounds();
    frame.lockInput(kReleaseLock);
    treatment::returnAtRelease(lotionHandSprite, ReturnMotion::ExponentialInWithSound, heldHome,
                               [this] { toolId = 0; });
}

// --- shared pieces of the step ends ---

void BackSpaView::stepDone() {
    showSettingPanel(settingPanel);
    praiseStep(settingPanel);
}

void BackSpaView::resetUsed(int tool, const std::string& idle) {
    Sprite* sprite = toolSprites[tool];
    sprite->setTexture(idle);
    sprite->setGlobalZOrder(0);
    sprite->setOpacity(kIdleOpacity);
    toolId = 0;
}

// --- steps 0 to 7: wash, masks and wipe ---

void BackSpaView::soapMove() {
    treatment::soapRule(
        frame.cells.foamCells(), frame.colliderBox(), 15, 200,
        [this](int) {
            if (++doneCount >= kRubThreshold) soapEnd();
        },
        [this](int) { kSoapRub.tryPlay(colliderSprite); });
}

void BackSpaView::soapEnd() {
    frame.lockInput(kStepEndLock);
    stopAllSounds();
    frame.cells.finishFoam();
    frame.cells.setFoamPresent(true);
    ShopBubbleAnimation();
    doneCount = 0;
    treatment::sparkleAt(toolCompleteParticle, kStepSparklePoint);
    stepDone();
    treatment::returnAtStepEnd(
        toolSprites[1], ReturnMotion::PanelExit, heldHome, [this] { resetUsed(1, trayPicture(1)); },
        [this] {
            phase = 1;
            armTool(2);
        });
}

void BackSpaView::showerMove() {
    const Rect collider = frame.colliderBox();
    if (treatment::fadeRule(soapDirtSprite, treatment::boxOf(soapDirtSprite), collider, 5, 21) ==
        treatment::FadeResult::Finished) {
        soapDirtSprite->setOpacity(0);
        soapDirtSprite->setTag(kDoneTag);
    }
    treatment::showerRule(frame.cells.foamCells(), frame.cells.dropCells(), collider, 5, 5, [this](int) {
        soapDirtSprite->setOpacity(0);
        soapDirtSprite->setTag(kDoneTag);
        if (++doneCount >= kRubThreshold) showerEnd();
    });
}

void BackSpaView::showerEnd() {
    frame.lockInput(kStepEndLock);
    stopAllSounds();
    frame.cells.finishRinse();
    frame.cells.scheduleDropRun(this, frame.params().dropRun, [this] { ShowerDropAnimation(); });
    // Stopped before its return starts, so that the return runs whole.
    toolSprites[2]->stopAllActions();
    frame.cells.setFoamPresent(false);
    doneCount = 0;
    treatment::sparkleAt(toolCompleteParticle, kStepSparklePoint);
    stepDone();
    treatment::returnAtStepEnd(
        toolSprites[2], ReturnMotion::ExponentialIn, heldHome,
        [this] {
            toolSprites[2]->setAnchorPoint({0.5f, 0.5f});
            showerStreamSprite->stopAllActions();
            showerStreamSprite->setVisible(false);
            resetUsed(2, trayPicture(2));
        },
        [this] {
            phase = 2;
            armTool(3);
        });
}

void BackSpaView::towelMove() {
    const Rect collider = frame.colliderBox();
    if (treatment::boxesMeet(collider, treatment::boxOf(soapDirtSprite))) kTowelRub.tryPlay(colliderSprite);
    treatment::towelRule(frame.cells.dropCells(), collider, 5, [this](int) {
        if (++doneCount >= kRubThreshold) towelEnd();
    });
}

void BackSpaView::towelEnd() {
    frame.lockInput(kStepEndLock);
    stopAllSounds();
    frame.cells.finishDry();
    frame.cells.unscheduleDropRun(this);
    doneCount = 0;
    treatment::sparkleAt(toolCompleteParticle, kStepSparklePoint);
    stepDone();
    treatment::returnAtStepEnd(
        toolSprites[3], ReturnMotion::ExponentialIn, heldHome, [this] { resetUsed(3, trayPicture(3)); },
        [this] {
            phase = 3;
            ToolMoveEffect();
        });
}

void BackSpaView::eraseMove(int tool) {
    const Rect collider = frame.colliderBox();
    const treatment::RubSound& rub = tool == 14 ? kWipeRub : kCreamRub;
    if (treatment::boxesMeet(collider, treatment::boxOf(maskSprite))) rub.tryPlay(colliderSprite);
    frame.snapshot.stroke(touchPoint, stampOffset(tool));
    treatment::markerRule(frame.cells.dropCells(), collider, [this](int) { ++doneCount; });
    if (doneCount > kPaintMarkers) eraseEnd(tool);
}

void BackSpaView::eraseEnd(int tool) {
    doneCount = 0;
    frame.snapshot.clear();
    frame.cells.clearDropTags();
    snapshotTaken = 0;
    frame.lockInput(kEraseEndLock);
    stopAllSounds();
    treatment::sparkleAt(toolCompleteParticle, kStepSparklePoint);
    stepDone();
    if (tool == 14) {
        treatment::returnAtStepEnd(
            heldTowelSprite, ReturnMotion::ExponentialIn, heldHome,
            [this] {
                heldTowelSprite->setPosition(kParked);
                resetUsed(14, trayPicture(14));
            },
            [this] {
                phase = 8;
                ToolMoveEffect();
            });
        return;
    }
    if (tool == 4) toolSprites[4]->setAnchorPoint({0.5f, 0.5f});
    treatment::returnAtStepEnd(
        toolSprites[tool], ReturnMotion::ExponentialIn, heldHome,
        [this, tool] { resetUsed(tool, trayPicture(tool)); },
        [this] {
            const int ended = phase++;
            armTool(ended == 3 ? 5 : 14);
        });
}

void BackSpaView::waterRiseMove() {
    const bool wetting = waterOverlaySprite->getTag() != kDoneTag &&
                         treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(waterOverlaySprite));
    if (treatment::stepOpacity(wetting, waterOverlaySprite, {1, 249},
                               {{waterBaseSprite, 1}, {maskSprite, -1}, {maskDirtSprite, -1}}) ==
        treatment::OpacityStep::Finished)
        waterEnd();
}

void BackSpaView::waterEnd() {
    frame.lockInput(kStepEndLock);
    stopAllSounds();
    waterParticle->stopSystem();
    waterOverlaySprite->setOpacity(255);
    waterBaseSprite->setOpacity(255);
    maskSprite->setOpacity(0);
    maskDirtSprite->setOpacity(0);
    waterOverlaySprite->setTag(kDoneTag);
    // Stopped before its return starts, so that the return runs whole.
    toolSprites[5]->stopAllActions();
    doneCount = 0;
    treatment::sparkleAt(toolCompleteParticle, kStepSparklePoint);
    stepDone();
    treatment::returnAtStepEnd(
        toolSprites[5], ReturnMotion::ExponentialIn, heldHome,
        [this] {
            toolSprites[5]->setAnchorPoint({0.5f, 0.5f});
            resetUsed(5, trayPicture(5));
        },
        [this] {
            phase = 5;
            armTool(6);
        });
}

void BackSpaView::waterDryMove() {
    const Rect collider = frame.colliderBox();
    if (treatment::boxesMeet(collider, treatment::boxOf(soapDirtSprite))) kTowelRub.tryPlay(colliderSprite);
    const bool drying = waterOverlaySprite->getTag() == kDoneTag &&
                        treatment::boxesMeet(collider, treatment::boxOf(waterOverlaySprite));
    if (treatment::stepOpacity(drying, waterOverlaySprite, {-1, 11}, {{waterBaseSprite, -1}}) ==
        treatment::OpacityStep::Finished)
        dryEnd();
}

void BackSpaView::dryEnd() {
    frame.lockInput(kStepEndLock);
    waterOverlaySprite->setOpacity(0);
    waterBaseSprite->setOpacity(0);
    waterOverlaySprite->setTag(0);
    doneCount = 0;
    treatment::sparkleAt(toolCompleteParticle, kStepSparklePoint);
    stepDone();
    treatment::returnAtStepEnd(
        toolSprites[6], ReturnMotion::ExponentialIn, heldHome, [this] { resetUsed(6, trayPicture(6)); },
        [this] {
            phase = 6;
            ToolMoveEffect();
        });
}

// --- step 8: the four items ---

void BackSpaView::moveItem() {
    touchPoint = frame.hold(touchPoint, heldItemSprite, holdOf(15));
    Sprite* target = itemTargetSprites[doneCount + 1];
    if (target->getTag() == kLyingTag || !treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(target)))
        return;
    placeItem(target);
}

void BackSpaView::placeItem(Sprite* target) {
    heldItemSprite->setPosition(kParked);
    target->setTag(kLyingTag);
    target->setOpacity(255);
    frame.lockInput(kItemLock);
    toolId = 0;
    if (++doneCount < kItemCount) {
        playSound("StampSound.mp3");
        frame.tray.hop(15);
        return;
    }
    doneCount = 0;
    toolSprites[15]->setOpacity(kIdleOpacity);
    backgroundSprite->runAction(Sequence::create(DelayTime::create(0.3), CallFunc::create([this] {
                                                     clockKind = 1;
                                                     OpenClock();
                                                 })));
}

// --- step 9: the massager ---

void BackSpaView::moveMassager() {
    Sprite* massager = toolSprites[16];
    if (massager->getTag() != kPlacedTag) {
        touchPoint = frame.hold(touchPoint, massager, holding(std::nullopt, 0.6f));
        if (arrowSprite->isVisible() &&
            treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
            placeMassager();
        return;
    }
    kMassagerRub.tryPlay(colliderSprite);
    treatment::holdInBand(touchPoint, massager, colliderSprite, {285, 785}, 0.6f);
    if (treatment::fadeRule(massageDirtSprite, treatment::boxOf(massageDirtSprite), frame.colliderBox(), 2,
                            6) == treatment::FadeResult::Finished)
        massagerEnd();
}

void BackSpaView::placeMassager() {
    Sprite* massager = toolSprites[16];
    arrowSprite->setVisible(false);
    frame.lockInput(kItemLock);
    massager->runAction(
        Sequence::create(MoveTo::create(0.3, kMassagerRest), ScaleTo::create(0.3, 0.9f),
                         ScaleTo::create(0.3, 1.0f), CallFunc::create([this, massager] {
                             toolId = 0;
                             treatment::sparkleAt(spotSparkleParticle, kMassagerRest);
                             massager->setTag(kPlacedTag);
                             frame.hintHand.pathHint({340, 497}, {{{355, 695}, 1.0}, {{355, 275}, 2.0}});
                         })));
}

void BackSpaView::massagerEnd() {
    stepDone();
    massageDirtSprite->setOpacity(0);
    massageDirtSprite->setTag(kDoneTag);
    frame.lockInput(kMassagerEndLock);
    treatment::sparkleAt(toolCompleteParticle, kStepSparklePoint);
    // Let go at once: the lock ends with the return, and a lift in between
    // must not run a release over the chain.
    toolId = 0;
    Sprite* massager = toolSprites[16];
    massager->stopAllActions();
    treatment::returnAtStepEnd(
        massager, ReturnMotion::ExponentialIn, toolHomes[16], [this] { resetUsed(16, trayPicture(16)); },
        [this] {
            phase = 10;
            ToolMoveEffect();
        });
}

// --- step 10: the lotion bottle and the hand ---

void BackSpaView::moveBottle() {
    touchPoint = frame.hold(touchPoint, toolSprites[20], holding(935.f, colliderSprite->getScale()));
    if (arrowSprite->isVisible() && treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
        placeBottle();
}

void BackSpaView::placeBottle() {
    Sprite* bottle = toolSprites[20];
    frame.lockInput(kBottleLock);
    arrowSprite->setVisible(false);
    bottle->runAction(Sequence::create(MoveTo::create(0.3, kBottleSqueeze), DelayTime::create(1.8),
                                       MoveTo::create(0.3, heldHome),
                                       CallFunc::create([this] { bottleHome(); })));
    const Vec2 drop = lotionDropSprite->getPosition();
    lotionDropSprite->runAction(Sequence::create(
        DelayTime::create(0.3), CallFunc::create([this, bottle] {
            bottle->setTexture("BackSpaToolMove_20_1.png");
            bottle->runAction(Sequence::create(
                DelayTime::create(0.3), CallFunc::create([bottle] { bottle->setTexture(movePicture(20)); })));
            playSound("drop1.mp3");
        }),
        Repeat::create(
            Sequence::create(FadeTo::create(0.3, 255),
                             Spawn::create(MoveTo::create(0.3, drop - Vec2{0, 175}), FadeTo::create(0.3, 0)),
                             Place::create(drop)),
            3),
        CallFunc::create([this] {
            treatment::sparkleAt(spotSparkleParticle, lotionWhiteSprite->getPosition());
            stepDone();
        })));
    lotionWhiteSprite->runAction(Sequence::create(DelayTime::create(0.3), FadeIn::create(1.6)));
}

void BackSpaView::bottleHome() {
    resetUsed(20, trayPicture(20));
    lotionHandSprite->setOpacity(kActiveOpacity);
    lotionHandSprite->runAction(Spawn::create(MoveTo::create(0.5, kHandHome),
                                              CallFunc::create([] { playSound("Panel Entry.mp3"); })));
}

void BackSpaView::moveHand() {
    touchPoint = frame.hold(touchPoint, lotionHandSprite, holding(935.f, 1.0f));
    const bool rubbing = creamSprite->getTag() != kDoneTag &&
                         treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(creamSprite));
    if (rubbing) kSoapRub.tryPlay(colliderSprite);
    if (treatment::stepOpacity(rubbing, creamSprite, {2, 250}, {{lotionWhiteSprite, -2}}) ==
        treatment::OpacityStep::Finished)
        handEnd();
}

void BackSpaView::handEnd() {
    creamSprite->setTag(kDoneTag);
    creamSprite->setOpacity(255);
    lotionWhiteSprite->setOpacity(0);
    toolId = 0;
    // Done with: idle again, so no later touch can take it.
    lotionHandSprite->setOpacity(kIdleOpacity);
    stopAllSounds();
    frame.lockInput(kStepEndLock);
    treatment::sparkleAt(spotSparkleParticle, creamSprite->getPosition());
    const Vec2 leftAt = lotionHandSprite->getPosition();
    lotionHandSprite->runAction(Sequence::create(
        EaseExponentialIn::create(MoveTo::create(0.5, heldHome)), MoveTo::create(0.3, leftAt + Vec2{1000, 0}),
        CallFunc::create([this] {
            backgroundSprite->runAction(Sequence::create(DelayTime::create(0.3), CallFunc::create([this] {
                                                             clockKind = 2;
                                                             OpenClock();
                                                         })));
        })));
}
