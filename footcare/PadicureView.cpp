/*
 * Sets up a leg and its five toes for a nine-step treatment whose step logic lives in the shared
 * LimbCare object. This code supplies the values, the tool table, the sprites and the hooks, and
 * init() hands them over in that object's order: props, set-up, session. Touches are forwarded to
 * the frame's session. LimbCare reports back through the hooks, which set stepIndex, run the timed
 * effects and call ToolMoveEffect() to change the tray page. The page change at step 9 finishes
 * the level.
 */
#include "footcare/PadicureView.h"

#include <string>

#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "navigation/SettingPanel.h"
#include "treatment/Names.h"

using namespace eng;

namespace {

using treatment::numbered;

// Used for the tray sprite and again for the tool's idle picture in toolTable(), so the two cannot
// differ.
std::string trayPicture(int k) {
    return numbered("ManicureToolPenal_%d.png", k);
}

// Tray sprites 1..11 (10 tools, then the prop): tool home, z.
const std::vector<treatment::TrayToolEntry>& trayEntries() {
    // The lambda runs once, on the first call, and the finished list is kept for the rest of the
    // program.
    static const std::vector<treatment::TrayToolEntry> entries = [] {
        // Homes are stored from slot 0 while sprites count from 1, hence homes[k - 1] below:
        // sprite 1 lies at (93, 149) and sprite 11 at (116, 183).
        const Vec2 homes[PadicureView::kTraySpriteCount] = {{93, 149},  {294, 178}, {524, 145}, {182, 178},
                                                            {439, 160}, {182, 178}, {78, 229},  {288, 139},
                                                            {516, 148}, {311, 145}, {116, 183}};
        std::vector<treatment::TrayToolEntry> list;
        // The wax cream alone gets z 1; the other sprites, the prop included, stay at 0.
        for (int k = 1; k <= PadicureView::kTraySpriteCount; ++k)
            list.push_back(
                {trayPicture(k), homes[k - 1], k == PadicureView::kWaxCream ? 1 : 0, std::nullopt});
        return list;
    }();
    return entries;
}

// Toe layers at the set-up, per toe 1..5 (slot 0 unused); toe 1 is the
// rightmost.
constexpr Vec2 kGreenDirtPoints[6] = {{}, {504, 558}, {430, 477}, {361, 424}, {283, 389}, {168, 435}};
constexpr Vec2 kPolishPoints[6] = {{}, {505, 527}, {432, 436}, {363, 382}, {285, 341}, {172, 346}};
constexpr Vec2 kNailTipPoints[6] = {{}, {503, 528}, {432, 438}, {363, 382}, {286, 337}, {172, 338}};
// These are the points the tools aim at, not layer centres. For toe 1 the point (521, 439) lies 88
// below the centre of its polish layer at (505, 527). careValues() and toePoint() both read this
// table.
constexpr Vec2 kToePoints[6] = {{}, {521, 439}, {450, 344}, {378, 289}, {300, 244}, {187, 255}};

// Shared by the plain and the clean leg, so that one fades in exactly over the other.
constexpr Vec2 kLegAt{320, 780};

// This scene's values for the shared limb care; which step follows each tool.
treatment::LimbCare::Values careValues() {
    treatment::LimbCare::Values v;
    // The three wash steps have limits of their own here, counted in done cells.
    v.wash.soapThreshold = PadicureView::kSoapThreshold;
    v.wash.rinseThreshold = PadicureView::kRinseThreshold;
    v.wash.dryThreshold = PadicureView::kDryThreshold;
    // The towel dries what lies under its own picture.
    v.wash.towelOwnBox = true;
    v.wash.towelStep = 5;
    v.cleanseSparkle = {315, 840};
    v.waxSparkle = {320, 855};
    // The strip comes to rest almost on the centre of the wax cream layer, which init() puts at
    // (335, 870).
    v.stripRest = {333, 875};
    v.peelHint = {332, 845};
    v.peelFrames = "PadicureToolMove_5_%d.png";
    v.clipFrames = {"PadicureToolMove_8_1.png", "PadicureToolMove_8.png"};
    // Runs from 0 so that the unused slot is copied as well and toe numbers index both arrays
    // alike.
    for (size_t i = 0; i <= PadicureView::kToeCount; ++i)
        v.nailPoints[i] = kToePoints[i];
    // Each clip nudges the nail tip down; the tip is found by the collider alone.
    v.tipNudge = -1;
    using Next = treatment::LimbCare::Next;
    // Each entry gives the step that follows a tool and the tool to arm next on the same page.
    // Soap leads to step 1 and arms the shower. A 0 means no tool is armed from here: it stands at
    // steps 3, 5, 8 and 9, the very steps for which ToolMoveEffect() has a page. A change here
    // needs the matching case there.
    v.next[PadicureView::kSoap] = Next{1, PadicureView::kShower};
    v.next[PadicureView::kShower] = Next{2, PadicureView::kTowel};
    v.next[PadicureView::kTowel] = Next{3, 0};
    v.next[PadicureView::kWaxCream] = Next{4, PadicureView::kWaxStrip};
    v.next[PadicureView::kWaxStrip] = Next{5, 0};
    v.next[PadicureView::kGreenDirtTool] = Next{6, PadicureView::kClipper};
    v.next[PadicureView::kClipper] = Next{7, PadicureView::kPolishRemover};
    v.next[PadicureView::kPolishRemover] = Next{8, 0};
    v.next[PadicureView::kFinalRub] = Next{9, 0};
    return v;
}

// Gives all tools the numbered pictures and the values of holdOf() first, then overrides single
// ones, so the special cases must stay below the loop.
treatment::ToolTable toolTable() {
    treatment::ToolTable tools(PadicureView::kToolCount);
    for (int t = 1; t <= PadicureView::kToolCount; ++t) {
        tools[t].held = {numbered("ManicureToolMove_%d.png", t)};
        tools[t].idle = trayPicture(t);
        tools[t].hold = PadicureView::holdOf(t);
    }
    // The shower has two held pictures instead of one.
    tools[PadicureView::kShower].held = {"SpaShowerMove_2.png", "SpaShowerMove_3.png"};
    tools[PadicureView::kShower].heldAnchor = Vec2{0.9f, 0.84f};
    tools[PadicureView::kWaxCream].heldAnchor = Vec2{0.6f, 0.4f};
    tools[PadicureView::kGreenDirtTool].heldAnchor = Vec2{0.8f, 0.2f};
    // Replaces the numbered default. The same picture is the second of clipFrames in careValues(),
    // so the two should be changed together.
    tools[PadicureView::kClipper].held = {"PadicureToolMove_8.png"};
    tools[PadicureView::kPolishRemover].heldAnchor = Vec2{0.55f, 0.4f};
    return tools;
}

} // namespace

// --- construction and set-up ---

Scene* PadicureView::createScene() {
    return createActivityScene<PadicureView>();
}

treatment::TreatmentParams PadicureView::frameParams() {
    treatment::TreatmentParams p;
    p.listenerKind = treatment::ListenerKind::AllAtOnce;
    p.backgroundPicture = "ManicureBg.png";
    p.startLock = 1.5;
    p.firstTrayCall = 0.5;
    // Must agree with the number of points in cellPoints(), and the bubble blocks below are worked
    // out from it.
    p.cells.count = kCellCount;
    p.cells.foamPicture = "ManicureShopFurm.png";
    p.cells.foamScale = 1;
    p.cells.dropPicture = "WaterDropHair.png";
    p.cells.dropScale = 0.5f;
    // 63 blocks of five: cells 316..320 never swell.
    p.bubble.blocks = 63;
    p.clock.present = true;
    // The frame's own clock: its closing tick counts too, so the hand ends at 181.
    p.clock.countClosingTick = true;
    p.clock.locksInput = true;
    p.collider = {"ManicureShopFurm.png", {320, 45}, 1, false, 0, 0};
    // A single arrow, placed by the wax patch and the resting strip; the hint hand lies to its
    // right at nearly the same height.
    p.arrows.count = 1;
    p.arrows.position = {325, 872};
    p.arrows.scale = 0.7f;
    p.arrows.z = 10;
    p.hintHand.position = {488, 869};
    return p;
}

// Entry i becomes cell i + 1, and the order is also the order in which the bubble blocks take
// their five cells. init() shifts the whole table by -20 in y, so cell 1, listed at (116, 369),
// ends up at (116, 349). Adjust the points with that shift in mind.
const std::vector<Vec2>& PadicureView::cellPoints() {
    // Strands up and down the leg from its left edge to its right; 317..320
    // are single fills.
    static const std::vector<Vec2> points = {
        {116, 369},  {110, 400},  {104, 428},  {100, 458},  {101, 489},  {103, 520},  {108, 551},
        {103, 582},  {108, 613},  {103, 644},  {108, 675},  {103, 706},  {108, 737},  {103, 768},
        {108, 799},  {103, 830},  {108, 861},  {103, 892},  {108, 923},  {103, 954},  {108, 985},
        {103, 1016}, {108, 1047}, {103, 1078}, {108, 1109}, {146, 1135}, {152, 1108}, {146, 1082},
        {152, 1055}, {146, 1029}, {152, 1002}, {146, 975},  {152, 949},  {146, 922},  {152, 895},
        {146, 869},  {152, 842},  {146, 816},  {152, 789},  {146, 762},  {152, 736},  {146, 709},
        {152, 682},  {146, 656},  {152, 629},  {146, 603},  {152, 576},  {146, 549},  {152, 523},
        {146, 496},  {152, 469},  {146, 443},  {152, 416},  {146, 390},  {152, 363},  {190, 363},
        {196, 391},  {190, 418},  {196, 446},  {190, 473},  {196, 501},  {190, 528},  {196, 556},
        {190, 584},  {196, 611},  {190, 639},  {196, 666},  {190, 694},  {196, 721},  {190, 749},
        {196, 777},  {190, 804},  {196, 832},  {190, 859},  {196, 887},  {190, 914},  {196, 942},
        {190, 970},  {196, 997},  {190, 1025}, {196, 1052}, {190, 1080}, {196, 1107}, {190, 1135},
        {234, 1135}, {240, 1107}, {234, 1080}, {240, 1052}, {234, 1025}, {240, 997},  {234, 970},
        {240, 942},  {234, 914},  {240, 887},  {234, 859},  {240, 832},  {234, 804},  {240, 777},
        {234, 749},  {240, 721},  {234, 694},  {240, 666},  {234, 639},  {240, 611},  {234, 584},
        {240, 556},  {234, 528},  {240, 501},  {234, 473},  {240, 446},  {234, 418},  {240, 391},
        {234, 363},  {278, 363},  {284, 391},  {278, 418},  {284, 446},  {278, 473},  {284, 501},
        {278, 528},  {284, 556},  {278, 584},  {284, 611},  {278, 639},  {284, 666},  {278, 694},
        {284, 721},  {278, 749},  {284, 777},  {278, 804},  {284, 832},  {278, 859},  {284, 887},
        {278, 914},  {284, 942},  {278, 970},  {284, 997},  {278, 1025}, {284, 1052}, {278, 1080},
        {284, 1107}, {278, 1135}, {322, 1135}, {328, 1107}, {322, 1080}, {328, 1052}, {322, 1025},
        {328, 997},  {322, 970},  {328, 942},  {322, 914},  {328, 887},  {322, 859},  {328, 832},
        {322, 804},  {328, 777},  {322, 749},  {328, 721},  {322, 694},  {328, 666},  {322, 639},
        {328, 611},  {322, 584},  {328, 556},  {322, 528},  {328, 501},  {322, 473},  {328, 446},
        {322, 418},  {328, 391},  {322, 363},  {366, 363},  {372, 391},  {366, 418},  {372, 446},
        {366, 473},  {372, 501},  {366, 528},  {372, 556},  {366, 584},  {372, 611},  {366, 639},
        {372, 666},  {366, 694},  {372, 721},  {366, 749},  {372, 777},  {366, 804},  {372, 832},
        {366, 859},  {372, 887},  {366, 914},  {372, 942},  {366, 970},  {372, 997},  {366, 1025},
        {372, 1052}, {366, 1080}, {372, 1107}, {366, 1135}, {410, 1135}, {416, 1107}, {410, 1080},
        {416, 1052}, {410, 1025}, {416, 997},  {410, 970},  {416, 942},  {410, 914},  {416, 887},
        {410, 859},  {416, 832},  {410, 804},  {416, 777},  {410, 749},  {416, 721},  {410, 694},
        {416, 666},  {410, 639},  {416, 611},  {410, 584},  {416, 556},  {410, 528},  {416, 501},
        {410, 473},  {416, 446},  {410, 418},  {416, 391},  {410, 363},  {454, 363},  {460, 391},
        {454, 418},  {460, 446},  {454, 473},  {460, 501},  {454, 528},  {460, 556},  {454, 584},
        {460, 611},  {454, 639},  {460, 666},  {454, 694},  {460, 721},  {454, 749},  {460, 777},
        {454, 804},  {460, 832},  {454, 859},  {460, 887},  {454, 914},  {460, 942},  {454, 970},
        {460, 997},  {454, 1025}, {460, 1052}, {454, 1080}, {460, 1107}, {454, 1135}, {498, 1135},
        {504, 1107}, {498, 1080}, {504, 1052}, {498, 1025}, {504, 997},  {498, 970},  {504, 942},
        {498, 914},  {504, 887},  {498, 859},  {504, 832},  {498, 804},  {504, 777},  {498, 749},
        {504, 721},  {498, 694},  {504, 666},  {498, 639},  {504, 611},  {498, 584},  {504, 556},
        {498, 528},  {504, 501},  {498, 473},  {504, 446},  {498, 418},  {504, 391},  {498, 363},
        {542, 363},  {560, 391},  {542, 418},  {560, 446},  {542, 473},  {560, 501},  {542, 528},
        {560, 556},  {542, 584},  {560, 611},  {542, 639},  {560, 666},  {542, 694},  {560, 721},
        {542, 749},  {560, 777},  {542, 804},  {560, 832},  {542, 859},  {560, 887},  {542, 914},
        {560, 942},  {542, 970},  {560, 997},  {542, 1025}, {560, 1052}, {542, 1080}, {560, 1107},
        {542, 1135}, {222, 965},  {136, 1030}, {218, 1007}, {221, 925},
    };
    return points;
}

// toolTable() calls this for all ten tools, but nine have a case. The remaining one falls to the
// default and gets a plain HoldParams, which does no harm to the table because its slot is still
// filled.
treatment::HoldParams PadicureView::holdOf(int tool) {
    switch (tool) {
    case kSoap:
        return treatment::holdWithin(945.f, 2.f, {0, 0});
    case kShower:
        return treatment::holdWithin(865.f, 3.f, {-170, 120});
    case kTowel:
        return treatment::holdWithin(875.f, 3.f, {0, 0});
    case kWaxCream:
        return treatment::holdWithin(875.f, 1.f, {-30, 60});
    case kWaxStrip:
        return treatment::holdWithin(875.f, 1.f, {0, 0});
    case kGreenDirtTool:
        return treatment::holdWithin(860.f, 1.f, {-40, 130});
    case kClipper:
        return treatment::holdWithin(980.f, 1.f, {-20, 60});
    case kPolishRemover:
        return treatment::holdWithin(905.f, 1.f, {-30, 70});
    case kFinalRub:
        return treatment::holdWithin(905.f, 1.f, {0, 0});
    default:
        return {};
    }
}

// Toe numbers outside 1 to kToeCount give a default point instead of reading past the table.
Vec2 PadicureView::toePoint(int toe) {
    return toe >= 1 && toe <= kToeCount ? kToePoints[toe] : Vec2{};
}

// Answered from the layer arrays that init() registers with care, so it is of use after init() has
// run.
Sprite* PadicureView::nailLayer(int tool, int toe) const {
    return care.nailLayer(tool, toe);
}

// Order carries the set-up: the frame comes first because it provides the content layer, then the
// sprites, cells and tray, and then care, which takes pointers to many of them. A failing base
// init returns before anything is built.
bool PadicureView::init() {
    if (!Layer::init()) return false;

    frame.build(this, currentScreenFit());
    settingPanel = frame.panel();
    contentLayer = frame.content();

    // Opacity defaults to opaque; layers that a later step brings in pass 0. Call order is
    // stacking order, so dirt, hair and wax go on after the legs.
    auto addSprite = [this](const std::string& picture, Vec2 position, int opacity = 255) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        sprite->setOpacity(opacity);
        contentLayer->addChild(sprite);
        return sprite;
    };
    legSprite = addSprite("Padicure_FLag.png", kLegAt);
    cleanLegSprite = addSprite("Padicure_FLag_1.png", kLegAt, 0);
    hairLayer = addSprite("Padicure_FLagShopHair.png", {326, 855});
    dirtLayer = addSprite("Padicure_FLagShopDurt.png", {320, 690});
    // Present from the start but transparent, since no wax has been spread yet.
    waxCreamLayer = addSprite("PadicureWaxCream.png", {335, 870}, 0);

    // Toes count from 1 and slot 0 of the three arrays is left alone, matching the point tables.
    // For each toe the dirt is added first, then the polish, then the nail tip.
    for (size_t i = 1; i <= kToeCount; ++i) {
        greenDirtLayers[i] = addSprite(numbered("PadicureNailGreenDurt_%d.png", int(i)), kGreenDirtPoints[i]);
        polishLayers[i] = addSprite(numbered("PadicureNailPloish_%d.png", int(i)), kPolishPoints[i]);
        nailTipLayers[i] = addSprite(numbered("PadicureNailCut_%d.png", int(i)), kNailTipPoints[i]);
        // An untouched toe layer carries tag 0; a finished one the done tag.
        for (Sprite* layer : {greenDirtLayers[i], polishLayers[i], nailTipLayers[i]})
            layer->setTag(0);
    }

    // The cells lie 20 below their table points; cell 0 stays at the origin.
    frame.buildCells(cellPoints(), {0, -20});
    // The tray board is added after the leg, toes and cells but before the tools, which therefore
    // lie on top of it.
    addSprite("ManicureToolPenal.png", {320, 45});
    frame.buildTray(trayEntries());
    // This tool still needs a sprite so that tray numbers, picture numbers and homes stay in line.
    // It is hidden rather than left out.
    frame.tray.tool(kUnusedTool)->setVisible(false);
    // The prop is sprite 11, beyond the ten tools, so it has no entry in toolTable().
    trayProp = frame.tray.tool(kProp);
    trayProp->setOpacity(255);

    // Starts with frame 1 of the peelFrames series named in careValues(). The strip and arrow are
    // kept here as plain pointers to what care has built.
    const treatment::LimbCare::Props props = care.buildProps("PadicureToolMove_5_1.png");
    waxStrip = props.strip;
    arrowSprite = props.arrow;

    // The clean leg is named twice: it is the clean body and also what the final rub works on.
    treatment::LimbCare::Nodes nodes{.body = legSprite,
                                     .cleanBody = cleanLegSprite,
                                     .finalRubTarget = cleanLegSprite,
                                     .hair = hairLayer,
                                     .dirt = dirtLayer,
                                     .waxCream = waxCreamLayer};
    // These are the addresses of member arrays, filled by the loop above, each entered under the
    // tool that works on it. The clipper gets the nail tips and the polish remover the polish
    // layers.
    nodes.nailLayers[kGreenDirtTool] = &greenDirtLayers;
    nodes.nailLayers[kClipper] = &nailTipLayers;
    nodes.nailLayers[kPolishRemover] = &polishLayers;
    // The hooks capture this and are the way back from care into the scene. setStep has to run
    // before trayPage, since ToolMoveEffect() picks the page from stepIndex.
    care.setUp(careValues(), nodes,
               {.bubblePulse = [this] { ShopBubbleAnimation(); },
                .dropTick = [this] { ShowerDropAnimation(); },
                .openClock = [this] { OpenClock(); },
                .trayPage = [this] { ToolMoveEffect(); },
                .setStep = [this](int step) { stepIndex = step; }});

    stepIndex = 0;
    frame.startFirstTrayCall([this] { ToolMoveEffect(); });

    // The session gets its tools before the touch handlers are bound, so the handlers have a
    // working session to forward to.
    care.startSession(toolTable());
    frame.bindTouches(treatment::AllAtOnceHandlers{
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); },
    });
    return true;
}

// --- tray pages, clock and timed effects ---

void PadicureView::ToolMoveEffect() {
    treatment::ToolTray& tray = frame.tray;
    // Every page moves all earlier tools again: those gone keep leaving.
    switch (stepIndex) {
    // Steps 1, 2, 4, 6 and 7 have no case: the next tool already lies on the open page and is
    // named in careValues(). On the other steps the callback arms a tool once the page change has
    // ended, never during it.
    case 0:
        tray.pageChangeUpTo(kTowel, {}, [this] { frame.tray.arm(kSoap); });
        break;
    case 3:
        // The prop's number is above the page limit, so it has to be listed to move with the page.
        tray.pageChangeUpTo(kWaxStrip, {kProp}, [this] { frame.tray.arm(kWaxCream); });
        break;
    case 5:
        tray.pageChangeUpTo(kPolishRemover, {kProp}, [this] { frame.tray.arm(kGreenDirtTool); });
        break;
    case 8:
        tray.pageChangeUpTo(kFinalRub, {kProp}, [this] { frame.tray.arm(kFinalRub); });
        break;
    case 9:
        // Last page: nothing is armed, and the level is finished once the tray change is over.
        tray.pageChangeUpTo(kFinalRub, {}, [this] { frame.level().finishLevel(); });
        break;
    default:
        break;
    }
}

void PadicureView::ShopBubbleAnimation() {
    // Passes itself as the callback, so the cells can request the next pulse.
    frame.cells.bubblePulse(frame.params().bubble, [this] { ShopBubbleAnimation(); });
}

void PadicureView::ShowerDropAnimation() {
    frame.cells.dropRunTick(frame.params().dropRun);
}

void PadicureView::OpenClock() {
    // Reached through the openClock hook. Each clock call comes back to UpdateClockTime(), which
    // does the counting.
    frame.clock.open([this] { UpdateClockTime(); });
}

void PadicureView::UpdateClockTime() {
    // The clock waits only on the laid strip.
    if (frame.clock.tick()) care.stripClockEnded();
}

// --- touch handlers: the held-tool protocol ---

void PadicureView::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    // This handler and the two below just pass the touches on; the session holds the tool in hand
    // and the rules that care gave it in startSession().
    frame.session.began(touches);
}

void PadicureView::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    frame.session.moved(touches);
}

void PadicureView::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    frame.session.ended(touches);
}
