/*
 * Sets up the manicure scene and moves it from one tray page to the next, while the shared
 * treatment frame and limb care do the tool work. The helpers at the top hold this scene's
 * pictures, points and step table; init builds the sprites in order, then hands them to `care`
 * together with callbacks. Touches go straight to the frame's session. Progress comes back through
 * those callbacks, which set stepIndex and call ToolMoveEffect, and that picks the page and arms
 * its first tool. The wait clock returns to `care` in the same way.
 */
#include "footcare/ManicureView.h"

#include <string>

#include "engine/action/Actions.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "navigation/SettingPanel.h"
#include "treatment/Names.h"
#include "treatment/OpacityRules.h"

using namespace eng;

namespace {

using treatment::numbered;

// Tray pictures: tools 1..3 have their own set, the rest share one.
std::string trayPicture(int k) {
    // Both sets are numbered by k itself, so the shared set starts at 4: k = 3 gives
    // Manicure1ToolPenal_3.png and k = 4 gives ManicureToolPenal_4.png.
    return numbered(k <= 3 ? "Manicure1ToolPenal_%d.png" : "ManicureToolPenal_%d.png", k);
}

// Tray sprites 1..12 (10 tools, then two props): tool home, z.
const std::vector<treatment::TrayToolEntry>& trayEntries() {
    // Built by the lambda on the first call and kept for the rest of the run, so the returned
    // reference stays valid.
    static const std::vector<treatment::TrayToolEntry> entries = [] {
        // Counted from 0 while the sprites count from 1: tool 1 takes homes[0], {83, 222}, and
        // prop 12 takes homes[11], {217, 205}. Raising kTraySpriteCount without adding a point
        // leaves the new sprite at {0, 0}.
        const Vec2 homes[ManicureView::kTraySpriteCount] = {{83, 222},  {305, 147}, {525, 138}, {182, 178},
                                                            {439, 160}, {109, 163}, {466, 229}, {185, 129},
                                                            {480, 163}, {311, 145}, {116, 183}, {217, 205}};
        std::vector<treatment::TrayToolEntry> list;
        for (int k = 1; k <= ManicureView::kTraySpriteCount; ++k)
            list.push_back(
                {trayPicture(k), homes[k - 1], k == ManicureView::kWaxCream ? 1 : 0, std::nullopt});
        return list;
    }();
    return entries;
}

// Nail layers at the set-up, per nail 1..5 (slot 0 unused).
constexpr Vec2 kPolishDirtPoints[6] = {{}, {50, 814}, {222, 932}, {347, 965}, {476, 889}, {585, 612}};
constexpr Vec2 kGreenDirtPoints[6] = {{}, {54, 794}, {220, 905}, {343, 935}, {472, 860}, {572, 595}};
constexpr Vec2 kPolishPoints[6] = {{}, {45, 833}, {223, 964}, {350, 995}, {484, 913}, {595, 633}};
constexpr Vec2 kNailTipPoints[6] = {{}, {45, 837}, {223, 965}, {349, 993}, {485, 912}, {592, 629}};
// These fit the hand after its shift by -kHandShift, not its starting place. Nail 3's tip is set
// up at y 993 and stands at 793 when the clipper is armed; the clipper's point for it is y 875. A
// change to kHandShift therefore needs these points moved as well.
constexpr Vec2 kNailPoints[6] = {{}, {82, 726}, {263, 845}, {388, 875}, {532, 795}, {636, 512}};

constexpr Vec2 kSparklePoint{265, 430};
// Far outside any frame, so a sprite parked here is not seen.
constexpr Vec2 kOffScreen{100000, 100000};
constexpr Vec2 kHandUp{320, 450};
// Applied downwards in y before the clipper and back again before the final rub, so the two moves
// cancel out.
constexpr float kHandShift = 200;

// This scene's values for the shared limb care; which step follows each tool.
treatment::LimbCare::Values careValues() {
    treatment::LimbCare::Values v;
    // One limit serves all three washing steps: 201 of the 225 cells, so a step can end with up to
    // 24 cells still untouched.
    v.wash.soapThreshold = v.wash.rinseThreshold = v.wash.dryThreshold = ManicureView::kCellThreshold;
    v.soapLoop = "spa_spray.mp3";
    v.wash.towelOwnBox = false;
    v.wash.towelStep = 10;
    v.cleanseSparkle = v.waxSparkle = kSparklePoint;
    v.stripRest = {277, 432};
    v.peelHint = {283, 405};
    v.peelFrames = "ManicureToolMove_5_%d.png";
    v.clipFrames = {"ManicureToolMove_8_1.png", "ManicureToolMove_8.png"};
    // Copies slot 0 too, which keeps the index equal to the nail number on both sides.
    for (size_t i = 0; i <= ManicureView::kNailCount; ++i)
        v.nailPoints[i] = kNailPoints[i];
    v.tipNudge = +1;
    v.clipSquare = Size{50, 50};
    using Next = treatment::LimbCare::Next;
    // Each entry gives the step reached when the tool is done and the tool that follows on the
    // same tray page. A 0 means the page is used up: those entries lead to steps 3, 5, 7, 9 and
    // 10, the same steps that have a case in ToolMoveEffect, where the next tool is armed. Change
    // the two together, or a step is left with no tool armed.
    v.next[ManicureView::kSpray] = Next{1, ManicureView::kShower};
    v.next[ManicureView::kShower] = Next{2, ManicureView::kTowel};
    v.next[ManicureView::kTowel] = Next{3, 0};
    v.next[ManicureView::kWaxCream] = Next{4, ManicureView::kWaxStrip};
    v.next[ManicureView::kWaxStrip] = Next{5, 0};
    v.next[ManicureView::kPolishDirtTool] = Next{6, ManicureView::kGreenDirtTool};
    v.next[ManicureView::kGreenDirtTool] = Next{7, 0};
    v.next[ManicureView::kClipper] = Next{8, ManicureView::kPolishRemover};
    v.next[ManicureView::kPolishRemover] = Next{9, 0};
    v.next[ManicureView::kFinalRub] = Next{10, 0};
    return v;
}

treatment::ToolTable toolTable() {
    treatment::ToolTable tools(ManicureView::kToolCount);
    // Fills in the common values for tools 1 to 10 first; the lines after the loop replace some of
    // them and so have to stay below it.
    for (int t = 1; t <= ManicureView::kToolCount; ++t) {
        tools[t].held = {numbered("ManicureToolMove_%d.png", t)};
        tools[t].idle = trayPicture(t);
        tools[t].hold = ManicureView::holdOf(t);
    }
    // Tools 1 to 3 are held with pictures of their own set, matching the split in trayPicture.
    // Tools 1 and 2 have two pictures each.
    tools[1].held = {"Manicure1ToolMove_1.png", "Manicure1ToolMove_1_1.png"};
    tools[2].held = {"Manicure1ToolMove_2.png", "Manicure1ToolMove_2_1.png"};
    tools[2].heldAnchor = Vec2{0.9f, 0.84f};
    tools[3].held = {"Manicure1ToolMove_3.png"};
    tools[4].heldAnchor = Vec2{0.6f, 0.4f};
    tools[7].heldAnchor = Vec2{0.8f, 0.2f};
    tools[9].heldAnchor = Vec2{0.55f, 0.4f};
    return tools;
}

} // namespace

// --- construction and set-up ---

Scene* ManicureView::createScene() {
    return createActivityScene<ManicureView>();
}

// Called from the initializer of the member `frame`, before init and before the sprite pointers
// are set, so it is static and works from constants alone.
treatment::TreatmentParams ManicureView::frameParams() {
    treatment::TreatmentParams p;
    p.listenerKind = treatment::ListenerKind::AllAtOnce;
    p.backgroundPicture = "ManicureBg.png";
    p.startLock = 1.5;
    p.firstTrayCall = 0.5;
    // Has to equal the number of points in cellPoints.
    p.cells.count = kCellCount;
    p.cells.foamPicture = "PadicureShopFurm.png";
    p.cells.foamScale = 1;
    p.cells.dropPicture = "WaterDropHair.png";
    p.cells.dropScale = 0.5f;
    p.bubble.blocks = 45;
    p.clock.present = true;
    // Input stays locked while the wait clock is up, so no tool can be used during the wax strip's
    // wait.
    p.clock.locksInput = true;
    p.collider = {"ManicureShopFurm.png", {320, 45}, 1, false, 0, 0};
    p.arrows.count = 1;
    p.arrows.position = {275, 477};
    p.arrows.scale = 0.7f;
    p.arrows.z = 10;
    p.hintHand.position = {488, 869};
    return p;
}

// Holds 225 points, 28 rows of eight and one more, to match kCellCount. After the first slanted
// strand the strands alternate in direction: the one near x = 100 runs from y 920 to 217, the next
// near x = 140 runs back from 217 to 920. Within a strand x swings by 6, which staggers the cells.
const std::vector<Vec2>& ManicureView::cellPoints() {
    // Strands up and down the forearm and the back of the hand, from the
    // little-finger side to the thumb; 223..225 are single fills.
    static const std::vector<Vec2> points = {
        {178, 228}, {169, 263}, {165, 296}, {155, 321}, {145, 348}, {138, 383}, {130, 418}, {122, 454},
        {115, 489}, {108, 524}, {100, 559}, {92, 594},  {85, 629},  {78, 664},  {70, 700},  {62, 735},
        {55, 770},  {100, 920}, {106, 881}, {100, 842}, {106, 803}, {100, 764}, {106, 725}, {100, 686},
        {106, 647}, {100, 608}, {106, 568}, {100, 529}, {106, 490}, {100, 451}, {106, 412}, {100, 373},
        {106, 334}, {100, 295}, {106, 256}, {100, 217}, {140, 217}, {146, 256}, {140, 295}, {146, 334},
        {140, 373}, {146, 412}, {140, 451}, {146, 490}, {140, 529}, {146, 568}, {140, 608}, {146, 647},
        {140, 686}, {146, 725}, {140, 764}, {146, 803}, {140, 842}, {146, 881}, {140, 920}, {185, 920},
        {191, 881}, {185, 842}, {191, 803}, {185, 764}, {191, 725}, {185, 686}, {191, 647}, {185, 608},
        {191, 568}, {185, 529}, {191, 490}, {185, 451}, {191, 412}, {185, 373}, {191, 334}, {185, 295},
        {191, 256}, {185, 217}, {230, 217}, {236, 256}, {230, 295}, {236, 334}, {230, 373}, {236, 412},
        {230, 451}, {236, 490}, {230, 529}, {236, 568}, {230, 608}, {236, 647}, {230, 686}, {236, 725},
        {230, 764}, {236, 803}, {230, 842}, {236, 881}, {230, 920}, {275, 920}, {281, 881}, {275, 842},
        {281, 803}, {275, 764}, {281, 725}, {275, 686}, {281, 647}, {275, 608}, {281, 568}, {275, 529},
        {281, 490}, {275, 451}, {281, 412}, {275, 373}, {281, 334}, {275, 295}, {281, 256}, {275, 217},
        {320, 217}, {326, 256}, {320, 295}, {326, 334}, {320, 373}, {326, 412}, {320, 451}, {326, 490},
        {320, 529}, {326, 568}, {320, 608}, {326, 647}, {320, 686}, {326, 725}, {320, 764}, {326, 803},
        {320, 842}, {326, 881}, {320, 920}, {365, 920}, {371, 879}, {365, 837}, {371, 796}, {365, 755},
        {371, 713}, {365, 672}, {371, 631}, {365, 589}, {371, 548}, {365, 506}, {371, 465}, {365, 424},
        {371, 382}, {365, 341}, {371, 300}, {365, 258}, {371, 217}, {410, 217}, {416, 258}, {410, 300},
        {416, 341}, {410, 382}, {416, 424}, {410, 465}, {416, 506}, {410, 548}, {416, 589}, {410, 631},
        {416, 672}, {410, 713}, {416, 755}, {410, 796}, {416, 837}, {410, 879}, {416, 920}, {455, 920},
        {461, 879}, {455, 837}, {461, 796}, {455, 755}, {461, 713}, {455, 672}, {461, 631}, {455, 589},
        {461, 548}, {455, 506}, {461, 465}, {455, 424}, {461, 382}, {455, 341}, {461, 300}, {455, 258},
        {461, 217}, {500, 217}, {506, 258}, {500, 300}, {506, 341}, {500, 382}, {506, 424}, {500, 465},
        {506, 506}, {500, 548}, {506, 589}, {500, 631}, {506, 672}, {500, 713}, {506, 755}, {500, 796},
        {506, 837}, {500, 879}, {506, 920}, {545, 920}, {551, 879}, {545, 837}, {551, 796}, {545, 755},
        {551, 713}, {545, 672}, {551, 631}, {545, 589}, {551, 548}, {545, 506}, {551, 465}, {545, 424},
        {551, 382}, {545, 341}, {551, 300}, {545, 258}, {551, 217}, {566, 600}, {339, 638}, {243, 659},
        {443, 648}};
    return points;
}

// toolTable asks for tools 1 to 10, and each has its own case. The shower, for example, gets a y
// limit of 865, a collider scale of 3 and an offset of {-170, 120}.
treatment::HoldParams ManicureView::holdOf(int tool) {
    switch (tool) {
    case kSpray:
        return treatment::holdWithin(945.f, 1.5f, {-80, 120});
    case kShower:
        return treatment::holdWithin(865.f, 3.f, {-170, 120});
    case kTowel:
        return treatment::holdWithin(875.f, 3.f, {0, 0});
    case kWaxCream:
        return treatment::holdWithin(875.f, 1.f, {-30, 60});
    case kWaxStrip:
        return treatment::holdWithin(875.f, 1.f, {0, 0});
    case kPolishDirtTool:
        return treatment::holdWithin(1000.f, 1.f, {0, 0});
    case kGreenDirtTool:
        return treatment::holdWithin(860.f, 1.f, {-40, 130});
    case kClipper:
        return treatment::holdWithin(980.f, 1.f, {-20, -60});
    case kPolishRemover:
        return treatment::holdWithin(905.f, 1.f, {-30, 70});
    case kFinalRub:
        return treatment::holdWithin(905.f, 1.f, {0, 0});
    default:
        // Any other number gets default hold values instead of failing.
        return {};
    }
}

Vec2 ManicureView::nailPoint(int nail) {
    // The table has six slots, so nail 6 would read past its end; 0, 6 and negative numbers give
    // {0, 0}.
    return nail >= 1 && nail <= kNailCount ? kNailPoints[nail] : Vec2{};
}

Sprite* ManicureView::nailLayer(int tool, int nail) const {
    return care.nailLayer(tool, nail);
}

bool ManicureView::init() {
    if (!Layer::init()) return false;

    // Comes before anything else is built: the panel and the content layer are taken from the
    // frame, and addSprite below puts its sprites into that layer.
    frame.build(this, currentScreenFit());
    settingPanel = frame.panel();
    contentLayer = frame.content();

    // Sprites join the content layer in the order of these calls, so moving a call changes the
    // order of the siblings.
    auto addSprite = [this](const std::string& picture, Vec2 position, int opacity = 255) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        sprite->setOpacity(opacity);
        contentLayer->addChild(sprite);
        return sprite;
    };
    handSprite = addSprite("ManicureHand.png", kHandUp);
    // Lies exactly on the hand at opacity 0, ready for the final rub to fade it in.
    cleanHandSprite = addSprite("ManicureHand_1.png", kHandUp, 0);
    hairLayer = addSprite("ManicureHandHair.png", {270, 425});
    dirtLayer = addSprite("ManicureShopDurt.png", {310, 611});
    waxCreamLayer = addSprite("ManicureWaxCream.png", {270, 412}, 0);

    // Starts at 1, so slot 0 of the four arrays stays null from their initializers.
    for (size_t i = 1; i <= kNailCount; ++i) {
        polishDirtLayers[i] =
            addSprite(numbered("ManicureNailPolishDurt_%d.png", int(i)), kPolishDirtPoints[i]);
        greenDirtLayers[i] = addSprite(numbered("ManicureNailGreenDurt_%d.png", int(i)), kGreenDirtPoints[i]);
        polishLayers[i] = addSprite(numbered("ManicureNailPloish_%d.png", int(i)), kPolishPoints[i]);
        nailTipLayers[i] = addSprite(numbered("ManicureNailCut_%d.png", int(i)), kNailTipPoints[i]);
        // An untouched nail layer carries tag 0; a finished one the done tag.
        for (Sprite* layer : {polishDirtLayers[i], greenDirtLayers[i], polishLayers[i], nailTipLayers[i]})
            layer->setTag(0);
    }

    frame.buildCells(cellPoints());
    // Follows buildCells, which makes the foam sprites.
    frame.cells.foam(0)->setPosition(kOffScreen);
    addSprite("ManicureToolPenal.png", {320, 45});
    frame.buildTray(trayEntries());
    for (int prop : {11, 12})
        frame.tray.tool(prop)->setOpacity(255);

    const treatment::LimbCare::Props props = care.buildProps("ManicureToolMove_5_1.png");
    waxStrip = props.strip;
    arrowSprite = props.arrow;

    // The untreated hand fills two roles here: the body that is washed and the target of the final
    // rub.
    treatment::LimbCare::Nodes nodes{.body = handSprite,
                                     .cleanBody = cleanHandSprite,
                                     .finalRubTarget = handSprite,
                                     .hair = hairLayer,
                                     .dirt = dirtLayer,
                                     .waxCream = waxCreamLayer};
    // Ties each nail tool to the layers it works on: the clipper to the nail tips, the polish
    // remover to the polish. The arrays are members and were filled by the loop above, so the
    // addresses point at complete tables.
    nodes.nailLayers[kPolishDirtTool] = &polishDirtLayers;
    nodes.nailLayers[kGreenDirtTool] = &greenDirtLayers;
    nodes.nailLayers[kClipper] = &nailTipLayers;
    nodes.nailLayers[kPolishRemover] = &polishLayers;
    care.setUp(careValues(), nodes,
               {.bubblePulse = [this] { ShopBubbleAnimation(); },
                .dropTick = [this] { ShowerDropAnimation(); },
                .openClock =
                    [this] {
                        // Set before the clock opens, because clockClosed reads it to tell whose
                        // wait has ended; with the starting value 0 the end of the clock would do
                        // nothing.
                        clockKind = 1;
                        OpenClock();
                    },
                .trayPage = [this] { ToolMoveEffect(); },
                .setStep = [this](int step) { stepIndex = step; }});

    // The first tray call runs ToolMoveEffect, which needs step 0 to bring in tools 1 to 3 and arm
    // the spray.
    stepIndex = 0;
    frame.startFirstTrayCall([this] { ToolMoveEffect(); });

    // Touches are bound after this, once the session has its tool table.
    care.startSession(toolTable());
    frame.bindTouches(treatment::AllAtOnceHandlers{
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); },
    });
    return true;
}

// --- tray pages, clock and timed effects ---

void ManicureView::ToolMoveEffect() {
    // Only steps that begin a new tray page have a case. Steps 1, 2, 4, 6 and 8 fall through to
    // the default, since their tool is already on the page and is named in careValues. The next
    // tool is armed in the callback, not right after the call, so it waits for the page change.
    treatment::ToolTray& tray = frame.tray;
    switch (stepIndex) {
    case 0:
        tray.pageChangeUpTo(3, {}, [this] { frame.tray.arm(kSpray); });
        break;
    case 3:
        tray.pageChangeUpTo(5, {11}, [this] { frame.tray.arm(kWaxCream); });
        break;
    case 5:
        tray.pageChangeUpTo(7, {11, 12}, [this] { frame.tray.arm(kPolishDirtTool); });
        break;
    case 7:
        // The clipper is armed only after two waits, the page change and then the hand's move from
        // y 450 to 250, so that clipping starts with the nails in their shifted place.
        tray.pageChangeUpTo(9, {11, 12},
                            [this] { shiftHand(-kHandShift, [this] { frame.tray.arm(kClipper); }); });
        break;
    case 9:
        // Brings the hand back from y 250 to 450. The clean hand never moves with it and still
        // stands at kHandUp, so without this the final rub would fade it in 200 away from the
        // hand.
        tray.pageChangeUpTo(10, {11, 12},
                            [this] { shiftHand(kHandShift, [this] { frame.tray.arm(kFinalRub); }); });
        break;
    case 10:
        tray.pageChangeUpTo(10, {}, [this] { frame.level().finishLevel(); });
        break;
    default:
        break;
    }
}

// Runs the hand's move and the start of the layers' moves side by side, then calls `arrived` when
// the hand's 0.3 s are over. Targets are worked out from the present positions, so a second call
// during a move would start from a halfway point and end in the wrong place.
void ManicureView::shiftHand(float by, std::function<void()> arrived) {
    handSprite->runAction(Sequence::create(
        Spawn::create(MoveTo::create(0.3, handSprite->getPosition() + Vec2{0, by}),
                      CallFunc::create([this, by] {
                          // Only the polish and the nail tips travel with the hand, being what the
                          // clipper and the polish remover work on next. The two dirt layers
                          // belong to tools 6 and 7, which are finished by step 7, and stay where
                          // they are.
                          for (size_t i = 1; i <= kNailCount; ++i)
                              for (Sprite* layer : {polishLayers[i], nailTipLayers[i]})
                                  layer->runAction(MoveTo::create(0.3, layer->getPosition() + Vec2{0, by}));
                      })),
        CallFunc::create(std::move(arrived))));
}

void ManicureView::ShopBubbleAnimation() {
    // Passes itself on as the callback, so one pulse can lead to the next.
    frame.cells.bubblePulse(frame.params().bubble, [this] { ShopBubbleAnimation(); });
}

void ManicureView::ShowerDropAnimation() {
    // frameParams leaves dropRun alone, so the drops run with the default values.
    frame.cells.dropRunTick(frame.params().dropRun);
}

void ManicureView::OpenClock() {
    frame.clock.open([this] { UpdateClockTime(); });
}

void ManicureView::UpdateClockTime() {
    // The clock calls this through the callback given in OpenClock; clockClosed runs only on a
    // tick that returns true.
    if (frame.clock.tick()) clockClosed();
}

void ManicureView::clockClosed() {
    // Kind 1 is the wax strip's wait, the one kind set in this scene; its end hands control back
    // to the limb care.
    if (clockKind == 1) care.stripClockEnded();
}

// --- touch handlers: the held-tool protocol ---

void ManicureView::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    // All three handlers pass the whole touch list on unchanged; choosing the touch that counts is
    // left to the session, and the event is not used.
    frame.session.began(touches);
}

void ManicureView::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    frame.session.moved(touches);
}

void ManicureView::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    frame.session.ended(touches);
}
