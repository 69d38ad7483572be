/*
 * Runs a foot treatment on one leg with five nails, using ten tray tools and a rub hand that
 * slides in from the left. init() builds the sprites and setUpTools() hands the session its tool
 * table and callbacks; after that the touch handlers only forward touches, and the session answers
 * through pickEffects() and moveTool(). The work of each tool ends by arming the next one directly
 * or, where a new tray page is due, by setting stepIndex and then calling ToolMoveEffect(), which
 * reads it. Bandages, cream and nail layers carry their progress in sprite tags, while
 * bandageCount and clockKind tie the bandage stage to the wait clock.
 */
#include "footcare/PadicureView1.h"

#include <algorithm>
#include <utility>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "treatment/Names.h"
#include "treatment/OpacityRules.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"
#include "treatment/TouchRules.h"

using namespace eng;
using treatment::kDoneTag;
using treatment::kEndlessRounds;
using treatment::kIdleOpacity;
using treatment::numbered;
using treatment::playSound;
using treatment::ReturnMotion;
using treatment::stopAllSounds;

namespace {

constexpr int kNails = PadicureView1::kNailCount;

// Nail i's four layers, from the bottom up.
const Vec2 kGreenDirtPoints[kNails + 1] = {{}, {504, 722}, {431, 810}, {362, 864}, {282, 901}, {171, 881}};
const Vec2 kPolishPoints[kNails + 1] = {{}, {505, 732}, {432, 820}, {364, 876}, {285, 917}, {173, 911}};
// These are the places at set-up. Before the cutter is armed the tips move down by 200, so tip 1
// starts at y 731 and is cut at y 531, and kCutterPoints is laid out for that lowered leg.
const Vec2 kNailTipPoints[kNails + 1] = {{}, {504, 731}, {431, 817}, {364, 876}, {285, 923}, {173, 918}};
const Vec2 kPolishDirtPoints[kNails + 1] = {{}, {503, 723}, {431, 806}, {360, 860}, {282, 901}, {169, 882}};
// Slot 0 is unused, so an index is the number of the injury and also of the bandage that covers
// it; the three tables must keep the same order.
const Vec2 kInjuryPoints[4] = {{}, {156, 699}, {359, 788}, {506, 537}};
const Vec2 kBandagePoints[4] = {{}, {153, 698}, {345, 785}, {488, 537}};
// Where the hint hand stands over bandage i during the tap-off.
const Vec2 kBandageHintPoints[4] = {{}, {175, 678}, {369, 757}, {519, 518}};
// Where the cutter stands while it cuts nail i.
const Vec2 kCutterPoints[kNails + 1] = {{}, {512, 626}, {439, 709}, {371, 771}, {293, 810}, {183, 812}};

// Indexed by tool number. Tools 1 to 3, 4 to 6 and 7 to 9 stand in about the same three columns
// because each group has a tray page to itself; tool 10 comes alone and stands in the middle.
const Vec2 kToolHomes[PadicureView1::kToolCount + 1] = {{},         {92, 104},  {309, 99},  {535, 101},
                                                        {98, 131},  {306, 100}, {537, 149}, {84, 162},
                                                        {301, 103}, {536, 83},  {311, 96}};

// The hand is built 1000 to the left of this point, at x -905, and slides here once the applicator
// has left its wax.
constexpr Vec2 kRubHandHome{95, 325};
// A parking place for sprites that stay in the scene between uses, such as the dragged bandage and
// the hint hand.
constexpr Vec2 kOffScreen{100000, 100000};
constexpr Vec2 kStepSparklePoint{320, 470};
constexpr Vec2 kWaxSparklePoint{320, 375};
// The same offset as the collider of tool 6 in holdOf(), so the wiped area and the markers being
// hit stay together; change both at once.
constexpr Vec2 kStripStampOffset{0, 180};

constexpr double kStepEndLock = 1.0;
constexpr double kPlacingLock = 0.8;
constexpr double kTapOffLock = 1.5;
constexpr double kStripEndLock = 0.6;
// Covers the cutter's flight, during which no tool is held; cutNail() sets a shorter lock of its
// own once the cut tip has dropped.
constexpr double kCutLock = 4.0;

const treatment::RubSound kStripRub{"Dust_Remove.mp3", 254, 0.86, 0.1};
// The wax cream gains 2 per move; the move that finds it above 250 ends the rub.
constexpr treatment::OpacityStepRule kCreamSpread{2, 250};

// The hop of an armed tool, or of the rub hand, on a fixed point.
Action* hopOn(Vec2 point) {
    // Each round takes 1 second, rises 10 and lands on the same point, so a sprite already
    // standing there hops in place.
    return Repeat::create(JumpTo::create(1.0, point, 10, 1), kEndlessRounds);
}

} // namespace

// --- construction and set-up ---

Scene* PadicureView1::createScene() {
    return createActivityScene<PadicureView1>();
}

treatment::TreatmentParams PadicureView1::frameParams() {
    treatment::TreatmentParams p;
    // Must agree with the AllAtOnceHandlers that init() passes to bindTouches().
    p.listenerKind = treatment::ListenerKind::AllAtOnce;
    p.backgroundPicture = "ManicureBg.png";
    p.startLock = 1.5;
    p.firstTrayCall = 0.5;
    p.cells.count = kCellCount;
    p.cells.foamPicture = "PadicureShopFurm.png";
    p.cells.foamScale = 1.3f;
    p.bubble.blocks = 39;
    p.bubble.swellScale = 1.4f;
    // Equal to cells.foamScale, so the foam rests at the size it was built with; change the two
    // together.
    p.bubble.restScale = 1.3f;
    p.clock.present = true;
    // This scene's clock counts its closing tick too: the hand ends at 181.
    p.clock.countClosingTick = true;
    // While it is up every touch is dropped.
    p.clock.locksInput = true;
    // init() takes the front of the list of arrows, so there has to be at least one. That single
    // arrow is moved to whichever target the held tool has.
    p.arrows.count = 1;
    p.arrows.position = {325, 872};
    p.arrows.scale = 0.7f;
    p.arrows.z = 10;
    p.hintHand.present = true;
    p.hintHand.position = {488, 869};
    p.snapshot.present = true;
    p.snapshot.dotScale = 0.6f;
    p.snapshot.resetSceneScaleOnStroke = false;
    return p;
}

treatment::HoldParams PadicureView1::holdOf(int tool) {
    using treatment::holdWithin;
    // The arguments of holdWithin() are the y limit, the collider scale and the collider offset.
    // For example, the shower's box is scaled by 3 and lies 170 left of and 120 above its
    // reference point, towards the water rather than the handle.
    switch (tool) {
    case 1:
        return holdWithin(945.f, 2, {0, 0});
    case 2:
        return holdWithin(865.f, 3, {-170, 120});
    case 3:
        return holdWithin(875.f, 3, {0, 0});
    case 4:
        return holdWithin(875.f, 1, {0, 0});
    case 5:
        return holdWithin(875.f, 1, {-200, -100});
    case 6:
        return holdWithin(775.f, 0.6f, {0, 180});
    case 7:
        return holdWithin(860.f, 1, {-40, 130});
    case 8: {
        treatment::HoldParams hold = holdWithin(860.f, 1, {0, 170});
        // Widens the box in x alone, so this tool reaches further sideways than up and down.
        hold.colliderScaleX = 1.5f;
        return hold;
    }
    case 9:
        // The one tool here that is given no y limit.
        return holdWithin(std::nullopt, 1, {-20, 60});
    case 10:
        return holdWithin(905.f, 1, {0, 90});
    case kRubHandId:
        // The rub hand is not a tray tool but shares this table under its own id, so the session
        // can hold it like the others.
        return holdWithin(935.f, 1, {0, 0});
    default:
        return {};
    }
}

const std::vector<Vec2>& PadicureView1::cellPoints() {
    // An inward spiral of strands: up the left side from the lower left, across
    // the toes, down the right side, back along the bottom, then rings inwards;
    // 195 is a single fill in the middle.
    static const std::vector<Vec2> points = {
        {129, 179}, {138, 220}, {147, 256}, {150, 297}, {147, 341}, {145, 381}, {143, 420}, {140, 460},
        {138, 499}, {136, 539}, {134, 578}, {132, 618}, {129, 658}, {127, 697}, {125, 737}, {123, 776},
        {120, 816}, {118, 855}, {116, 895}, {152, 896}, {188, 896}, {224, 896}, {260, 897}, {296, 898},
        {332, 898}, {368, 898}, {404, 899}, {440, 900}, {476, 900}, {512, 900}, {548, 901}, {545, 861},
        {542, 821}, {539, 780}, {536, 740}, {533, 700}, {530, 660}, {527, 620}, {524, 580}, {520, 540},
        {517, 499}, {514, 459}, {511, 419}, {508, 379}, {505, 339}, {502, 298}, {499, 258}, {496, 218},
        {493, 178}, {454, 177}, {414, 176}, {375, 175}, {336, 174}, {296, 172}, {257, 171}, {218, 170},
        {179, 169}, {139, 168}, {100, 167}, {175, 257}, {175, 300}, {175, 342}, {175, 384}, {175, 427},
        {175, 469}, {175, 511}, {175, 554}, {175, 596}, {175, 638}, {175, 681}, {175, 723}, {175, 765},
        {175, 808}, {175, 850}, {216, 850}, {258, 850}, {299, 850}, {341, 850}, {382, 850}, {424, 850},
        {465, 850}, {465, 808}, {465, 765}, {465, 723}, {465, 681}, {465, 638}, {465, 596}, {465, 554},
        {465, 511}, {465, 469}, {465, 427}, {465, 384}, {465, 342}, {465, 300}, {465, 257}, {465, 215},
        {423, 215}, {382, 215}, {340, 215}, {298, 215}, {257, 215}, {215, 215}, {215, 298}, {215, 340},
        {215, 383}, {215, 426}, {215, 468}, {215, 511}, {215, 554}, {215, 597}, {215, 639}, {215, 682},
        {215, 725}, {215, 767}, {215, 810}, {257, 810}, {299, 810}, {341, 810}, {383, 810}, {425, 810},
        {425, 767}, {425, 725}, {425, 682}, {425, 639}, {425, 597}, {425, 554}, {425, 511}, {425, 468},
        {425, 426}, {425, 383}, {425, 340}, {425, 298}, {425, 255}, {382, 255}, {340, 255}, {298, 255},
        {255, 255}, {255, 338}, {255, 381}, {255, 425}, {255, 468}, {255, 511}, {255, 554}, {255, 597},
        {255, 640}, {255, 684}, {255, 727}, {255, 770}, {298, 770}, {342, 770}, {385, 770}, {385, 727},
        {385, 684}, {385, 640}, {385, 597}, {385, 554}, {385, 511}, {385, 468}, {385, 425}, {385, 381},
        {385, 338}, {385, 295}, {340, 295}, {295, 295}, {295, 379}, {295, 423}, {295, 467}, {295, 511},
        {295, 554}, {295, 598}, {295, 642}, {295, 686}, {295, 730}, {320, 730}, {345, 730}, {345, 686},
        {345, 642}, {345, 598}, {345, 554}, {345, 511}, {345, 467}, {345, 423}, {345, 379}, {345, 335},
        {340, 335}, {335, 335}, {486, 500}, {487, 500}, {488, 500}, {489, 500}, {490, 500}, {491, 500},
        {492, 500}, {493, 500}, {267, 522},
    };
    // The list holds 195 points, and buildCells() gets an extra offset of (0, -20), so point 1 at
    // (129, 179) puts its cell at (129, 159). Points 187 to 194 lie 1 apart along y 500, so a tool
    // passing there meets them nearly together.
    return points;
}

const std::vector<Vec2>& PadicureView1::markerPoints() {
    // Over the waxed area: a spiral from the lower middle inwards (8 and 9
    // share a point).
    static const std::vector<Vec2> points = {
        {287, 203}, {255, 199}, {225, 191}, {213, 215}, {202, 239}, {190, 264}, {179, 288}, {167, 312},
        {167, 312}, {163, 328}, {172, 302}, {184, 278}, {199, 256}, {218, 237}, {240, 221}, {263, 208},
        {288, 199}, {314, 193}, {340, 191}, {366, 193}, {391, 199}, {415, 208}, {437, 220}, {456, 235},
        {473, 253}, {486, 272}, {497, 293}, {503, 315}, {506, 337}, {506, 359}, {502, 381}, {495, 401},
        {484, 420}, {471, 438}, {456, 453}, {438, 465}, {419, 475}, {399, 481}, {378, 485}, {358, 486},
        {337, 484}, {318, 479}, {299, 471}, {283, 461}, {268, 449}, {255, 435}, {246, 420}, {238, 403},
        {234, 386}, {232, 369}, {233, 352}, {237, 336}, {243, 320}, {251, 306}, {262, 294}, {274, 283},
        {287, 274}, {302, 267}, {317, 263}, {332, 261}, {348, 261}, {362, 263}, {377, 267}, {390, 274},
        {401, 281}, {411, 291}, {420, 301}, {426, 312}, {431, 324}, {433, 336}, {433, 348}, {432, 360},
        {429, 371}, {424, 381}, {418, 390}, {410, 398}, {401, 405}, {392, 410}, {382, 414}, {372, 416},
        {362, 417}, {352, 416}, {343, 414}, {334, 411}, {327, 406}, {320, 401}, {314, 395}, {310, 388},
        {307, 381}, {305, 374}, {305, 367}, {305, 360}, {307, 353}, {309, 348}, {313, 342}, {317, 338},
        {322, 334}, {327, 332}, {332, 330}, {337, 329}, {342, 329}, {351, 356},
    };
    // Holds 102 points, one for each marker cell. The list counts from 0 and the cells from 1, and
    // the points are used as they are, without the shift of 20 the foam gets.
    return points;
}

bool PadicureView1::init() {
    if (!Layer::init()) return false;

    frame.build(this, currentScreenFit());
    settingPanel = frame.panel();
    contentLayer = frame.content();
    frame.bindTouches(treatment::AllAtOnceHandlers{
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); },
    });

    // No z order is given, so sprites added here are drawn in the order they are added: the leg
    // first, then hair, dirt, wax and nail layers, then injuries and the bandages that cover them.
    // Moving a call changes what covers what.
    auto addSprite = [this](const std::string& picture, Vec2 position) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        contentLayer->addChild(sprite);
        return sprite;
    };
    legSprite = addSprite("Padicure_FLag.png", {320, 478});
    hairLayer = addSprite("Padicure_FLagShopHair.png", {335, 408});
    dirtLayer = addSprite("Padicure_FLagShopDurt.png", {324, 563});
    waxBlob = addSprite("PadicureToolMove_5_2.png", {313, 407});
    // Scale 0 keeps the blob out of sight until applicatorSweep() grows it to full size.
    waxBlob->setScale(0);
    waxCreamLayer = addSprite("PadicureWaxCream.png", {331, 363});
    // Starts fully clear and gains opacity as the rub hand spreads the wax in rubHandMove().
    waxCreamLayer->setOpacity(0);

    for (int i = 1; i <= kNailCount; ++i) {
        greenDirtLayers[i] = addSprite(numbered("PadicureNailGreenDurt_%d.png", i), kGreenDirtPoints[i]);
        polishLayers[i] = addSprite(numbered("PadicureNailPloish_%d.png", i), kPolishPoints[i]);
        nailTipLayers[i] = addSprite(numbered("PadicureNailCut_%d.png", i), kNailTipPoints[i]);
        polishDirtLayers[i] = addSprite(numbered("PadicureNailPolishDurt_%d.png", i), kPolishDirtPoints[i]);
        // An untouched nail layer carries tag 0; a finished one the done tag.
        for (Sprite* layer : {greenDirtLayers[i], polishLayers[i], nailTipLayers[i], polishDirtLayers[i]})
            layer->setTag(0);
    }

    for (int i = 1; i <= kInjuryCount; ++i) {
        injurySprites[i] = addSprite(numbered("PadicureIngery_%d.png", i), kInjuryPoints[i]);
        bandageSprites[i] = addSprite("PadicureUseBandage.png", kBandagePoints[i]);
        bandageSprites[i]->setVisible(false);
    }
    // One bandage picture serves for the three injuries; the second and third are turned a quarter
    // so they lie the other way.
    bandageSprites[2]->setRotation(-90);
    bandageSprites[3]->setRotation(-90);

    frame.buildCells(cellPoints(), {0, -20});
    frame.buildSnapshotOverlay();
    frame.buildDot();
    // Added before the tray is built, so the tools are drawn on top of the panel.
    addSprite("ManicureToolPenal.png", {320, 0});
    std::vector<treatment::TrayToolEntry> tools;
    for (int k = 1; k <= kToolCount; ++k)
        tools.push_back({toolPicture(k), kToolHomes[k], 0, std::nullopt});
    frame.buildTray(tools);

    showerStream = Sprite::create("PadicureShowerAnim_1.png");
    showerStream->setPosition(-72, 1460);
    showerStream->setVisible(false);
    // As a child of the shower the stream follows it without extra code, and z -1 draws it behind
    // the shower's picture. Its animation runs from the start; picking up and releasing the tool
    // just switches its visibility.
    frame.tray.tool(2)->addChild(showerStream, -1);
    showerStream->runAction(RepeatForever::create(
        Animate::create({"PadicureShowerAnim_1.png", "PadicureShowerAnim_2.png"}, 0.2)));

    colliderSprite = frame.buildCollider();
    draggedBandage = addSprite("PadicureUseBandage.png", kOffScreen);
    stepParticle =
        treatment::addStoppedParticle("ToolCompleteParticle.plist", {320, 550}, contentLayer, 30, 1);
    nailParticle =
        treatment::addStoppedParticle("ToolComplatePartical.plist", {320, 550}, contentLayer, 30, 1);
    arrowSprite = frame.buildArrows().front();
    frame.buildHintHand();

    applicatorBlob = Sprite::create("PadicureToolMove_5_1.png");
    applicatorBlob->setPosition(17, 19);
    applicatorBlob->setScale(0);
    applicatorBlob->setAnchorPoint({0.95f, 0.9f});
    frame.tray.tool(5)->addChild(applicatorBlob, 10);

    glowHints.build(contentLayer);

    stepIndex = 0;
    // stepIndex has to be 0 by the time this callback runs, because ToolMoveEffect() chooses the
    // tray page from it.
    frame.startFirstTrayCall([this] { ToolMoveEffect(); });

    rubHand = Sprite::create("HairSpaLiqudeHand.png");
    rubHand->setPosition(kRubHandHome - Vec2{1000, 0});
    rubHand->setOpacity(kIdleOpacity);
    contentLayer->addChild(rubHand, 100);

    // Comes last because the tables and rules store the sprite pointers made above, among them
    // rubHand, draggedBandage, stepParticle and dirtLayer; called earlier, they would take in null
    // or unset pointers.
    setUpTools();
    return true;
}

std::string PadicureView1::toolPicture(int tool) {
    return numbered("PadicureToolPenal_%d.png", tool);
}

std::string PadicureView1::heldPicture(int tool) {
    return numbered("PadicureToolMove_%d.png", tool);
}

Sprite* PadicureView1::nailLayer(int step, int nail) const {
    // Rejects 0 as well as numbers above the last nail, so the null in slot 0 of the list is never
    // handed out as a layer.
    if (nail < 1 || nail > kNailCount) return nullptr;
    const std::vector<Sprite*> layers = nailLayers(step);
    return layers.empty() ? nullptr : layers[static_cast<size_t>(nail)];
}

// The nail layers a nail tool works on, index 1..5.
std::vector<Sprite*> PadicureView1::nailLayers(int tool) const {
    // Tools 7, 8, 9 and 10 work on green dirt, polish dirt, nail tips and polish in that order.
    // Any other number gives an empty list, which nailLayer() turns into null.
    const Sprite* const* layers = nullptr;
    switch (tool) {
    case 7:
        layers = greenDirtLayers;
        break;
    case 8:
        layers = polishDirtLayers;
        break;
    case 9:
        layers = nailTipLayers;
        break;
    case 10:
        layers = polishLayers;
        break;
    default:
        return {};
    }
    // The leading null keeps list index and nail number equal, which nailLayer() and the nail
    // callbacks count on.
    std::vector<Sprite*> list{nullptr};
    for (int i = 1; i <= kNailCount; ++i)
        list.push_back(const_cast<Sprite*>(layers[i]));
    return list;
}

// --- tray pages, clock and timed effects ---

void PadicureView1::ToolMoveEffect() {
    treatment::ToolTray& tray = frame.tray;
    // Only steps that need a tray page change have a case. Steps 4, 5, 7 and 8 stay on the page
    // already shown and their tools are armed elsewhere, so calling this during them does nothing.
    switch (stepIndex) {
    case 0:
        tray.pageChangeUpTo(3, {}, [this] { frame.tray.arm(1); });
        break;
    case 3: {
        // The first 102 foam cells become the wax strip's hidden markers.
        const std::vector<Vec2>& markers = markerPoints();
        for (int i = 1; i <= kMarkerCount; ++i) {
            Sprite* cell = frame.cells.foam(i);
            // Replaces the foam scale of 1.3, and the tag of 0 clears what the washing steps may
            // have left. Cell 1 takes markers[0], which is (287, 203).
            cell->setScale(1);
            cell->setTag(0);
            cell->setPosition(markers[static_cast<size_t>(i) - 1]);
        }
        tray.pageChangeUpTo(6, {}, [this] {
            // From here bandageCount is the number of the next bandage to place, so it starts at 1
            // and not 0.
            bandageCount = 1;
            frame.tray.arm(4);
        });
        break;
    }
    case 6:
        tray.pageChangeUpTo(9, {}, [this] { frame.tray.arm(7); });
        break;
    case 9:
        tray.pageChangeUpTo(10, {}, [this] { frame.tray.arm(10); });
        break;
    case 10:
        // The upper tool number is the same as in step 9, so no new tool is brought in, and the
        // callback ends the level instead of arming anything.
        tray.pageChangeUpTo(10, {}, [this] { finishLevel(settingPanel); });
        break;
    default:
        break;
    }
}

void PadicureView1::ShopBubbleAnimation() {
    // Passes itself on as the callback, so one pulse leads to the next for as long as
    // bubblePulse() calls back.
    frame.cells.bubblePulse(frame.params().bubble, [this] { ShopBubbleAnimation(); });
}

void PadicureView1::ShowerDropAnimation() {
    frame.cells.dropRunTick(frame.params().dropRun);
}

void PadicureView1::OpenClock() {
    frame.clock.open([this] { UpdateClockTime(); });
}

void PadicureView1::UpdateClockTime() {
    // tick() returns true when the clock has closed, and only then does the treatment go on.
    if (frame.clock.tick()) clockClosed();
}

void PadicureView1::clockClosed() {
    // Kind 1 is the wait after the third bandage, set in placeBandage() just before the clock
    // opens. Any other value makes the closing do nothing.
    if (clockKind != 1) return;
    // The injuries vanish while the bandages still cover them, so taking a bandage off shows
    // healed skin.
    for (int i = 1; i <= kInjuryCount; ++i)
        injurySprites[i]->setOpacity(0);
    showBandageHint(1);
}

void PadicureView1::showBandageHint(int i) {
    i = std::clamp(i, 1, kInjuryCount);
    // On a bandage the done tag means that it may be tapped off. It is set from the hint's
    // callback, so a tap before the hint has reached that point is ignored by tapOffBandage().
    frame.hintHand.tapHint(kBandageHintPoints[i], [this, i] { bandageSprites[i]->setTag(kDoneTag); });
}

void PadicureView1::VisitMask() {
    // The picture includes the leg, so the nail layers must be in it too or the leg would cover
    // them.
    std::vector<Node*> layers = {legSprite, hairLayer, waxCreamLayer};
    for (int i = 1; i <= kNailCount; ++i) {
        layers.push_back(greenDirtLayers[i]);
        layers.push_back(polishLayers[i]);
        layers.push_back(nailTipLayers[i]);
        layers.push_back(polishDirtLayers[i]);
    }
    frame.snapshot.render(layers);
    // The picture now stands in for the hair and cream. With the real layers hidden, the bare leg
    // is what remains once waxStripEnd() clears the picture.
    hairLayer->setVisible(false);
    waxCreamLayer->setVisible(false);
}

// --- touch handlers ---

void PadicureView1::setUpTools() {
    treatment::ToolTable tools(kRubHandId);
    for (int tool = 1; tool <= kToolCount; ++tool) {
        treatment::ToolEntry& entry = tools[tool];
        entry.idle = toolPicture(tool);
        entry.hold = holdOf(tool);
        // Without this check the bandage box would change its picture when picked, although it
        // stays in the tray and a separate bandage is dragged.
        if (tool != 4) entry.held = {heldPicture(tool)};
    }
    tools[2].heldAnchor = Vec2{0.25f, 0.87f};
    tools[6].heldAnchor = Vec2{0.5f, 0.4f};
    tools[7].heldAnchor = Vec2{0.8f, 0.2f};
    // The strip is the tool that strokes the snapshot; VisitMask() is registered below to render
    // that picture.
    tools[6].paints = true;
    // The box stays home; a bandage follows the finger to the injury.
    tools[4].follower = draggedBandage;
    treatment::ToolEntry& hand = tools[kRubHandId];
    // The hand does not come from the tray, so its sprite has to be named here.
    hand.sprite = rubHand;
    hand.hold = holdOf(kRubHandId);
    hand.release = ReturnMotion::ExponentialInWithSound;
    hand.releaseLock = 0.6;

    treatment::SessionRules rules;
    rules.lastTool = kToolCount;
    rules.firstPicks = {kRubHandId};
    // Tries the three bandages on a touch; tapOffBandage() does its own test, so calls for
    // bandages that are not ready or not under the finger change nothing.
    rules.afterPick = [this] {
        for (int i = 1; i <= kInjuryCount; ++i)
            tapOffBandage(i);
    };
    rules.stepParticle = stepParticle;
    rules.stepSparklePoint = kStepSparklePoint;
    rules.picked = [this](int tool) { pickEffects(tool); };
    rules.moved = [this](int tool) { moveTool(tool); };
    rules.releasing = [this](int tool) {
        arrowSprite->setVisible(false);
        if (tool == 7 || tool == 8 || tool == 9) glowHints.hideAll();
    };
    rules.released = [this](int tool) {
        if (tool == 2) showerStream->setVisible(false);
        // Starts the waiting hop again at the hand's home after it has been let go.
        if (tool == kRubHandId) rubHand->runAction(hopOn(kRubHandHome));
    };
    rules.snapshot = [this] { VisitMask(); };
    frame.session.setUp(std::move(tools), std::move(rules));

    treatment::WashSteps::Values washing;
    washing.soapThreshold = kSoapThreshold;
    washing.rinseThreshold = kRinseThreshold;
    washing.dryThreshold = kDryThreshold;
    // The towel dries with its own box.
    washing.towelOwnBox = true;
    washing.towelStep = 5;
    treatment::WashSteps::Hooks hooks;
    hooks.bubblePulse = [this] { ShopBubbleAnimation(); };
    hooks.dropTick = [this] { ShowerDropAnimation(); };
    hooks.rinsed = [this] { showerStream->setVisible(false); };
    // The washing steps keep their progress in this view's stepIndex through this hook. The step
    // must be set before trayPage is called: with step 3 in place, ToolMoveEffect() opens the page
    // of tools 4 to 6.
    hooks.setStep = [this](int step) { stepIndex = step; };
    hooks.trayPage = [this] { ToolMoveEffect(); };
    wash.setUp(washing, dirtLayer, std::move(hooks));
}

void PadicureView1::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    frame.session.began(touches);
}

void PadicureView1::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    frame.session.moved(touches);
}

void PadicureView1::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    frame.session.ended(touches);
}

void PadicureView1::pickEffects(int tool) {
    const Vec2 touchPoint = frame.session.touchPoint();
    // The bandage box stays in the tray while a bandage follows the finger, and the rub hand's id
    // is no tray tool, so neither may be moved through tray.tool().
    if (tool != 4 && tool != kRubHandId) frame.tray.tool(tool)->setPosition(touchPoint);
    switch (tool) {
    case 2:
        showerStream->setVisible(true);
        playSound("Shower.mp3", true);
        break;
    case 4:
        // Points at the injury whose turn it is. The clamp keeps the index within 1 to 3, since
        // bandageCount is also 0 between the last placing and the first tap-off.
        arrowSprite->setPosition(injurySprites[std::clamp(bandageCount, 1, kInjuryCount)]->getPosition());
        arrowSprite->setVisible(true);
        break;
    case 5:
        arrowSprite->setPosition(hairLayer->getPosition());
        arrowSprite->setVisible(true);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        // The polish remover keeps its pick anchor until its step ends, a
        // release included.
        if (tool == 10) frame.tray.tool(10)->setAnchorPoint({0.55f, 0.4f});
        glowHints.showOver(nailLayers(tool), tool == 7 ? Vec2{0, -20} : Vec2{0, 0});
        break;
    default:
        break;
    }
}

void PadicureView1::moveTool(int tool) {
    // The washing tools are handled by the shared wash code, which returns true when the move was
    // its own; the switch sees only the rest.
    if (wash.moved(tool)) return;
    switch (tool) {
    case 4:
        bandageMove();
        break;
    case 5:
        applicatorMove();
        break;
    case 6:
        waxStripMove();
        break;
    case 7:
    case 8:
    case 10:
        nailRubMove(tool);
        break;
    case 9:
        cutterMove();
        break;
    case kRubHandId:
        rubHandMove();
        break;
    default:
        break;
    }
}

void PadicureView1::stepDone() {
    showSettingPanel(settingPanel);
    praiseStep(settingPanel);
}

// --- bandages and the wait clock ---

void PadicureView1::bandageMove() {
    // The visible arrow doubles as the sign that a target is still open. placeBandage() hides it,
    // so one pick-up places one bandage, however long the finger stays on the spot.
    if (arrowSprite->isVisible() && treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
        placeBandage();
}

void PadicureView1::placeBandage() {
    frame.tray.tool(4)->setGlobalZOrder(0);
    // Ends the hold before the bandage pops into place, so further finger moves do not drag it;
    // the lock then keeps new touches out for 0.8 seconds.
    frame.session.letGo();
    frame.lockInput(kPlacingLock);
    arrowSprite->setVisible(false);
    draggedBandage->setGlobalZOrder(0);
    draggedBandage->setPosition(kOffScreen);
    treatment::popPlace(bandageSprites[std::clamp(bandageCount, 1, kInjuryCount)], {}, [this] {
        // Takes the number just placed and moves the counter on. For the first bandage placed is 1
        // and the counter becomes 2; for the third placed is 3, which meets kInjuryCount and opens
        // the clock.
        const int placed = bandageCount++;
        if (placed >= kInjuryCount) {
            // The third bandage: the box is used up and the clock opens; the
            // panel stays hidden.
            frame.tray.tool(4)->setOpacity(kIdleOpacity);
            // From here the same counter means bandages tapped off, so it restarts at 0.
            bandageCount = 0;
            clockKind = 1;
            OpenClock();
        } else {
            stepDone();
            frame.tray.hop(4);
        }
    });
}

bool PadicureView1::tapOffBandage(int i) {
    Sprite* bandage = bandageSprites[i];
    const Vec2 touchPoint = frame.session.touchPoint();
    // Both tests must hold: the hint has released this bandage, and the finger is within its box.
    if (bandage->getTag() != kDoneTag || !bandage->getBoundingBox().containsPoint(touchPoint)) return false;
    frame.hintHand.stop();
    frame.hintHand.sprite()->setPosition(kOffScreen);
    playSound("Tap.mp3");
    frame.lockInput(kTapOffLock);
    // Clearing the tag at once keeps a second tap from counting the same bandage again while it
    // drops.
    bandage->setTag(0);
    ++bandageCount;
    if (bandageCount >= kInjuryCount) {
        treatment::dropOff(
            bandage, {},
            [this] {
                // The applicator is on the tray page already shown, so it is armed directly
                // instead of through ToolMoveEffect().
                stepIndex = 4;
                frame.tray.arm(5);
            },
            0.3);
    } else {
        treatment::dropOff(bandage, {});
        // The counter holds the bandages already gone, so after the first tap it is 1 and the hint
        // moves to bandage 2.
        showBandageHint(bandageCount + 1);
    }
    return true;
}

// --- wax ---

void PadicureView1::applicatorMove() {
    if (arrowSprite->isVisible() && treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
        applicatorSweep();
}

void PadicureView1::applicatorSweep() {
    frame.session.letGo();
    frame.lockInput(kPlacingLock);
    arrowSprite->setVisible(false);
    Sprite* applicator = frame.tray.tool(5);
    // The hold has ended, so the sequence has to bring the applicator back itself; its home is
    // copied here for that last move.
    const Vec2 home = frame.session.heldHome();
    // The applicator reaches the wax in 0.3 seconds, then moves on for 0.5 while the blob on its
    // tip grows, and waits 0.2. After 1 second the blob on the leg starts to grow and the
    // applicator turns back. Nested callbacks start the actions that belong to other sprites.
    applicator->runAction(Sequence::create(
        MoveTo::create(0.3, Vec2{507, 506}),
        Spawn::create(MoveTo::create(0.5, Vec2{601, 546}),
                      CallFunc::create([this] { applicatorBlob->runAction(ScaleTo::create(0.5, 1.0f)); })),
        DelayTime::create(0.2), CallFunc::create([this] {
            waxBlob->runAction(ScaleTo::create(0.2, 1.0f));
            // A y scale of 0 leaves nothing to draw, so the wax leaves the applicator as the blob
            // on the leg begins to grow.
            applicatorBlob->setScale(0.2f, 0);
        }),
        treatment::returnMotion(ReturnMotion::ExponentialIn, home), CallFunc::create([this, applicator] {
            stepDone();
            applicator->setAnchorPoint({0.5f, 0.5f});
            applicator->setTexture(toolPicture(5));
            applicator->setGlobalZOrder(0);
            applicator->setOpacity(kIdleOpacity);
        }),
        DelayTime::create(0.3), CallFunc::create([this] {
            // The rub hand has no tray page, so this step starts by sliding it in. It turns from
            // idle to full opacity and starts hopping only on arrival.
            stepIndex = 5;
            rubHand->runAction(
                Sequence::create(Spawn::create(MoveTo::create(0.5, kRubHandHome),
                                               CallFunc::create([] { playSound("Panel Entry.mp3"); })),
                                 CallFunc::create([this] {
                                     rubHand->setOpacity(255);
                                     rubHand->runAction(hopOn(kRubHandHome));
                                 })));
        })));
}

void PadicureView1::rubHandMove() {
    const bool onCream = waxCreamLayer->getTag() != kDoneTag &&
                         treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(waxCreamLayer));
    if (onCream) treatment::kSoapRubSound.tryPlay(colliderSprite);
    // The cream gains 2 while the blob loses 2, so the wax seems to spread from one into the
    // other. From opacity 0 it takes 126 gains to reach 252, the first value above 250. The done
    // tag tested above stops the rub from finishing twice.
    if (treatment::stepOpacity(onCream, waxCreamLayer, kCreamSpread, {{waxBlob, -kCreamSpread.step}}) ==
        treatment::OpacityStep::Finished)
        rubHandEnd();
}

void PadicureView1::rubHandEnd() {
    waxCreamLayer->setTag(kDoneTag);
    // The rub ends just short of full opacity, so the last few units are filled in here and the
    // remains of the blob are removed.
    waxCreamLayer->setOpacity(255);
    waxBlob->setOpacity(0);
    // The hand goes home and then off the screen; the strip is armed.
    const Vec2 away = rubHand->getPosition() - Vec2{1000, 0};
    treatment::StepEnd end;
    end.letGo = true;
    end.particle = nailParticle;
    end.sparkleAt = waxBlob->getPosition();
    end.advanceDelay = 0;
    end.advance = [this, away] {
        rubHand->runAction(
            Sequence::create(MoveTo::create(0.3, away), CallFunc::create([this] { frame.tray.arm(6); })));
    };
    frame.session.endStep(end);
}

void PadicureView1::waxStripMove() {
    const Rect collider = frame.colliderBox();
    // The cream's box decides only about the sound; the stroke and the marker test below run on
    // each move.
    if (treatment::boxesMeet(collider, treatment::boxOf(waxCreamLayer))) kStripRub.tryPlay(colliderSprite);
    frame.snapshot.stroke(frame.session.touchPoint(), kStripStampOffset);
    const std::vector<Sprite*>& foam = frame.cells.foamCells();
    // One entry longer than the number of markers because slot 0 is copied too, which keeps index
    // and cell number the same: 102 markers give 103 entries.
    const std::vector<Sprite*> markers(foam.begin(), foam.begin() + kMarkerCount + 1);
    treatment::markerRule(markers, collider, [this](int) { frame.session.countDone(); });
    if (frame.session.doneCount() >= kWaxMarkers) waxStripEnd();
}

void PadicureView1::waxStripEnd() {
    treatment::StepEnd end;
    end.lock = kStripEndLock;
    // With the picture cleared and the hair and cream hidden since VisitMask(), the clean leg is
    // left.
    end.endState = [this] {
        frame.snapshot.clear();
        for (int i = 1; i <= kMarkerCount; ++i)
            frame.cells.foam(i)->setTag(0);
        waxCreamLayer->setTag(kDoneTag);
    };
    end.newSnapshot = true;
    end.sparkleAt = kWaxSparklePoint;
    end.anchor = treatment::AnchorReset::BeforeReturn;
    end.advance = [this] {
        stepIndex = 6;
        ToolMoveEffect();
    };
    frame.session.endStep(end);
}

// --- toenails ---

void PadicureView1::nailRubMove(int tool) {
    const treatment::RubSound& sound = tool == 7 ? treatment::kGreenDirtRubSound : treatment::kPolishRubSound;
    // Tools 7, 8 and 10 share this rub and differ only in their layers and sound. rubNails()
    // reports a finished nail by number, and nailDone() does the counting.
    treatment::rubNails(nailLayers(tool), frame.colliderBox(), colliderSprite, glowHints, sound,
                        [this, tool](int nail) { nailDone(tool, nail); });
}

void PadicureView1::nailDone(int tool, int nail) {
    stopAllSounds();
    // Tool 8 gets no praise for single nails; nailStepEnd() asks for it once, after the fifth.
    if (tool != 8) stepDone();
    // The polish-dirt sparkle stands on the nail's green-dirt layer.
    const Vec2 point =
        tool == 8 ? greenDirtLayers[nail]->getPosition() : nailLayer(tool, nail)->getPosition();
    treatment::sparkleAt(nailParticle, point);
    // countDone() returns the new total, so the step ends on the nail that brings it to 5, in
    // whatever order the nails were rubbed.
    if (frame.session.countDone() == kNailCount) nailStepEnd(tool);
}

void PadicureView1::nailStepEnd(int tool) {
    treatment::StepEnd end;
    // Each nail has had its own sparkle in nailDone(), so the step adds no further one.
    end.sparkle = false;
    end.praise = tool == 8;
    end.anchor = treatment::AnchorReset::InReset;
    end.advance = [this, tool] {
        if (tool == 7) {
            stepIndex = 7;
            frame.tray.arm(8);
        } else if (tool == 8) {
            // The leg and the nails still to cut and clean move down.
            stepIndex = 8;
            // The leg goes from y 478 to 278 and the remaining nail layers down by the same 200 in
            // the same 0.3 seconds, so they stay joined; polish 1, for example, goes from y 732 to
            // 532. The cutter is armed after the move, since its stops fit the lowered leg.
            legSprite->runAction(Sequence::create(
                Spawn::create(
                    MoveTo::create(0.3, Vec2{320, 278}), CallFunc::create([this] {
                        for (int i = 1; i <= kNailCount; ++i)
                            for (Sprite* layer : {polishLayers[i], nailTipLayers[i]})
                                layer->runAction(MoveTo::create(0.3, layer->getPosition() - Vec2{0, 200}));
                    })),
                CallFunc::create([this] { frame.tray.arm(9); })));
        } else {
            stepIndex = 10;
            ToolMoveEffect();
        }
    };
    frame.session.endStep(end);
}

void PadicureView1::cutterMove() {
    // A result of 0 means that no tip is under the cutter, which works because nails count from 1.
    if (const int nail = treatment::firstTipUnder(nailLayers(9), frame.colliderBox())) cutNail(nail);
}

void PadicureView1::cutNail(int nail) {
    Sprite* tip = nailTipLayers[nail];
    glowHints.hide(nail);
    // Marks the tip at the start of the cut, not at its end, so it already counts as taken during
    // the flight.
    tip->setTag(kDoneTag);
    // The cut runs by itself: nothing is held from here on (the lock covers it).
    frame.session.letGo();
    frame.lockInput(kCutLock);
    treatment::ClipFlightParams clip;
    clip.frames = {"PadicureToolMove_9_1.png", "PadicureToolMove_9.png"};
    Sprite* cutter = frame.tray.tool(9);
    const Vec2 home = frame.session.heldHome();
    // Three callbacks drive the cut: the first plays the snip and nudges the tip up by 1, the
    // second drops the tip, counts the nail and sends the cutter home, and the last decides what
    // follows. The last one reads doneCount(), so the nail has to be counted before it runs.
    treatment::clipFlight(
        cutter, kCutterPoints[nail], clip,
        [tip] {
            playSound("PlukerSound.mp3");
            tip->setPosition(tip->getPosition() + Vec2{0, 1});
        },
        [this, tip, cutter, home] {
            stopAllSounds();
            treatment::sparkleAt(nailParticle, tip->getPosition());
            treatment::dropOff(tip, {"", 300, 0.3}, [this, tip, cutter, home] {
                tip->setOpacity(0);
                frame.lockInput(kStepEndLock);
                frame.session.countDone();
                cutter->runAction(Sequence::create(treatment::returnMotion(ReturnMotion::ExponentialIn, home),
                                                   CallFunc::create([this, cutter] {
                                                       cutter->setTexture(toolPicture(9));
                                                       cutter->setGlobalZOrder(0);
                                                   })));
            });
        },
        [this, cutter] {
            stepDone();
            if (frame.session.doneCount() == kNailCount) {
                cutter->setOpacity(kIdleOpacity);
                // This step does not end through endStep(), so the count is cleared by hand here;
                // otherwise the polish step would start with 5 nails already counted.
                frame.session.resetDone();
                stepIndex = 9;
                ToolMoveEffect();
            } else {
                // Nails remain, so the cutter is put exactly on its tray place at full opacity and
                // hops again for the next pick.
                cutter->setPosition(frame.tray.home(9));
                cutter->setOpacity(255);
                frame.tray.hop(9);
            }
        });
}
