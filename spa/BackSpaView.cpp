/*
 * Runs a back treatment as one chain of phases, 0 to 11: soap, shower, towel, first mask, water,
 * towel, second mask, wipe, four items, massager, lotion with the hand rub, and the level end.
 * init() builds the sprites, then setUpTools() gives the touch session its tool table and hooks.
 * Touches go to the session, which calls back into picked() and moveTool(). The step methods there
 * change opacities, tags and counts until a step is complete. Its ending then sets phase and
 * either arms the next tool or calls ToolMoveEffect() for a new tray page. The session's done
 * count is shared by the steps.
 */
#include "spa/BackSpaView.h"

#include <optional>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/event/Event.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "treatment/BottlePour.h"
#include "treatment/HeldTool.h"
#include "treatment/Names.h"
#include "treatment/OpacityRules.h"
#include "treatment/Props.h"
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

// Far outside the visible area. The held towel and the held item start here, and moveItem() puts
// the item back here once it has been laid.
constexpr Vec2 kParked{100000, 100000};
constexpr Vec2 kStepSparklePoint{320, 475};
constexpr Vec2 kHandHome{85, 408};
constexpr Vec2 kMassagerArrow{325, 550};
// Serves three times in placeMassager(): as the end of the move, as the sparkle point and as the
// massager's new home while it is worked on the back.
constexpr Vec2 kMassagerRest{320, 510};
constexpr Vec2 kBottleArrow{325, 554};
constexpr Vec2 kBottleSqueeze{437, 652};
constexpr Vec2 kItemTapHint{334, 717};
// The item targets on the back, in the order they are laid.
constexpr Vec2 kItemPoints[BackSpaView::kItemCount] = {{312, 728}, {312, 608}, {320, 476}, {338, 355}};

// Tags of the last steps.
constexpr int kLyingTag = 5;   // an item on its target
// Splits the massager step in two: without this tag the tool is carried to the arrow, with it the
// tool is rubbed over the back.
constexpr int kPlacedTag = 20; // the massager on its arrow

// The default that stepEnd() fills in. The erase steps and the massager put their own shorter
// locks in its place.
constexpr double kStepEndLock = 1.0;
constexpr double kEraseEndLock = 0.6;
constexpr double kItemLock = 0.6;
constexpr double kMassagerEndLock = 0.5;
// Covers the pour, which placeBottle() starts and which runs on by itself, so it is much longer
// than the other locks.
constexpr double kBottleLock = 3.0;

using treatment::kCreamRubSound;
using treatment::kSoapRubSound;
using treatment::kTowelRubSound;
using treatment::numbered;
const treatment::RubSound kWipeRub{"towel rub.mp3", 254, 0.79, 0.1};
const treatment::RubSound kMassagerRub{"screwdriver.mp3", 254, 0.4, 0};

// Several slots share a picture. Slot 6 looks like the towel of slot 3, and slots 8, 9, 11 and 12
// borrow manicure pictures, while the others use their own number: slot 13 gives
// BackSpaToolPenal_13.png.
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
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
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
        // Slots count from 1 and the array from 0: slot 20, the lotion bottle, is slots[19]. The
        // order of the rows above is therefore the slot numbering itself.
        for (int k = 1; k <= BackSpaView::kSlotCount; ++k) {
            const Slot& s = slots[k - 1];
            out.push_back({trayPicture(k), s.home, s.z, std::nullopt});
        }
        return out;
    }();
    return entries;
}

// Where each erase step puts its stamps relative to the finger.
Vec2 stampOffset(int tool) {
    // The offsets for tools 4 and 13 are the same pairs that setUpTools() passes to their holds.
    // Change both places together, or the stamps no longer fall where the tool is held. The wiping
    // towel, tool 14, stamps right at the finger.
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
    // Has to agree with init(), which binds a set of all-at-once handlers.
    p.listenerKind = treatment::ListenerKind::AllAtOnce;
    p.backgroundPicture = "BackSpaViewBG.png";
    p.startLock = 1.5;
    p.firstTrayCall = 0.5;
    // Goes with the list from cellPoints(), which holds 250 points. Change the count and the list
    // together.
    p.cells.count = kCellCount;
    p.cells.foamPicture = "BackSpaShopFurm.png";
    p.cells.foamScale = 1;
    p.cells.dropPicture = "WaterDropHair.png";
    p.cells.dropScale = 0.5f;
    p.bubble.blocks = 50;
    p.clock.present = true;
    p.collider = {"ManicureShopFurm.png", {320, 45}, 1, false, 0, 2};
    // init() takes the front of the built arrows as arrowSprite, so there must be at least one.
    // The massager and the bottle share it, and picked() moves it to the place each needs.
    p.arrows.count = 1;
    p.arrows.position = {325, 872};
    p.arrows.scale = 0.7f;
    p.arrows.z = 10;
    p.snapshot.present = true;
    p.snapshot.dotScale = 0.6f;
    return p;
}

// The position in the list is the identity of a cell, so inserting a point renumbers all the cells
// after it. The list is built once and returned by reference.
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
    // Nothing of the level has been built at this point, so a failure here leaves nothing to undo.
    if (!Layer::init()) return false;

    // Comes first because the panel, the content layer and the background are read from the frame,
    // and the helper below adds its sprites to that content layer.
    frame.build(this, currentScreenFit());
    settingPanel = frame.panel();
    contentLayer = frame.content();
    // The lambdas only pass the touches on to the three methods of this class, and they capture
    // this, so the listener must not outlive the layer.
    touchListener = frame.bindTouches(treatment::AllAtOnceHandlers{
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); },
    });

    // Adds to the content layer at the default z, so the order of the calls below is the order of
    // the children: body, dirt, mask, snapshot overlay, blanket, targets, cells, water, lotion and
    // tray.
    auto addSprite = [this](const std::string& picture, Vec2 position) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        contentLayer->addChild(sprite);
        return sprite;
    };
    // Besides being the picture, this node later carries the delayed actions that open the two
    // clocks.
    backgroundSprite = frame.background();
    bodySprite = addSprite("BackSpaViewBody.png", {294, 701});
    massageDirtSprite = addSprite("BackSpaBhoomDurt.png", {330, 490});
    hairDirtSprite = addSprite("BackSpaHairDurt.png", {308, 516});
    maskDirtSprite = addSprite("BackSpaMaskDurt.png", {290, 506});
    soapDirtSprite = addSprite("BackSpaSoapDurt.png", {308, 495});
    maskSprite = addSprite("BackSpaMask_1.png", {295, 522});
    // Stays hidden until VisitMask() has rendered the back without it for the first mask step.
    maskSprite->setVisible(false);
    // Added after the body, dirt and mask so that the overlay covers them. Rubbing a hole into it
    // then shows what lies beneath.
    frame.buildSnapshotOverlay();
    frame.buildDot();
    blanketSprite = addSprite("BackSpaViewBlanket.png", {320, 98});
    // Targets are indexed from 1 like the tray slots, their points from 0. They wait half
    // transparent and hidden; picked() shows the next one and moveItem() makes it opaque when it
    // is laid.
    for (int k = 1; k <= kItemCount; ++k) {
        Sprite* target = addSprite(numbered("BackSpaToolMove_15_%d.png", k), kItemPoints[k - 1]);
        target->setOpacity(150);
        target->setVisible(false);
        itemTargetSprites[k] = target;
    }
    heldItemSprite = addSprite(numbered("BackSpaToolMove_15_%d.png", 1), kParked);

    frame.buildCells(cellPoints());

    // Both water sprites start fully transparent and are faded in by waterRiseMove() and out again
    // by waterDryMove(). Visibility is not used, since their boxes are needed for the touch test
    // from the start.
    waterOverlaySprite = addSprite("BackSpaWaterImg_1.png", {305, 507});
    waterOverlaySprite->setOpacity(0);
    waterBaseSprite = addSprite("BackSpaWaterImg.png", {305, 507});
    waterBaseSprite->setOpacity(0);
    lotionWhiteSprite = addSprite("BodyLotionWhite.png", {330, 505});
    lotionWhiteSprite->setOpacity(0);
    creamSprite = addSprite("BodyLotionCream.png", {290, 500});
    creamSprite->setOpacity(0);
    trayPanelSprite = addSprite("ManicureToolPenal.png", {320, 25});
    // Must run before the frame.tray.tool() calls below, which hang the shower stream, the water
    // particles and the lotion drop on their tools.
    frame.buildTray(trayEntries());

    showerStreamSprite = Sprite::create("BackSpaSowerAnimation_1.png");
    showerStreamSprite->setPosition(-59, 1430);
    // A child of the shower, so the stream follows the tool while it is dragged and its position
    // is in the tool's own space.
    frame.tray.tool(2)->addChild(showerStreamSprite);
    showerStreamSprite->setVisible(false);
    waterParticle =
        treatment::addStoppedParticle("BackSpaWaterPartical.plist", {12, 150}, frame.tray.tool(5), -1);
    // The visible half of tool 14, which has no held picture of its own. setUpTools() registers
    // this sprite as the tool's follower, so it has to exist by then.
    heldTowelSprite = addSprite(movePicture(14), kParked);
    heldTowelSprite->setGlobalZOrder(1);
    colliderSprite = frame.buildCollider();
    lotionDropSprite = Sprite::create("BodyLotionDrop.png");
    lotionDropSprite->setPosition(14, 200);
    frame.tray.tool(20)->addChild(lotionDropSprite);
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
    // Waits 1000 to the left of its resting place, at (-915, 408), until the bottle step brings it
    // in.
    lotionHandSprite->setPosition(kHandHome - Vec2{1000, 0});
    contentLayer->addChild(lotionHandSprite, 100);
    // Idle until the bottle has poured: on a wide frame the waiting hand is
    // partly on screen and must not be picked before its step.
    lotionHandSprite->setOpacity(kIdleOpacity);

    // Comes after all the sprites and particles because it copies their pointers into the tool
    // table and the rules. A sprite created later would be registered as whatever its pointer held
    // before.
    setUpTools();
    phase = 0;
    // Phase 0 must be set before this call, because ToolMoveEffect() chooses the first tray page
    // from it.
    frame.startFirstTrayCall([this] { ToolMoveEffect(); });
    return true;
}

// Fills the table of what each tool looks like and how it is held, then the rules that tie the
// touch session to this level. Slots 7 to 12 and 17 to 19 get no entry here, as no step uses them.
void BackSpaView::setUpTools() {
    treatment::ToolTable tools(kHandId);
    // Returns the entry so that a caller can add the less common fields, such as an anchor, a
    // follower or the painting flag. The pointers are used only before the table is moved into the
    // session.
    auto tool = [&tools](int k, std::vector<std::string> held, std::string idle, treatment::HoldParams hold) {
        treatment::ToolEntry& entry = tools[k];
        entry.held = std::move(held);
        entry.idle = std::move(idle);
        entry.hold = hold;
        return &entry;
    };
    tool(1, {movePicture(1)}, trayPicture(1), treatment::holdWithin(945.f, 1.5f, {}));
    tool(2, {movePicture(2)}, trayPicture(2), treatment::holdWithin(865.f, 3.f, {-150, 120}))->heldAnchor =
        Vec2{0.25f, 0.84f};
    tool(3, {movePicture(3)}, trayPicture(3), treatment::holdWithin(875.f, 3.f, {}));
    treatment::ToolEntry* brush =
        tool(4, {movePicture(4)}, trayPicture(4), treatment::holdWithin(std::nullopt, 0.6f, {0, 100}));
    brush->heldAnchor = Vec2{0.5f, 0.2f};
    brush->paints = true;
    tool(5, {movePicture(5)}, trayPicture(5), treatment::holdWithin(865.f, 3.f, {-150, -120}));
    // The second towel reuses the held picture of tool 3, just as trayPicture() gives both the
    // same idle picture.
    tool(6, {movePicture(3)}, trayPicture(6), treatment::holdWithin(875.f, 3.f, {}));
    tool(13, {movePicture(13)}, trayPicture(13), treatment::holdWithin(std::nullopt, 0.6f, {-120, -20}))
        ->paints = true;
    treatment::ToolEntry* towel =
        tool(14, {}, trayPicture(14), treatment::holdWithin(std::nullopt, 0.6f, {}));
    towel->paints = true;
    towel->follower = heldTowelSprite;
    tool(15, {}, trayPicture(15), treatment::holdWithin(std::nullopt, 0.6f, {}))->follower = heldItemSprite;
    tool(16, {movePicture(16)}, trayPicture(16), treatment::holdWithin(std::nullopt, 0.6f, {}));
    // The bottle's hold leaves the collider at the scale of the massager's.
    tool(20, {}, trayPicture(20), treatment::holdWithin(935.f, 0.6f, {}));
    // The hand is not a tray slot, so its sprite is named explicitly, and it keeps one picture
    // throughout.
    treatment::ToolEntry* hand = tool(kHandId, {}, "", treatment::holdWithin(935.f, 1.0f, {}));
    hand->sprite = lotionHandSprite;
    hand->release = ReturnMotion::ExponentialInWithSound;

    treatment::SessionRules rules;
    rules.firstTool = 1;
    // The bottle and the hand lie outside the range 1 to 16, which is why they are listed on their
    // own in firstPicks.
    rules.lastTool = 16;
    rules.firstPicks = {20, kHandId};
    rules.afterPick = [this] { tapOffItems(); };
    rules.stepParticle = toolCompleteParticle;
    rules.stepSparklePoint = kStepSparklePoint;
    rules.picked = [this](int k) { picked(k); };
    rules.moved = [this](int k) { moveTool(k); };
    rules.releasing = [this](int k) {
        if (k == 15) {
            // The target on show is the one after those already laid: with two items down, target
            // 3 is hidden again when the item is dropped short of it.
            Sprite* target = itemTargetSprites[session.doneCount() + 1];
            target->stopAllActions();
            target->setVisible(false);
        } else {
            arrowSprite->setVisible(false);
        }
    };
    rules.released = [this](int k) {
        // Undoes what picked() started, so the stream and the spray run only while their tool is
        // held.
        if (k == 2) {
            showerStreamSprite->stopAllActions();
            showerStreamSprite->setVisible(false);
        }
        if (k == 5) waterParticle->stopSystem();
    };
    rules.snapshot = [this] { VisitMask(); };
    // The table lives in the session from here on. placeMassager() later edits the massager's
    // entry there through session.tools().
    session.setUp(std::move(tools), std::move(rules));
}

// --- tray phases, clocks and timed effects ---

void BackSpaView::ToolMoveEffect() {
    // Covers only the phases that need a new tray page. In phases 1, 2, 4, 5, 7 and 9 the next
    // tool is already on the page, so the step before arms it directly and does not come here.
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
        // Last page change: the bottle leaves and the level is finished from the callback, so
        // phase 11 arms no tool.
        tray.pageChange({20}, {}, [this] { frame.level().finishLevel(); });
        break;
    default:
        break;
    }
}

// Makes one tool ready for picking. It is called from the page change callbacks, so the tool is
// armed after its page has been asked for, or straight from a step that stays on the same page.
void BackSpaView::armTool(int tool) {
    if (tool == 20) {
        // The bottle hops towards its tool home.
        frame.tray.tool(20)->setOpacity(kActiveOpacity);
        frame.tray.hopTo(20, frame.tray.home(20));
        return;
    }
    frame.tray.arm(tool);
}

void BackSpaView::ShopBubbleAnimation() {
    // Passes itself as the callback, so that one pulse can lead to the next without a timer of its
    // own.
    frame.cells.bubblePulse(frame.params().bubble, [this] { ShopBubbleAnimation(); });
}

void BackSpaView::ShowerDropAnimation() {
    frame.cells.dropRunTick(frame.params().dropRun);
}

// clockKind must be set before this call: 1 after the items are laid, 2 after the cream is rubbed
// in. It decides both the fade below and what clockClosed() does.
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
        frame.level().showPanel();
        frame.level().praiseStep();
        // The items get the done tag only in the hint's callback. tapOffItems() looks for that
        // tag, so a tap before then leaves them lying.
        frame.hintHand.tapHint(kItemTapHint, [this] {
            for (int k = 1; k <= kItemCount; ++k)
                itemTargetSprites[k]->setTag(kDoneTag);
        });
        break;
    case 2:
        frame.level().showPanel();
        frame.level().praiseStep();
        treatment::sparkleAt(spotSparkleParticle, creamSprite->getPosition());
        // Leaves half a second for the sparkle before phase 11 clears the tray and ends the level.
        creamSprite->runAction(Sequence::create(DelayTime::create(0.5), CallFunc::create([this] {
                                                    phase = 11;
                                                    ToolMoveEffect();
                                                })));
        break;
    default:
        break;
    }
}

// Prepares the overlay for an erase step, choosing by phase. For the two masks the overlay shows
// the back without the mask and the real mask waits beneath, so rubbing uncovers it. For the wipe
// it is the reverse: the overlay shows the mask and rubbing uncovers the back.
void BackSpaView::VisitMask() {
    std::vector<Node*> layers = {bodySprite, massageDirtSprite, hairDirtSprite, maskDirtSprite,
                                 soapDirtSprite};
    // Last in the list, so the mask is drawn over the body and the dirt.
    if (phase == 7) layers.push_back(maskSprite);
    // Must come before the sprites are changed below. In phase 7 hiding the mask first would leave
    // it out of the overlay, and it would vanish at once instead of being wiped away.
    frame.snapshot.render(layers);
    if (phase == 3) maskSprite->setTexture("BackSpaMask_1.png");
    if (phase == 6) maskSprite->setTexture("BackSpaMask_4.png");
    if (phase == 7) {
        // The overlay now holds the mask and the hair dirt; the real ones go.
        maskSprite->setVisible(false);
        hairDirtSprite->setVisible(false);
        return;
    }
    // Needed for the second mask: waterRiseMove() has faded this same sprite to 0, so showing it
    // alone would leave it invisible.
    maskSprite->setOpacity(255);
    maskSprite->setVisible(true);
}

void BackSpaView::setToucheOff(float delay) {
    // The listener is not turned on again here but through setTouche(), which gets the elapsed
    // time when the delay has run.
    treatment::touchesOffFor(this, touchListener, delay, [this](float elapsed) { setTouche(elapsed); });
}

void BackSpaView::setTouche(float value) {
    treatment::setTouchesOn(touchListener, value);
}

// --- touch handlers ---

void BackSpaView::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    // All three handlers leave the work to the session, which finds the tool and calls the hooks
    // set in setUpTools().
    session.began(touches);
}

void BackSpaView::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    session.moved(touches);
}

void BackSpaView::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    session.ended(touches);
}

// Starts what belongs to a tool being in the hand: stream, spray, target or arrow. The releasing
// and released hooks in setUpTools() are the other half, so an effect added here needs its stop
// there.
void BackSpaView::picked(int tool) {
    switch (tool) {
    case 2:
        showerStreamSprite->setVisible(true);
        showerStreamSprite->runAction(RepeatForever::create(
            Animate::create({"BackSpaSowerAnimation_1.png", "BackSpaSowerAnimation_2.png"}, 0.2)));
        playSound("Shower.mp3", true);
        break;
    case 5:
        playSound("Shower.mp3", true);
        waterParticle->resetSystem();
        break;
    case 15: {
        // With none laid the count is 0 and target 1 is shown, with three laid target 4.
        // moveItem() and the releasing hook work out the same index.
        Sprite* target = itemTargetSprites[session.doneCount() + 1];
        target->setVisible(true);
        treatment::startPropPulse(target, std::nullopt, {0.9f, 1.0f, 0.2});
        break;
    }
    case 16:
        // Shown to carry it; once it lies on the back it is worked there.
        arrowSprite->setPosition(kMassagerArrow);
        arrowSprite->setVisible(frame.tray.tool(16)->getTag() != kPlacedTag);
        break;
    case 20:
        arrowSprite->setPosition(kBottleArrow);
        arrowSprite->setVisible(true);
        break;
    default:
        break;
    }
}

// Runs as the session's afterPick hook. It does nothing until clockClosed() has put the done tag
// on the items.
void BackSpaView::tapOffItems() {
    const Vec2 point = session.touchPoint();
    for (int k = 1; k <= kItemCount; ++k) {
        Sprite* item = itemTargetSprites[k];
        // The loop does not stop at a hit, so one tap takes off all the tagged items whose boxes
        // contain the point.
        if (item->getTag() != kDoneTag || !item->getBoundingBox().containsPoint(point)) continue;
        playSound("Panel Exit.mp3");
        frame.hintHand.stop();
        // Clearing the tag at once keeps a second tap from counting an item that is already
        // sliding away.
        item->setTag(0);
        frame.lockInput(kItemLock);
        const Vec2 spot = item->getPosition();
        spotSparkleParticle->setPosition(spot);
        // The spot is captured beforehand because the item has moved 800 to the left when the
        // sparkle is due.
        treatment::slideAway(item, {-800, 0}, 0.5, [this, spot] {
            treatment::sparkleAt(spotSparkleParticle, spot);
            // Counts at the end of the slide, not at the tap, so the massager is armed only after
            // the fourth item has left.
            if (session.countDone() < kItemCount) return;
            // moveItem() has used the same counter for laying the items, and later steps expect it
            // at zero.
            session.resetDone();
            phase = 9;
            frame.tray.tool(16)->setTag(kDoneTag);
            armTool(16);
        });
    }
}

void BackSpaView::moveTool(int tool) {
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
        // The three painting tools share one method, and the tool number selects their sound,
        // stamp offset and anchor handling.
        eraseMove(tool);
        break;
    case 5:
        waterRiseMove();
        break;
    case 6:
        waterDryMove();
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

// Collects what the step endings have in common. By convention endState puts sprites, tags and
// effects into their exact final state, and advance sets the new phase and arms the next tool.
// Callers may then override single fields before handing it to session.endStep().
treatment::StepEnd BackSpaView::stepEnd(std::function<void()> endState, std::function<void()> advance) const {
    treatment::StepEnd end;
    end.lock = kStepEndLock;
    end.endState = std::move(endState);
    end.advance = std::move(advance);
    return end;
}

// --- steps 0 to 7: wash, masks and wipe ---

void BackSpaView::soapMove() {
    treatment::soapRule(
        frame.cells.foamCells(), frame.colliderBox(), 15, 200,
        [this](int) {
            // Called by the rule for the cells it changes. Each call adds one to the session's
            // count, and the step ends when the count reaches kRubThreshold.
            if (session.countDone() < kRubThreshold) return;
            treatment::StepEnd end =
                stepEnd([this] { frame.cells.endLather([this] { ShopBubbleAnimation(); }); },
                        [this] {
                            // The shower is on the same tray page as the soap, so it is armed
                            // directly without a page change.
                            phase = 1;
                            armTool(2);
                        });
            end.motion = ReturnMotion::PanelExit;
            session.endStep(end);
        },
        [this](int) { kSoapRubSound.tryPlay(colliderSprite); });
}

void BackSpaView::showerMove() {
    // Works on the foam that the soap step left in the cells, and it is given the dirt sprite and
    // the drop cells along with it.
    treatment::showerWash(
        soapDirtSprite, frame.cells.foamCells(), frame.cells.dropCells(), frame.colliderBox(), [this](int) {
            if (session.countDone() < kRubThreshold) return;
            treatment::StepEnd end = stepEnd(
                [this] {
                    frame.cells.endRinse(this, frame.params(), [this] { ShowerDropAnimation(); });
                    // Stopped before its return starts, so that the return runs whole.
                    frame.tray.tool(2)->stopAllActions();
                },
                [this] {
                    phase = 2;
                    armTool(3);
                });
            // The shower is held by an anchor of its own, (0.25, 0.84), which has to be undone
            // before it stands in the tray again.
            end.anchor = treatment::AnchorReset::InReset;
            end.reset = [this] {
                showerStreamSprite->stopAllActions();
                showerStreamSprite->setVisible(false);
            };
            session.endStep(end);
        });
}

void BackSpaView::towelMove() {
    const Rect collider = frame.colliderBox();
    // The soap dirt sprite serves here only for its box, as the area of the back where the towel
    // makes a sound.
    if (treatment::boxesMeet(collider, treatment::boxOf(soapDirtSprite)))
        kTowelRubSound.tryPlay(colliderSprite);
    treatment::towelRule(frame.cells.dropCells(), collider, 5, [this](int) {
        if (session.countDone() < kRubThreshold) return;
        session.endStep(stepEnd([this] { frame.cells.endDry(this); },
                                [this] {
                                    phase = 3;
                                    // Tools 4 to 6 are on the next tray page, so this step goes
                                    // through ToolMoveEffect() instead of arming a tool itself.
                                    ToolMoveEffect();
                                }));
    });
}

void BackSpaView::eraseMove(int tool) {
    const Rect collider = frame.colliderBox();
    const treatment::RubSound& rub = tool == 14 ? kWipeRub : kCreamRubSound;
    if (treatment::boxesMeet(collider, treatment::boxOf(maskSprite))) rub.tryPlay(colliderSprite);
    // Stamps on every move, even off the mask; progress is measured separately by the marker cells
    // below.
    frame.snapshot.stroke(session.touchPoint(), stampOffset(tool));
    // The drop cells serve as invisible progress markers for the rubbed area. The callback only
    // counts, and the total is checked once after the whole pass.
    treatment::markerRule(frame.cells.dropCells(), collider, [this](int) { session.countDone(); });
    // The test lets kPaintMarkers itself pass, so the step ends with one marker more than that
    // number.
    if (session.doneCount() <= kPaintMarkers) return;
    treatment::StepEnd end = stepEnd(
        [this] {
            frame.snapshot.clear();
            // The next erase step uses the same cells as markers. Tags left over from this one
            // would keep them from being counted again.
            frame.cells.clearDropTags();
        },
        [this] {
            // Holds the phase just ended while the member moves on. Ending 3 gives phase 4 and the
            // spray, ending 6 gives phase 7 and the wiping towel, and ending 7 gives phase 8 with
            // a new tray page.
            const int ended = phase++;
            if (ended == 7)
                ToolMoveEffect();
            else
                armTool(ended == 3 ? 5 : 14);
        });
    end.lock = kEraseEndLock;
    end.newSnapshot = true;
    // Only the first brush has an anchor of its own among the painting tools, so only it needs the
    // reset.
    if (tool == 4) end.anchor = treatment::AnchorReset::BeforeReturn;
    session.endStep(end);
}

void BackSpaView::waterRiseMove() {
    // The done tag stops the rise once the water is complete, so moves made after the end cannot
    // finish the step twice.
    const bool wetting = waterOverlaySprite->getTag() != kDoneTag &&
                         treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(waterOverlaySprite));
    // The water comes up by 1 while the mask and its dirt go down by 1, so the mask seems to
    // dissolve at the pace of the spray.
    if (treatment::stepOpacity(wetting, waterOverlaySprite, {1, 249},
                               {{waterBaseSprite, 1}, {maskSprite, -1}, {maskDirtSprite, -1}}) !=
        treatment::OpacityStep::Finished)
        return;
    treatment::StepEnd end = stepEnd(
        [this] {
            waterParticle->stopSystem();
            // The stepping ends at its limit of 249, short of full, so the exact end values are
            // set here.
            waterOverlaySprite->setOpacity(255);
            waterBaseSprite->setOpacity(255);
            maskSprite->setOpacity(0);
            maskDirtSprite->setOpacity(0);
            // Also the signal for the next towel: waterDryMove() dries only while this tag is set.
            waterOverlaySprite->setTag(kDoneTag);
            // Stopped before its return starts, so that the return runs whole.
            frame.tray.tool(5)->stopAllActions();
        },
        [this] {
            phase = 5;
            armTool(6);
        });
    end.anchor = treatment::AnchorReset::InReset;
    session.endStep(end);
}

void BackSpaView::waterDryMove() {
    const Rect collider = frame.colliderBox();
    if (treatment::boxesMeet(collider, treatment::boxOf(soapDirtSprite)))
        kTowelRubSound.tryPlay(colliderSprite);
    // Reads the tag the other way round from waterRiseMove(): drying needs the water to be fully
    // up first.
    const bool drying = waterOverlaySprite->getTag() == kDoneTag &&
                        treatment::boxesMeet(collider, treatment::boxOf(waterOverlaySprite));
    if (treatment::stepOpacity(drying, waterOverlaySprite, {-1, 11}, {{waterBaseSprite, -1}}) !=
        treatment::OpacityStep::Finished)
        return;
    treatment::StepEnd end = stepEnd(
        [this] {
            // The fade stops at its limit of 11, which would leave a faint film, so both sprites
            // are set to 0 and the tag is cleared.
            waterOverlaySprite->setOpacity(0);
            waterBaseSprite->setOpacity(0);
            waterOverlaySprite->setTag(0);
        },
        [this] {
            phase = 6;
            ToolMoveEffect();
        });
    end.stopSounds = false;
    session.endStep(end);
}

// --- step 8: the four items ---

void BackSpaView::moveItem() {
    Sprite* target = itemTargetSprites[session.doneCount() + 1];
    // The lying tag keeps an item from being laid twice on the same target.
    if (target->getTag() == kLyingTag || !treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(target)))
        return;
    heldItemSprite->setPosition(kParked);
    target->setTag(kLyingTag);
    target->setOpacity(255);
    frame.lockInput(kItemLock);
    // The hold is dropped before the count goes up, so that lifting the finger afterwards does not
    // run the releasing hook, which would hide the target after the new count.
    session.letGo();
    // The first three items make the tray tool hop for another go. The fourth brings the count to
    // kItemCount and falls through to the clock.
    if (session.countDone() < kItemCount) {
        playSound("StampSound.mp3");
        frame.tray.hop(15);
        return;
    }
    // tapOffItems() counts the same four items again as they are taken off, so it has to start
    // from zero.
    session.resetDone();
    frame.tray.tool(15)->setOpacity(kIdleOpacity);
    backgroundSprite->runAction(Sequence::create(DelayTime::create(0.3), CallFunc::create([this] {
                                                     // Set before OpenClock(), so that the clock's
                                                     // closing enables the tapping of the items and does
                                                     // not end the level.
                                                     clockKind = 1;
                                                     OpenClock();
                                                 })));
}

// --- step 9: the massager ---

void BackSpaView::moveMassager() {
    Sprite* massager = frame.tray.tool(16);
    if (massager->getTag() != kPlacedTag) {
        // The visible arrow is the condition for placing. placeMassager() hides it first, so
        // further moves during the animation do not start it again.
        if (arrowSprite->isVisible() &&
            treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
            placeMassager();
        return;
    }
    kMassagerRub.tryPlay(colliderSprite);
    // From here on the massager is worked in place and wears the dirt down. Until the fade reports
    // its end, each move stops here.
    if (treatment::fadeRule(massageDirtSprite, treatment::boxOf(massageDirtSprite), frame.colliderBox(), 2,
                            6) != treatment::FadeResult::Finished)
        return;
    treatment::StepEnd end = stepEnd(
        [this, massager] {
            massageDirtSprite->setOpacity(0);
            massageDirtSprite->setTag(kDoneTag);
            // Clears actions still running on the massager, so that they do not disturb its way
            // home.
            massager->stopAllActions();
        },
        [this] {
            phase = 10;
            ToolMoveEffect();
        });
    end.lock = kMassagerEndLock;
    end.stopSounds = false;
    // Back to its tray home, not where it lay; and let go at once: the lock
    // ends with the return, and a lift in between must not run a release
    // over the chain.
    end.home = frame.tray.home(16);
    end.letGo = true;
    // placeMassager() has made the working picture its idle one, so the tray picture is put back
    // by hand.
    end.reset = [massager] { massager->setTexture(trayPicture(16)); };
    session.endStep(end);
}

void BackSpaView::placeMassager() {
    Sprite* massager = frame.tray.tool(16);
    arrowSprite->setVisible(false);
    frame.lockInput(kItemLock);
    // Move, shrink and grow take 0.3 seconds each, so the switch to working mode comes after 0.9
    // seconds.
    massager->runAction(
        Sequence::create(MoveTo::create(0.3, kMassagerRest), ScaleTo::create(0.3, 0.9f),
                         ScaleTo::create(0.3, 1.0f), CallFunc::create([this, massager] {
                             session.letGo();
                             treatment::sparkleAt(spotSparkleParticle, kMassagerRest);
                             // Changes the meaning of the tool: picked() no longer shows the arrow
                             // and moveMassager() goes on to the rubbing branch.
                             massager->setTag(kPlacedTag);
                             // From now on it is worked where it lies, within its band.
                             treatment::ToolEntry& entry = session.tools()[16];
                             entry.held = {movePicture(16), "BackSpaToolMove_16_1.png"};
                             entry.idle = movePicture(16);
                             entry.home = kMassagerRest;
                             entry.band = treatment::YBand{285, 785};
                             frame.hintHand.pathHint({340, 497}, {{{355, 695}, 1.0}, {{355, 275}, 2.0}});
                         })));
}

// --- step 10: the lotion bottle and the hand ---

void BackSpaView::moveBottle() {
    if (arrowSprite->isVisible() && treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(arrowSprite)))
        placeBottle();
}

void BackSpaView::placeBottle() {
    frame.lockInput(kBottleLock);
    // moveBottle() asks for a visible arrow, so hiding it here makes sure one placing starts one
    // pour.
    arrowSprite->setVisible(false);
    treatment::BottlePour lotion;
    lotion.bottle = frame.tray.tool(20);
    lotion.squeezeAt = kBottleSqueeze;
    lotion.squeezedPicture = "BackSpaToolMove_20_1.png";
    lotion.heldPicture = movePicture(20);
    // One squeeze lets all three drops go.
    lotion.squeezeEveryDrop = false;
    lotion.idlePicture = trayPicture(20);
    lotion.drop = lotionDropSprite;
    lotion.fall = 175;
    lotion.poured = lotionWhiteSprite;
    lotion.hand = lotionHandSprite;
    lotion.handRest = kHandHome;
    // The first of the two praises of phase 10. The second comes from clockClosed() after the hand
    // has rubbed the cream in.
    lotion.landed = [this] {
        treatment::sparkleAt(spotSparkleParticle, lotionWhiteSprite->getPosition());
        frame.level().showPanel();
        frame.level().praiseStep();
    };
    treatment::pourBottle(session, lotion);
}

void BackSpaView::moveHand() {
    // Rubbing counts only until the cream has the done tag, so the hand cannot work the step again
    // after it has ended.
    const bool rubbing = creamSprite->getTag() != kDoneTag &&
                         treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(creamSprite));
    if (rubbing) kSoapRubSound.tryPlay(colliderSprite);
    // The cream gains 2 while the white lotion loses 2. From 0 to the limit of 250 that takes
    // about 125 rubbing moves.
    if (treatment::stepOpacity(rubbing, creamSprite, {2, 250}, {{lotionWhiteSprite, -2}}) !=
        treatment::OpacityStep::Finished)
        return;
    // Back to where it was picked up, then off to the right of where it let
    // go; the panel's calls come when the second clock ends.
    const Vec2 leftAt = lotionHandSprite->getPosition();
    treatment::StepEnd end = stepEnd(
        [this] {
            creamSprite->setTag(kDoneTag);
            creamSprite->setOpacity(255);
            lotionWhiteSprite->setOpacity(0);
            // Done with: idle again, so no later touch can take it.
            lotionHandSprite->setOpacity(kIdleOpacity);
        },
        [this, leftAt] {
            lotionHandSprite->runAction(
                Sequence::create(MoveTo::create(0.3, leftAt + Vec2{1000, 0}), CallFunc::create([this] {
                                     backgroundSprite->runAction(
                                         Sequence::create(DelayTime::create(0.3), CallFunc::create([this] {
                                                              clockKind = 2;
                                                              OpenClock();
                                                          })));
                                 })));
        });
    // Sparkles on the cream with the spot particle instead of the step's usual point and particle.
    end.sparkleAt = creamSprite->getPosition();
    end.particle = spotSparkleParticle;
    // Praise is held back here because clockClosed() gives it for clock kind 2; otherwise it would
    // come twice.
    end.praise = false;
    end.letGo = true;
    end.advanceDelay = 0;
    session.endStep(end);
}
