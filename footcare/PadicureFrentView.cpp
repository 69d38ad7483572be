/*
 * Runs a leg treatment as a chain of steps kept in stepIndex, worked with six tools from a sliding
 * tray. init() builds sprites, cells and tray, then setUpTools() registers the lambdas through
 * which the session and the wash object call back into this class. Touches go to the session,
 * whose moved rule returns to moveTool(). When an erasing or lotion step is finished, its advance
 * callback sets the next step and either arms a tool or turns the tray page. Step 6 ends in
 * handOver(), which fades to PadicureView1.
 */
#include "footcare/PadicureFrentView.h"

#include <utility>

#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "footcare/PadicureView1.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "treatment/Names.h"
#include "treatment/OpacityRules.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"
#include "treatment/TouchRules.h"

using namespace eng;
using treatment::kDoneTag;
using treatment::numbered;
using treatment::playSound;
using treatment::ReturnMotion;

namespace {

// Tray sprites 1..10: picture, tool home, z.
const std::vector<treatment::TrayToolEntry>& trayEntries() {
    // Built once on the first call, so the returned reference stays valid. Position in the list is
    // the sprite number less one, so entries cannot be reordered freely. The z values put the ice
    // cream (1) between sprites 7 to 9 (0) and sprite 10 (2).
    static const std::vector<treatment::TrayToolEntry> entries = {
        {"ManicureToolPenal_1.png", {93, 149}, 0, std::nullopt},   // 1 soap
        {"ManicureToolPenal_2.png", {294, 178}, 0, std::nullopt},  // 2 shower
        {"ManicureToolPenal_3.png", {524, 145}, 0, std::nullopt},  // 3 towel
        {"PadicureBPenalTool_4.png", {142, 175}, 1, std::nullopt}, // 4 ice cream
        {"PadicureBPenalTool_5.png", {442, 158}, 0, std::nullopt}, // 5 trimmer
        {"PadicureBPenalTool_6.png", {311, 145}, 0, std::nullopt}, // 6 lotion
        {"PadicureBPenalTool_7.png", {133, 162}, 0, std::nullopt}, // 7..10 around the ice cream
        {"PadicureBPenalTool_8.png", {130, 166}, 0, std::nullopt},
        {"PadicureBPenalTool_9.png", {131, 175}, 0, std::nullopt},
        {"PadicureBPenalTool_10.png", {133, 162}, 2, std::nullopt},
    };
    return entries;
}

constexpr Vec2 kStepSparklePoint{430, 575};
// Both stamp offsets repeat the offsets holdOf() gives the same tools, (0, 0) for tool 4 and (20,
// 160) for tool 5. Change them together, or the rubbed-out spot drifts away from the tool.
constexpr Vec2 kIceStampOffset{0, 0};
constexpr Vec2 kCrackStampOffset{20, 160};
constexpr double kEraseEndLock = 0.6;
constexpr double kHandOverFade = 0.5;
// schedule() and unschedule() in handOver() must use this same key, or the polling timer would not
// be stopped.
constexpr const char* kHandOverKey = "PadicureHandOver";

} // namespace

// --- construction and set-up ---

Scene* PadicureFrentView::createScene() {
    return createActivityScene<PadicureFrentView>();
}

// Static because the initialiser of the frame member calls it while the object is still being
// constructed, long before init() runs.
treatment::TreatmentParams PadicureFrentView::frameParams() {
    treatment::TreatmentParams p;
    p.listenerKind = treatment::ListenerKind::AllAtOnce;
    p.backgroundPicture = "PadicureViewBG.png";
    p.startLock = 1.5;
    p.firstTrayCall = 0.5;
    p.cells.count = kCellCount;
    p.cells.foamPicture = "ManicureShopFurm.png";
    p.cells.foamScale = 1;
    // 38 blocks of five cells cover all 190, so this number has to follow kCellCount.
    p.bubble.blocks = 38;
    p.bubble.swellScale = 1.1f;
    p.bubble.restScale = 1;
    p.hintHand.present = false;
    p.snapshot.present = true;
    // The dot starts at this scale for the ice cream; the picked rule in setUpTools() sets it to 1
    // when the trimmer is taken.
    p.snapshot.dotScale = 0.8f;
    p.snapshot.resetSceneScaleOnStroke = true;
    return p;
}

// setUpTools() asks for these values once per tool. The case numbers are tray sprite numbers, and
// a number outside 1 to 6 gets a default HoldParams.
treatment::HoldParams PadicureFrentView::holdOf(int tool) {
    switch (tool) {
    case 1:
        return treatment::holdWithin(945.f, 1.5f, {0, 0});
    case 2:
        return treatment::holdWithin(865.f, 3.f, {-150, 120});
    case 3:
        return treatment::holdWithin(875.f, 3.f, {0, 0});
    case 4:
        return treatment::holdWithin(1000.f, 1.5f, {0, 0});
    case 5:
        return treatment::holdWithin(850.f, 1.5f, {20, 160});
    case 6:
        return treatment::holdWithin(905.f, 1.f, {0, 0});
    default:
        return {};
    }
}

// Entry i becomes cell i + 1, and the length must equal kCellCount. The same cells serve twice:
// for the soap, rinse and dry steps, and later as the hidden markers that measure how much ice or
// cracked skin has been rubbed away.
const std::vector<Vec2>& PadicureFrentView::cellPoints() {
    // 1..8 down the left edge from the knee, 9..27 on down to the ankle,
    // 28..43 up the right edge to its widest, 44..55 on up to the knee; then
    // rows back and forth over the shin, and 189 and 190 in its middle.
    static const std::vector<Vec2> points = {
        {344, 1002}, {321, 989}, {303, 962}, {300, 931}, {296, 900}, {293, 870}, {289, 839}, {286, 808},
        {290, 780},  {294, 751}, {298, 723}, {303, 695}, {307, 666}, {312, 638}, {317, 610}, {322, 581},
        {328, 553},  {335, 525}, {341, 497}, {348, 468}, {355, 440}, {362, 412}, {370, 383}, {377, 355},
        {385, 327},  {393, 298}, {401, 270}, {411, 299}, {421, 327}, {431, 356}, {441, 384}, {451, 413},
        {461, 442},  {471, 470}, {482, 499}, {492, 528}, {502, 556}, {512, 585}, {522, 614}, {532, 642},
        {542, 671},  {552, 699}, {562, 728}, {557, 746}, {552, 763}, {548, 781}, {543, 799}, {538, 816},
        {534, 834},  {529, 852}, {524, 869}, {519, 887}, {514, 905}, {510, 922}, {505, 940}, {321, 925},
        {345, 925},  {368, 925}, {416, 925}, {440, 925}, {463, 925}, {493, 901}, {468, 901}, {443, 901},
        {418, 901},  {393, 901}, {343, 901}, {318, 901}, {316, 877}, {362, 877}, {385, 877}, {408, 877},
        {431, 877},  {454, 877}, {500, 877}, {506, 853}, {482, 853}, {434, 853}, {410, 853}, {386, 853},
        {361, 853},  {337, 853}, {310, 829}, {333, 829}, {355, 829}, {400, 829}, {423, 829}, {445, 829},
        {468, 829},  {490, 829}, {519, 805}, {496, 805}, {472, 805}, {426, 805}, {402, 805}, {379, 805},
        {355, 805},  {332, 805}, {314, 781}, {337, 781}, {361, 781}, {408, 781}, {432, 781}, {455, 781},
        {479, 781},  {502, 781}, {532, 757}, {509, 757}, {485, 757}, {437, 757}, {414, 757}, {390, 757},
        {366, 757},  {343, 757}, {324, 733}, {348, 733}, {372, 733}, {419, 733}, {443, 733}, {467, 733},
        {491, 733},  {515, 733}, {533, 709}, {511, 709}, {488, 709}, {443, 709}, {420, 709}, {397, 709},
        {375, 709},  {352, 709}, {334, 685}, {358, 685}, {382, 685}, {430, 685}, {453, 685}, {477, 685},
        {501, 685},  {525, 685}, {494, 661}, {472, 661}, {450, 661}, {406, 661}, {384, 661}, {362, 661},
        {339, 661},  {345, 637}, {391, 637}, {415, 637}, {438, 637}, {485, 637}, {508, 637}, {500, 613},
        {475, 613},  {450, 613}, {400, 613}, {375, 613}, {350, 613}, {378, 589}, {400, 589}, {423, 589},
        {446, 589},  {468, 589}, {483, 565}, {458, 565}, {434, 565}, {384, 565}, {360, 565}, {365, 541},
        {392, 541},  {420, 541}, {474, 541}, {466, 517}, {442, 517}, {394, 517}, {370, 517}, {375, 493},
        {403, 493},  {430, 493}, {449, 469}, {426, 469}, {403, 469}, {386, 445}, {413, 445}, {441, 445},
        {432, 421},  {391, 421}, {424, 397}, {408, 373}, {455, 818}, {398, 786},
    };
    return points;
}

// The order matters: the frame has to be built before its panel and content layer are fetched, and
// the sprites must exist before setUpTools() passes some of them on. A failing base init stops
// everything before any node is made.
bool PadicureFrentView::init() {
    if (!Layer::init()) return false;

    frame.build(this, currentScreenFit());
    settingPanel = frame.panel();
    contentLayer = frame.content();
    frame.bindTouches(treatment::AllAtOnceHandlers{
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); },
    });

    // Sprites go into the content layer in call order, which puts the clean leg over the plain
    // one, and the cracks, the ice and the soap dirt over both.
    auto addSprite = [this](const std::string& picture, Vec2 position) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        contentLayer->addChild(sprite);
        return sprite;
    };
    addSprite("PadicureToolPenal.png", {320, 160});
    legSprite = addSprite("PadicureBLag.png", {330, 635});
    cleanLegSprite = addSprite("PadicureBLag_1.png", {330, 635});
    // Starts fully transparent; lotionMove() raises the opacity until this leg covers the other.
    cleanLegSprite->setOpacity(0);
    crackLayer = addSprite("PadicureLagCreack.png", {426, 639});
    iceLayer = addSprite("PadicureIceDurt.png", {428, 634});
    soapDirtLayer = addSprite("PadicureBSoapDurt.png", {428, 634});
    frame.buildSnapshotOverlay();
    frame.buildDot();
    frame.buildCells(cellPoints());
    frame.buildTray(trayEntries());
    colliderSprite = frame.buildCollider();
    stepParticle =
        treatment::addStoppedParticle("ToolCompleteParticle.plist", {320, 550}, contentLayer, 30, 1);

    // Must come after the dirt sprite and the particle are created, since it copies both pointers;
    // called earlier it would hand on null.
    setUpTools();
    stepIndex = 0;
    // The first tray call finds stepIndex at 0 and so brings in the page with soap, shower and
    // towel.
    frame.startFirstTrayCall([this] { ToolMoveEffect(); });
    return true;
}

// Fills the table with values common to all tools first and then overrides single tools, so the
// special cases must stay below the loop. The table and the rules are moved into the session at
// the end and are not to be used afterwards.
void PadicureFrentView::setUpTools() {
    treatment::ToolTable tools(kToolCount);
    for (int tool = 1; tool <= kToolCount; ++tool) {
        treatment::ToolEntry& entry = tools[tool];
        entry.idle = idlePicture(tool);
        entry.hold = holdOf(tool);
        // Tools 1 to 3 use the manicure pictures and the rest their own: tool 3 gives
        // ManicureToolMove_3.png, tool 4 gives PadicureBMoveTool_4.png.
        entry.held = {tool <= 3 ? numbered("ManicureToolMove_%d.png", tool)
                                : numbered("PadicureBMoveTool_%d.png", tool)};
    }
    tools[2].held = {"SpaShowerMove_2.png", "SpaShowerMove_3.png"};
    tools[2].heldAnchor = Vec2{0.9f, 0.84f};
    // Tools 4 and 5 are the ones moveTool() sends to eraseMove(), where they stroke the snapshot.
    tools[4].paints = true;
    tools[5].paints = true;

    treatment::SessionRules rules;
    rules.stepParticle = stepParticle;
    rules.stepSparklePoint = kStepSparklePoint;
    rules.picked = [this](int tool) {
        if (tool == 2) playSound("Shower.mp3", true);
        if (tool == 5) {
            frame.snapshot.dot()->setScale(1);
            playSound("TrimmerSound.mp3", true);
        }
    };
    rules.moved = [this](int tool) { moveTool(tool); };
    rules.snapshot = [this] { VisitMask(); };
    frame.session.setUp(std::move(tools), std::move(rules));

    treatment::WashSteps::Values washing;
    // One limit serves all three wash steps: 176 of 190 cells, so up to 14 hard-to-reach cells may
    // be missed.
    washing.soapThreshold = washing.rinseThreshold = washing.dryThreshold = kWashThreshold;
    washing.towelStep = 5;
    treatment::WashSteps::Hooks hooks;
    hooks.bubblePulse = [this] { ShopBubbleAnimation(); };
    hooks.dropTick = [this] { ShowerDropAnimation(); };
    // Steps 1 to 3 reach stepIndex through this hook alone; the later ones are set in eraseEnd()
    // and lotionEnd(). The step has to be set before trayPage runs, because ToolMoveEffect()
    // chooses the page by it.
    hooks.setStep = [this](int step) { stepIndex = step; };
    hooks.trayPage = [this] { ToolMoveEffect(); };
    wash.setUp(washing, soapDirtLayer, std::move(hooks));
}

// --- tray pages and timed effects ---

void PadicureFrentView::ToolMoveEffect() {
    treatment::ToolTray& tray = frame.tray;
    const std::vector<int> decoration{7, 8, 9, 10};
    // A page is turned at steps 0, 3, 5 and 6, and the first tool of the new page is armed in the
    // callback, once the change is over. Step 4 has no case because the trimmer already came in
    // with the ice cream, so eraseEnd() arms it directly. Decoration sprites 7 to 10 lie above the
    // tool limit and must be listed to move along.
    switch (stepIndex) {
    case 0:
        tray.pageChangeUpTo(3, {}, [this] { frame.tray.arm(1); });
        break;
    case 3:
        tray.pageChangeUpTo(5, decoration, [this] { frame.tray.arm(4); });
        break;
    case 5:
        tray.pageChangeUpTo(6, decoration, [this] { frame.tray.arm(6); });
        break;
    case 6:
        // The limit of 10 already takes in the decoration, so the extra list is empty here.
        tray.pageChangeUpTo(kTraySpriteCount, {}, [this] { handOver(); });
        break;
    default:
        break;
    }
}

void PadicureFrentView::handOver() {
    // Captures nothing, so the timer below can keep its own copy after handOver() has returned.
    auto fade = [] {
        Director::getInstance()->replaceScene(
            TransitionFade::create(kHandOverFade, PadicureView1::createScene()));
    };
    // A quit popup opened in the last moments would vanish with this scene
    // and leave its flag set for every later scene: wait for its answer. Its
    // "yes" freezes this layer's timers, so the level map wins then.
    if (!IsQuitBool) {
        fade();
        return;
    }
    // Published through isHandOverWaiting() for as long as the timer is polling the popup flag.
    handOverWaiting = true;
    schedule(
        [this, fade](float) {
            if (IsQuitBool) return;
            // Stopping the timer before the fade makes sure the scene change is requested once.
            unschedule(kHandOverKey);
            handOverWaiting = false;
            fade();
        },
        kHandOverKey);
}

void PadicureFrentView::ShopBubbleAnimation() {
    // Passes itself as the callback, so the cells can ask for the following pulse without knowing
    // this class.
    frame.cells.bubblePulse(frame.params().bubble, [this] { ShopBubbleAnimation(); });
}

void PadicureFrentView::ShowerDropAnimation() {
    frame.cells.dropRunTick(frame.params().dropRun);
}

// Both layers are handed to the snapshot, but just the one being erased is hidden. In the ice step
// the real cracks stay visible underneath and show through where the ice is rubbed off; at step 4
// the cracks are hidden too, leaving the leg. The copy is made before the sprite is hidden, so the
// picture passes from one to the other.
void PadicureFrentView::VisitMask() {
    frame.snapshot.render({crackLayer, iceLayer});
    if (stepIndex == 4)
        crackLayer->setVisible(false);
    else
        iceLayer->setVisible(false);
}

// --- touch handlers ---

void PadicureFrentView::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    // The session answers through the picked, moved and snapshot rules registered in setUpTools().
    frame.session.began(touches);
}

void PadicureFrentView::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    frame.session.moved(touches);
}

void PadicureFrentView::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    frame.session.ended(touches);
}

void PadicureFrentView::moveTool(int tool) {
    // The wash object is asked first; true means it has dealt with the move, and the tools below
    // are then skipped.
    if (wash.moved(tool)) return;
    switch (tool) {
    case 4:
    case 5:
        eraseMove(tool);
        break;
    case 6:
        lotionMove();
        break;
    default:
        break;
    }
}

// Must yield the same names as entries 1 to 6 of trayEntries(), so that a tool put back looks as
// it did on the tray.
std::string PadicureFrentView::idlePicture(int tool) {
    return tool <= 3 ? numbered("ManicureToolPenal_%d.png", tool)
                     : numbered("PadicureBPenalTool_%d.png", tool);
}

// --- steps ---

void PadicureFrentView::eraseMove(int tool) {
    const Rect collider = frame.colliderBox();
    if (tool == 4 && iceLayer->getTag() != kDoneTag &&
        treatment::boxesMeet(collider, treatment::boxOf(iceLayer)))
        treatment::kSkinCreamRubSound.tryPlay(colliderSprite);
    // The stroke is made on every erasing move, whether or not the collider meets the leg.
    // Progress is measured separately below, by the cells the collider touches.
    frame.snapshot.stroke(frame.session.touchPoint(), tool == 4 ? kIceStampOffset : kCrackStampOffset);
    // The dry drop cells are the hidden markers of both erasing steps.
    treatment::markerRule(frame.cells.dropCells(), collider, [this](int) { frame.session.countDone(); });
    // The comparison is strict: the ice step needs at least 181 of the 190 markers, the crack step
    // at least 91.
    if (frame.session.doneCount() > (tool == 4 ? kIceMarkers : kCrackMarkers)) eraseEnd(tool);
}

// Shared end of both erasing steps. Clearing the snapshot removes the leftover specks, and
// clearing the drop tags lets the trimmer count the same cells again after the ice cream.
void PadicureFrentView::eraseEnd(int tool) {
    treatment::StepEnd end;
    end.lock = kEraseEndLock;
    end.endState = [this] {
        frame.snapshot.clear();
        frame.cells.clearDropTags();
    };
    end.anchor = treatment::AnchorReset::InReset;
    end.newSnapshot = true;
    // Ice cream leads to step 4 on the same tray page, trimmer to step 5 on a new one. stepIndex
    // is written before ToolMoveEffect(), which switches on it.
    end.advance = [this, tool] {
        if (tool == 4) {
            stepIndex = 4;
            frame.tray.arm(5);
        } else {
            stepIndex = 5;
            ToolMoveEffect();
        }
    };
    frame.session.endStep(end);
}

// Moves over the leg fade the clean leg in by 2. Starting from 0 it stands at 252 after 126 such
// moves, and the next one finds it above 250 and ends the step.
void PadicureFrentView::lotionMove() {
    const bool onLeg = cleanLegSprite->getTag() != kDoneTag &&
                       treatment::boxesMeet(frame.colliderBox(), treatment::boxOf(cleanLegSprite));
    if (onLeg) treatment::kStarRubSound.tryPlay(colliderSprite);
    if (treatment::stepOpacity(onLeg, cleanLegSprite, {2, kLotionOpacity}) ==
        treatment::OpacityStep::Finished)
        lotionEnd();
}

// Snaps the two legs to their final opacities, closing the gap between the limit of 250 and 255.
// The done tag makes onLeg false in lotionMove(), so further moves neither sound nor fade. Step 6
// then sends the tray away.
void PadicureFrentView::lotionEnd() {
    treatment::StepEnd end;
    end.endState = [this] {
        legSprite->setOpacity(0);
        cleanLegSprite->setOpacity(255);
        cleanLegSprite->setTag(kDoneTag);
    };
    end.anchor = treatment::AnchorReset::InReset;
    end.advance = [this] {
        stepIndex = 6;
        ToolMoveEffect();
    };
    frame.session.endStep(end);
}
