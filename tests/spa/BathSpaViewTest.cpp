// The bath through its own scene: the set-up and the cell table, the start
// lock and the first prop pair, the slice rules (one slice per touch, no
// second pick while something is held, a covered eye takes no other slice),
// the pour and petal chains, each rub step's rule, threshold and end, the
// paint strokes and the rinse arithmetic, and the level end.
#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/BathPlayer.h"
#include "tests/spa/SetUpChecks.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;
using spatest::BathPlayer;
using treatment::kDoneTag;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kTolerance = gametest::kTimeTolerance;

struct BathRig {
    explicit BathRig(gametest::LaunchOptions options = {}) : game(std::move(options)) {
        LevelInt = 1;
        eng::Director::getInstance()->replaceScene(BathSpaView::createScene());
        game->frames(1);
        // The scene entered in this frame: its clocks start here.
        t0 = game->now();
        view = gametest::runningLayer<BathSpaView>(*game);
    }
    testsupport::GameHarness& h() { return *game; }
    void runTo(double t) {
        if (t > game->now()) game->advance(t - game->now());
    }
    // Played by real touches up to the start of `step`, input open.
    bool playTo(int step) {
        BathPlayer player(*game, view);
        while (view->currentStep() < step)
            if (!player.playStep()) return false;
        return player.bot.waitForInput(3);
    }
    gametest::Game game;
    BathSpaView* view = nullptr;
    double t0 = 0;
};

Vec2 worldOf(const Node* node) {
    return testsupport::GameHarness::worldCenter(node);
}

// A content-space point in world space.
Vec2 world(const BathSpaView* view, Vec2 local) {
    return view->treatmentFrame().content()->convertToWorldSpace(local);
}

// A touch by another finger than the harness's own, in frame pixels.
void secondFinger(testsupport::GameHarness& game, eng::TouchPhase phase, Vec2 worldPoint) {
    eng::Director* director = eng::Director::getInstance();
    director->queueTouch(phase, 1, director->getOpenGLView()->worldToFrame(worldPoint));
    game.frames(1);
}

std::vector<double> timesOf(testsupport::GameHarness& game, const std::string& prefix, size_t from) {
    std::vector<double> times;
    for (const eng::TraceEvent& e : game.since(from))
        if (e.kind == "effect" && e.details.rfind(prefix, 0) == 0) times.push_back(e.time);
    return times;
}

// --- set-up ---

TEST(BathSetUp, BuildsTheSceneInItsStartState) {
    BathRig rig;
    BathSpaView* view = rig.view;
    ASSERT_NE(view, nullptr);
    const treatment::TreatmentFrame& frame = view->treatmentFrame();
    ASSERT_NO_FATAL_FAILURE(spatest::expectPanelAbove(view, view->panel()));
    ASSERT_NO_FATAL_FAILURE(
        spatest::expectContentUnder(view, frame.content(), view->background(), "SpaView_Bg.png"));
    EXPECT_EQ(view->background()->getPosition(), Vec2(320, 568));

    // The props off screen, 800 beyond their homes, waiting (the dish idle).
    struct PropCase {
        int tool;
        Sprite* sprite;
        int opacity;
    };
    const PropCase props[] = {
        {BathSpaView::kFirstSlice, view->cucumberDish(), 254},
        {BathSpaView::kBottle, view->pickSprite(1), 150},
        {BathSpaView::kFlowerBowl, view->pickSprite(2), 150},
        {BathSpaView::kSoap, view->pickSprite(3), 150},
        {BathSpaView::kCream, view->pickSprite(6), 150},
        {BathSpaView::kHoney, view->pickSprite(8), 150},
    };
    for (const PropCase& c : props) {
        SCOPED_TRACE(c.tool);
        const BathSpaView::PropPlace& place = BathSpaView::propPlace(c.tool);
        EXPECT_EQ(c.sprite->getPosition(), place.built);
        EXPECT_FLOAT_EQ(std::abs(place.out.x - place.home.x), 800);
        EXPECT_EQ(place.out.y, place.home.y);
        EXPECT_EQ(c.sprite->getOpacity(), c.opacity);
    }
    EXPECT_EQ(BathSpaView::propPlace(BathSpaView::kBottle).built, Vec2(1185, 595));
    // The dish holds two slices whose boxes do not meet, inside its width.
    Sprite* dish = view->cucumberDish();
    const eng::Rect a = view->dishSlice(1)->getBoundingBox(), b = view->dishSlice(2)->getBoundingBox();
    EXPECT_FALSE(a.intersectsRect(b));
    EXPECT_GT(dish->getContentSize().width, a.size.width + b.size.width);
    EXPECT_EQ(view->eyeSlice(1)->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(view->eyeSlice(2)->getPosition(), Vec2(100000, 100000));

    // The fixed things.
    EXPECT_EQ(view->towel()->getPosition(), Vec2(273, 908));
    EXPECT_EQ(view->towel()->getOpacity(), 254);
    EXPECT_EQ(view->wallShower()->getPosition(), Vec2(163, 714));
    EXPECT_FALSE(view->showerZone()->isVisible());
    EXPECT_EQ(view->showerZone()->getOpacity(), 254);
    EXPECT_FLOAT_EQ(view->showerZone()->getScale(), 1.5f);
    EXPECT_EQ(view->colouredWater()->getOpacity(), 0);
    EXPECT_EQ(view->colouredWaterFront()->getOpacity(), 0);
    EXPECT_FALSE(view->creamMask()->isVisible());
    EXPECT_FALSE(view->honeyMask()->isVisible());
    for (int i = 0; i < BathSpaView::kPetalCount; ++i)
        EXPECT_FALSE(view->petal(i)->isVisible());
    // The collider is drawn, parked far off and behind the background.
    EXPECT_TRUE(view->collider()->isVisible());
    EXPECT_EQ(view->collider()->getLocalZOrder(), -100);
    EXPECT_EQ(view->collider()->getPosition(), Vec2(100000, 100000));
    EXPECT_FALSE(view->arrow()->isVisible());
    EXPECT_GT(view->arrow()->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(view->arrow()->getScale(), 0.7f);
    EXPECT_FALSE(view->hintHand()->isVisible());
    // The dot sprite never shows.
    Sprite* dot = frame.snapshot.dot();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getParent(), view);
    EXPECT_EQ(dot->getLocalZOrder(), -500);
    EXPECT_EQ(dot->getPosition(), Vec2(100, 100000));
    EXPECT_EQ(view->currentStep(), 0);
    EXPECT_EQ(view->heldTool(), 0);
}

TEST(BathSetUp, TheCellTableKeepsItsRegionsAndFixedRows) {
    BathRig rig;
    const treatment::ProgressCells& cells = rig.view->treatmentFrame().cells;
    ASSERT_EQ(cells.count(), 80);
    // Cell 0, the foam-present flag, is parked far off; each drop sits on
    // its foam cell.
    EXPECT_EQ(cells.foam(0)->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(cells.drop(0)->getPosition(), Vec2(100000, 100000));
    struct Region {
        int first, last;
        float minX, maxX, minY, maxY;
    };
    const Region regions[] = {
        {1, 34, 13, 154, 443, 680}, {35, 65, 203, 611, 656, 785}, {66, 80, 323, 470, 560, 651}};
    std::set<std::pair<float, float>> seen;
    for (const Region& r : regions) {
        for (int k = r.first; k <= r.last; ++k) {
            SCOPED_TRACE(k);
            const Vec2 p = cells.foam(k)->getPosition();
            EXPECT_GE(p.x, r.minX);
            EXPECT_LE(p.x, r.maxX);
            EXPECT_GE(p.y, r.minY);
            EXPECT_LE(p.y, r.maxY);
            EXPECT_EQ(cells.drop(k)->getPosition(), p);
            EXPECT_EQ(cells.foam(k)->getOpacity(), 0);
            EXPECT_EQ(cells.drop(k)->getOpacity(), 0);
            EXPECT_FLOAT_EQ(cells.drop(k)->getScale(), 0.5f);
            seen.insert({p.x, p.y});
        }
    }
    EXPECT_EQ(seen.size(), 80u);
    const std::pair<int, Vec2> fixed[] = {
        {1, {26, 443}},   {2, {14, 463}},   {3, {13, 493}},   {35, {203, 674}}, {48, {481, 785}},
        {53, {611, 724}}, {66, {372, 651}}, {75, {323, 606}}, {79, {398, 591}}, {80, {408, 606}}};
    for (const auto& [k, p] : fixed)
        EXPECT_EQ(cells.foam(k)->getPosition(), p) << k;
}

TEST(BathSetUp, StartLockThenTheDishAndBottleSlideIn) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    // The dish and bottle start at 0.5 s, each with its entry sound.
    rig.runTo(rig.t0 + 0.45);
    EXPECT_EQ(h.count("effect", "play Panel Entry.mp3"), 0u);
    rig.runTo(rig.t0 + 0.55);
    const std::vector<double> entries = timesOf(h, "play Panel Entry.mp3", 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NEAR(entries[0] - rig.t0, 0.5, kTolerance);
    // Arrived at 1.0 s: the dish due without a pulse, the bottle waiting.
    rig.runTo(rig.t0 + 1.1);
    EXPECT_EQ(view->cucumberDish()->getPosition(), BathSpaView::propPlace(BathSpaView::kFirstSlice).home);
    EXPECT_EQ(view->cucumberDish()->getOpacity(), 255);
    EXPECT_EQ(view->cucumberDish()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(view->pickSprite(1)->getPosition(), Vec2(385, 395));
    EXPECT_EQ(view->pickSprite(1)->getOpacity(), 150);
    // The first hint path shows.
    EXPECT_EQ(view->currentHintIndex(), 1);
    EXPECT_TRUE(view->hintHand()->isVisible());
    // A slice touched inside the 1.5 s start lock stays in the dish.
    h.down(worldOf(view->dishSlice(1)));
    h.up(worldOf(view->dishSlice(1)));
    EXPECT_EQ(view->heldTool(), 0);
    EXPECT_TRUE(view->dishSlice(1)->isVisible());
    // After it, the waiting bottle still cannot be picked.
    rig.runTo(rig.t0 + 1.6);
    const size_t mark = h.mark();
    h.down(worldOf(view->pickSprite(1)));
    EXPECT_EQ(view->heldTool(), 0);
    EXPECT_EQ(h.count("effect", "play Tap.mp3", mark), 0u);
    h.up(worldOf(view->pickSprite(1)));
    // The dish slice answers.
    h.down(worldOf(view->dishSlice(1)));
    EXPECT_EQ(view->heldTool(), BathSpaView::kFirstSlice);
    EXPECT_EQ(h.count("effect", "play Tap.mp3", mark), 1u);
    EXPECT_FALSE(view->hintHand()->isVisible());
    EXPECT_FALSE(h.findByPicture("SettingItem1.png")->isVisible());
}

// --- step 0: the slices ---

TEST(BathSlices, OneSlicePerTouchWhereBothSlicesBoxesHoldIt) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    rig.runTo(rig.t0 + 1.6);
    // Pictures whose boxes overlap: the second slice over the first.
    view->dishSlice(2)->setPosition(view->dishSlice(1)->getPosition() + Vec2{10, 0});
    h.down(worldOf(view->dishSlice(1)));
    EXPECT_EQ(view->heldTool(), BathSpaView::kFirstSlice);
    EXPECT_FALSE(view->dishSlice(1)->isVisible());
    EXPECT_TRUE(view->dishSlice(2)->isVisible());
    EXPECT_EQ(view->eyeSlice(2)->getPosition(), Vec2(100000, 100000));
}

TEST(BathSlices, ASecondFingerPicksNothingWhileASliceIsHeld) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    rig.runTo(rig.t0 + 1.6);
    const size_t mark = h.mark();
    h.down(worldOf(view->dishSlice(1)));
    ASSERT_EQ(view->heldTool(), BathSpaView::kFirstSlice);
    secondFinger(h, eng::TouchPhase::Began, worldOf(view->dishSlice(2)));
    EXPECT_EQ(view->heldTool(), BathSpaView::kFirstSlice);
    EXPECT_TRUE(view->dishSlice(2)->isVisible());
    EXPECT_EQ(view->eyeSlice(2)->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(h.count("effect", "play Tap.mp3", mark), 1u);
    // The first slice still goes where the finger takes it.
    BathPlayer player(h, view);
    const Vec2 target = view->eyeTarget(1);
    h.move(world(view, target));
    EXPECT_TRUE(rig.view->treatmentFrame().inputLocked());
    ASSERT_TRUE(h.waitUntil([&] { return view->heldTool() == 0; }, 2));
    EXPECT_EQ(view->eyeSlice(1)->getPosition(), target);
}

TEST(BathSlices, EitherSliceOnEitherEyeAndACoveredEyeTakesNoOther) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    BathPlayer player(h, view);
    const Vec2 eye1 = view->eyeTarget(1), eye2 = view->eyeTarget(2);
    EXPECT_EQ(eye1, Vec2(475, 890));
    EXPECT_EQ(eye2, Vec2(540, 885));
    // Only eyes 1 and 2 exist.
    for (int outside : {0, 3, -1}) {
        EXPECT_EQ(view->eyeTarget(outside), Vec2(100000, 100000));
        EXPECT_EQ(view->dishSlice(outside), nullptr);
        EXPECT_EQ(view->eyeSlice(outside), nullptr);
    }

    // Released away from the eyes, a slice goes back and reappears.
    rig.runTo(rig.t0 + 1.6);
    h.down(worldOf(view->dishSlice(1)));
    const Vec2 picked = view->eyeSlice(1)->getPosition();
    h.move(world(view, {320, 500}));
    const size_t mark = h.mark();
    h.up(world(view, {320, 500}));
    EXPECT_EQ(h.count("effect", "play Tool Entry & Exit 1.mp3", mark), 1u);
    EXPECT_EQ(h.count("effects", "stop-all", mark), 0u);
    ASSERT_TRUE(h.waitUntil([&] { return view->heldTool() == 0; }, 1));
    EXPECT_TRUE(view->dishSlice(1)->isVisible());
    EXPECT_EQ(view->eyeSlice(1)->getPosition(), Vec2(100000, 100000));
    EXPECT_NE(picked, Vec2(100000, 100000));

    // Slice 1 onto eye 2 marks the second dish slice and takes eye 2.
    ASSERT_TRUE(player.placeSlice(1, 2));
    EXPECT_EQ(view->eyeSlice(1)->getPosition(), eye2);
    EXPECT_EQ(view->eyeSlice(1)->pictureName(), "SpaCucumbr_2.png");
    EXPECT_EQ(view->dishSlice(2)->getTag(), kDoneTag);
    EXPECT_NE(view->dishSlice(1)->getTag(), kDoneTag);
    EXPECT_EQ(view->eyeTarget(2), Vec2(100000, 100000));
    EXPECT_EQ(view->currentStep(), 0);
    EXPECT_EQ(view->pickSprite(1)->getOpacity(), 150);
    // Slice 2 dropped on the covered eye lands on the free one.
    ASSERT_TRUE(player.bot.waitForInput(2));
    h.down(worldOf(view->dishSlice(2)));
    ASSERT_EQ(view->heldTool(), BathSpaView::kSecondSlice);
    h.move(world(view, eye2));
    ASSERT_TRUE(h.waitUntil([&] { return view->heldTool() == 0; }, 2));
    h.up(world(view, eye2));
    EXPECT_EQ(view->eyeSlice(2)->getPosition(), eye1);
    // Both eyes covered: the dish waits, the bottle is due and hinted.
    EXPECT_EQ(view->currentStep(), 1);
    EXPECT_EQ(view->cucumberDish()->getOpacity(), 150);
    EXPECT_EQ(view->pickSprite(1)->getOpacity(), 255);
    EXPECT_GT(view->pickSprite(1)->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(view->currentHintIndex(), 2);
    // The slices stay on the eyes, not yet to be tapped off; the dish no
    // longer answers.
    for (int slice : {1, 2}) {
        EXPECT_EQ(view->eyeSlice(slice)->getOpacity(), 255);
        EXPECT_NE(view->eyeSlice(slice)->getTag(), kDoneTag);
    }
    ASSERT_TRUE(player.bot.waitForInput(2));
    view->dishSlice(1)->setVisible(true);
    h.down(worldOf(view->dishSlice(1)));
    EXPECT_EQ(view->heldTool(), 0);
}

// --- steps 1 and 2: the pour and the petal throw ---

TEST(BathPour, TheColourPourRunsItsChainAfterAQuickLift) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    ASSERT_TRUE(rig.playTo(1));
    Sprite* bottle = view->pickSprite(BathSpaView::kBottle);
    h.down(worldOf(bottle));
    ASSERT_EQ(view->heldTool(), BathSpaView::kBottle);
    EXPECT_EQ(bottle->pictureName(), "ColorBottleMove.png");
    EXPECT_TRUE(view->arrow()->isVisible());
    EXPECT_NEAR(view->arrow()->getPosition().x, 185, 0.01);
    const size_t mark = h.mark();
    h.move(worldOf(view->arrow()));
    const double met = h.now();
    // At once: nothing held, the arrow gone, input locked; the lift does nothing.
    EXPECT_EQ(view->heldTool(), 0);
    EXPECT_FALSE(view->arrow()->isVisible());
    h.up(worldOf(view->arrow()));
    EXPECT_EQ(h.count("effect", "play Tool Entry & Exit 1.mp3", mark), 0u);
    // The pour: the stream at 0.5 s, the sound looping from 0.8 s.
    rig.runTo(met + 0.6);
    EXPECT_TRUE(view->pourStream()->isVisible());
    EXPECT_EQ(bottle->pictureName(), "ColorBottleMove_1.png");
    ASSERT_TRUE(
        h.waitUntil([&] { return h.count("effect", "play pouring_juice.mp3 loop=1", mark) == 1; }, 1));
    EXPECT_NEAR(rig.game.timeOf("effect", "play pouring_juice.mp3", mark) - met, 0.8, kTolerance);
    // It ends at 4.7 s: plain water gone, coloured water in, the sparkle.
    ASSERT_TRUE(h.waitUntil([&] { return h.count("effect", "play Sparkle68.mp3", mark) == 1; }, 5));
    EXPECT_NEAR(rig.game.timeOf("effect", "play Sparkle68.mp3", mark) - met, 4.7, kTolerance);
    EXPECT_NE(h.find("effects", "stop-all", mark), nullptr);
    EXPECT_EQ(view->tubWater()->getOpacity(), 0);
    EXPECT_EQ(view->waterFront()->getOpacity(), 0);
    EXPECT_EQ(view->colouredWater()->getOpacity(), 255);
    EXPECT_EQ(view->colouredWaterFront()->getOpacity(), 255);
    EXPECT_FALSE(view->pourStream()->isVisible());
    // Back home, waiting, and the next pair comes at 5.3 s; input opens at 5.5 s.
    ASSERT_TRUE(h.waitUntil([&] { return view->currentStep() == 2; }, 1));
    EXPECT_NEAR(h.now() - met, 5.3, kTolerance);
    EXPECT_EQ(bottle->pictureName(), "ColorBottlePanle.png");
    EXPECT_EQ(bottle->getOpacity(), 150);
    EXPECT_TRUE(view->treatmentFrame().inputLocked());
    EXPECT_EQ(h.count("effect", "play Panel Exit.mp3", mark), 2u);
    rig.runTo(met + 5.5 + 2 * kFrame);
    EXPECT_FALSE(view->treatmentFrame().inputLocked());
    // The flower bowl arrives 0.5 s after the old pair starts to leave.
    rig.runTo(met + 5.3 + 0.45);
    EXPECT_EQ(h.count("effect", "play Panel Entry.mp3", mark), 0u);
    rig.runTo(met + 5.3 + 1.1);
    EXPECT_EQ(h.count("effect", "play Panel Entry.mp3", mark), 2u);
    EXPECT_EQ(view->pickSprite(BathSpaView::kFlowerBowl)->getOpacity(), 255);
    EXPECT_EQ(view->pickSprite(BathSpaView::kSoap)->getOpacity(), 150);
    EXPECT_EQ(view->currentHintIndex(), 3);
}

TEST(BathPetals, ThePetalThrowLandsEveryPetalAndArmsTheSoap) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    ASSERT_TRUE(rig.playTo(2));
    Sprite* bowl = view->pickSprite(BathSpaView::kFlowerBowl);
    ASSERT_TRUE(BathPlayer(h, view).waitForDue(bowl));
    h.down(worldOf(bowl));
    ASSERT_EQ(view->heldTool(), BathSpaView::kFlowerBowl);
    EXPECT_NEAR(view->arrow()->getPosition().x, 320, 0.01);
    const size_t mark = h.mark();
    h.move(worldOf(view->arrow()));
    const double met = h.now();
    ASSERT_EQ(view->heldTool(), 0);
    h.up(worldOf(view->arrow()));
    ASSERT_TRUE(h.waitUntil([&] { return view->currentStep() == 3; }, 5));
    EXPECT_NEAR(h.now() - met, 4.3, kTolerance);
    EXPECT_EQ(h.count("effect", "play IceCubeFall.mp3", mark), 8u);
    EXPECT_NEAR(rig.game.timeOf("effect", "play Sparkle68.mp3", mark) - met, 3.7, kTolerance);
    EXPECT_EQ(bowl->pictureName(), "SpaFlowerBowalPenal.png");
    EXPECT_EQ(bowl->getOpacity(), 150);
    EXPECT_FLOAT_EQ(bowl->getRotation(), 0);
    EXPECT_EQ(view->bowlFlowers()->getOpacity(), 0);
    for (int i = 0; i < BathSpaView::kPetalCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(view->petal(i)->isVisible());
        EXPECT_NEAR(view->petal(i)->getPosition().x, view->petalTarget(i).x, 10.01);
        EXPECT_NEAR(view->petal(i)->getPosition().y, view->petalTarget(i).y, 0.01);
    }
    EXPECT_EQ(view->pickSprite(BathSpaView::kSoap)->getOpacity(), 255);
    EXPECT_EQ(view->currentHintIndex(), 4);
    rig.runTo(met + 4.0 + 2 * kFrame);
    EXPECT_FALSE(view->treatmentFrame().inputLocked());
}

// --- steps 3 to 5: soap, shower, towel ---

TEST(BathSoap, TheRubSoundIsThrottledAndTheEndStartsTheBubbles) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    ASSERT_TRUE(rig.playTo(3));
    BathPlayer player(h, view);
    const size_t mark = h.mark();
    player.bot.pickUp(view->pickSprite(BathSpaView::kSoap));
    ASSERT_EQ(view->heldTool(), BathSpaView::kSoap);
    // A foam cell under the soap gains 5 per move up to 219, then finishes.
    const treatment::ProgressCells& cells = view->treatmentFrame().cells;
    Sprite* cell = cells.foam(70);
    int moves = 0;
    while (cell->getTag() != kDoneTag && moves < 100) {
        player.bot.moveTo(cell->getPosition() + Vec2{moves % 2 ? 1.f : -1.f, 0});
        ++moves;
        if (cell->getTag() != kDoneTag) {
            EXPECT_EQ(cell->getOpacity(), 5 * moves);
        }
    }
    EXPECT_EQ(moves, 45);
    EXPECT_EQ(cell->getOpacity(), 255);
    ASSERT_TRUE(player.bot.sweep(
        player.cellPoints(), {0, 0}, [&] { return view->heldTool() == 0; }, 200));
    const double ended = h.now();
    // At most one rub sound per half second.
    const std::vector<double> rubs = timesOf(h, "play soap rub.mp3", mark);
    ASSERT_GT(rubs.size(), 3u);
    for (size_t i = 1; i < rubs.size(); ++i)
        EXPECT_GE(rubs[i] - rubs[i - 1], 0.5 - kTolerance);
    // The end: every foam cell full and done, the flag set, the bubbles on.
    EXPECT_EQ(view->currentDoneCount(), 0);
    for (int k = 1; k <= 80; ++k) {
        EXPECT_EQ(cells.foam(k)->getOpacity(), 255);
        EXPECT_EQ(cells.foam(k)->getTag(), kDoneTag);
    }
    EXPECT_TRUE(cells.foamPresent());
    EXPECT_EQ(view->stepSparkle()->getPosition(), Vec2(380, 620));
    player.bot.lift();
    ASSERT_TRUE(player.waitForStepAfter(3, 2));
    EXPECT_NEAR(h.now() - ended, 0.8, kTolerance);
    EXPECT_EQ(view->pickSprite(BathSpaView::kSoap)->getOpacity(), 150);
    EXPECT_EQ(view->pickSprite(BathSpaView::kSoap)->pictureName(), "SpaShopPenal.png");
    EXPECT_EQ(view->showerZone()->getOpacity(), 255);
    EXPECT_GT(view->wallShower()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(view->currentHintIndex(), 5);
    // One random cell of every block of five swells at a time.
    int swelling = 0;
    for (int b = 1; b <= 16; ++b) {
        int inBlock = 0;
        for (int k = 5 * b - 4; k <= 5 * b; ++k)
            if (cells.foam(k)->getNumberOfRunningActions() > 0) ++inBlock;
        EXPECT_EQ(inBlock, 1) << b;
        swelling += inBlock;
    }
    EXPECT_EQ(swelling, 16);
}

TEST(BathShower, TheFirstFinishedCellClearsTheSoapDirtAndTheEndParksTheWallShower) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    ASSERT_TRUE(rig.playTo(4));
    BathPlayer player(h, view);
    const treatment::ProgressCells& cells = view->treatmentFrame().cells;
    const size_t mark = h.mark();
    player.bot.pickUp(view->showerZone());
    ASSERT_EQ(view->heldTool(), BathSpaView::kShower);
    EXPECT_FALSE(view->wallShower()->isVisible());
    EXPECT_GT(view->wallShower()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(h.count("effect", "play Shower.mp3 loop=1", mark), 1u);
    // One foam cell under the collider: -5 a move while at 21 or more.
    const Vec2 offset = spatest::bathColliderOffset(BathSpaView::kShower);
    Sprite* foam = cells.foam(75);
    Sprite* drop = cells.drop(75);
    int moves = 0;
    while (foam->getTag() == kDoneTag && moves < 100) {
        player.bot.moveTo(foam->getPosition() - offset + Vec2{moves % 2 ? 1.f : -1.f, 0});
        ++moves;
    }
    // 255 down to 20 takes 47 moves, the 48th finishes it.
    EXPECT_EQ(moves, 48);
    EXPECT_EQ(foam->getOpacity(), 0);
    EXPECT_EQ(drop->getOpacity(), 255);
    EXPECT_EQ(drop->getTag(), kDoneTag);
    // The whole soap dirt layer went with the first finished cell.
    EXPECT_EQ(view->soapDirt()->getOpacity(), 0);
    EXPECT_EQ(view->soapDirt()->getTag(), kDoneTag);
    // Nearly done, the last cells are finished at the top of a bubble
    // round, so the step ends with every pulse halfway.
    ASSERT_TRUE(player.bot.sweep(
        player.cellPoints(), offset, [&] { return view->currentDoneCount() >= 63; }, 200));
    ASSERT_EQ(view->heldTool(), BathSpaView::kShower);
    auto largestFoam = [&] {
        float largest = 0;
        for (int k = 1; k <= 80; ++k)
            largest = std::max(largest, cells.foam(k)->getScaleX());
        return largest;
    };
    ASSERT_TRUE(h.waitUntil([&] { return largestFoam() >= 1.09f; }, 1.1));
    ASSERT_TRUE(player.bot.sweep(
        player.cellPoints(), offset, [&] { return view->heldTool() == 0; }, 200));
    const double ended = h.now();
    // The bubbles that were swelling are not frozen by the step's end: they
    // finish their round (the foam flag is gone, so no other starts).
    int swelling = 0;
    for (int k = 1; k <= 80; ++k)
        if (cells.foam(k)->getNumberOfRunningActions() > 0) ++swelling;
    EXPECT_EQ(swelling, 16);
    EXPECT_GT(largestFoam(), 1.02f);
    player.bot.lift();
    EXPECT_FALSE(cells.foamPresent());
    for (int k = 1; k <= 80; ++k) {
        EXPECT_EQ(cells.foam(k)->getOpacity(), 0);
        EXPECT_EQ(cells.drop(k)->getTag(), kDoneTag);
    }
    // The reset: the wall shower back on its hook, hop stopped, shown.
    ASSERT_TRUE(h.waitUntil([&] { return view->heldShower()->getPosition() == Vec2(100000, 100000); }, 1));
    EXPECT_EQ(view->wallShower()->getPosition(), Vec2(163, 714));
    EXPECT_EQ(view->wallShower()->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(view->wallShower()->isVisible());
    EXPECT_EQ(view->showerZone()->getOpacity(), 150);
    ASSERT_TRUE(player.waitForStepAfter(4, 1));
    EXPECT_EQ(view->towel()->getOpacity(), 255);
    // Within a second the last round has run out: every foam cell is back
    // at its rest scale and none pulses any more.
    rig.runTo(ended + 1.1);
    for (int k = 1; k <= 80; ++k) {
        EXPECT_FLOAT_EQ(cells.foam(k)->getScaleX(), 1) << k;
        EXPECT_FLOAT_EQ(cells.foam(k)->getScaleY(), 1) << k;
        EXPECT_EQ(cells.foam(k)->getNumberOfRunningActions(), 0u) << k;
    }
    // The drop run: done drops slide down and come back.
    ASSERT_TRUE(h.waitUntil(
        [&] {
            for (int k = 1; k <= 80; ++k)
                if (cells.drop(k)->getNumberOfRunningActions() > 0) return true;
            return false;
        },
        5));
}

TEST(BathTowel, TheTowelDriesUnderItsOwnBoxNotTheCollider) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    ASSERT_TRUE(rig.playTo(5));
    BathPlayer player(h, view);
    const treatment::ProgressCells& cells = view->treatmentFrame().cells;
    player.bot.pickUp(view->towel());
    ASSERT_EQ(view->heldTool(), BathSpaView::kTowel);
    EXPECT_EQ(view->towel()->pictureName(), "SpaTowelMove.png");
    // A drop just beside the towel's box but inside the collider's.
    Sprite* drop = cells.drop(1);
    const float towelHalf = view->towel()->getBoundingBox().size.width / 2;
    const float colliderHalf = view->collider()->getBoundingBox().size.width / 2;
    ASSERT_LT(towelHalf + 15, colliderHalf);
    const Vec2 beside = drop->getPosition() + Vec2{towelHalf + drop->getBoundingBox().size.width / 2 + 5, 0};
    for (int i = 0; i < 5; ++i)
        player.bot.moveTo(beside);
    ASSERT_TRUE(view->collider()->getBoundingBox().intersectsRect(drop->getBoundingBox()));
    EXPECT_EQ(drop->getOpacity(), 255);
    // Under the towel: -10 a move.
    player.bot.moveTo(drop->getPosition());
    EXPECT_EQ(drop->getOpacity(), 245);
    ASSERT_TRUE(player.bot.sweep(
        player.cellPoints(), {0, 0}, [&] { return view->heldTool() == 0; }, 200));
    player.bot.lift();
    for (int k = 1; k <= 80; ++k) {
        EXPECT_EQ(cells.drop(k)->getOpacity(), 0);
        EXPECT_EQ(cells.drop(k)->getTag(), 0);
    }
    // The towel's end ends the drop run and brings the cream and honey.
    const size_t mark = h.mark();
    ASSERT_TRUE(player.waitForStepAfter(5, 2));
    EXPECT_EQ(view->towel()->getOpacity(), 254);
    EXPECT_EQ(view->towel()->getPosition(), Vec2(273, 908));
    h.advance(3);
    for (int k = 1; k <= 80; ++k)
        EXPECT_EQ(cells.drop(k)->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(h.count("effect", "play Panel Exit.mp3", mark), 2u);
    EXPECT_EQ(h.count("effect", "play Panel Entry.mp3", mark), 2u);
    EXPECT_EQ(view->pickSprite(BathSpaView::kCream)->getOpacity(), 255);
    EXPECT_EQ(view->pickSprite(BathSpaView::kHoney)->getOpacity(), 150);
    EXPECT_EQ(view->currentHintIndex(), 7);
}

TEST(BathRelease, PutDownEarlyEachThingGoesHomeAndStaysDue) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    BathPlayer player(h, view);
    struct ReleaseCase {
        int step;
        int tool;
    };
    // Steps 3 (soap), 4 (shower) and 5 (towel).
    const ReleaseCase cases[] = {
        {3, BathSpaView::kSoap},
        {4, BathSpaView::kShower},
        {5, BathSpaView::kTowel},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(rig.playTo(c.step));
        Sprite* due = view->pickSprite(c.tool);
        player.bot.pickUp(due);
        ASSERT_EQ(view->heldTool(), c.tool);
        const std::vector<Vec2> cells = player.cellPoints();
        for (int i = 0; i < 20; ++i)
            player.bot.moveTo(cells[static_cast<size_t>(i) % 5] - spatest::bathColliderOffset(c.tool));
        const int progress = view->treatmentFrame().cells.foam(1)->getOpacity() +
                             view->treatmentFrame().cells.drop(1)->getOpacity();
        const size_t mark = h.mark();
        player.bot.lift();
        EXPECT_NE(h.find("effects", "stop-all", mark), nullptr);
        EXPECT_EQ(h.count("effect", "play Tool Entry & Exit 1.mp3", mark), 1u);
        EXPECT_TRUE(h.findByPicture("SettingItem1.png")->isVisible());
        ASSERT_TRUE(h.waitUntil([&] { return view->heldTool() == 0; }, 1));
        EXPECT_NEAR(h.now() - rig.game.timeOf("effect", "play Tool Entry & Exit 1.mp3", mark), 0.5,
                    kTolerance);
        EXPECT_EQ(due->getOpacity(), 255);
        EXPECT_GT((c.tool == BathSpaView::kShower ? view->wallShower() : due)->getNumberOfRunningActions(),
                  0u);
        if (c.tool == BathSpaView::kShower) {
            EXPECT_EQ(view->heldShower()->getPosition(), Vec2(100000, 100000));
            EXPECT_TRUE(view->wallShower()->isVisible());
        }
        // Progress kept.
        EXPECT_EQ(view->treatmentFrame().cells.foam(1)->getOpacity() +
                      view->treatmentFrame().cells.drop(1)->getOpacity(),
                  progress);
        EXPECT_EQ(view->currentStep(), c.step);
        ASSERT_TRUE(player.bot.waitForInput(1));
    }
}

// --- steps 6 to 11: paint, rinse, towel ---

TEST(BathPaint, StrokesEraseFromThePickPointAndMarkersCountUnderTheCollider) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    ASSERT_TRUE(rig.playTo(6));
    BathPlayer player(h, view);
    eng::RenderTexture* rt = view->treatmentFrame().snapshot.texture();
    ASSERT_NE(rt, nullptr);
    rt->clearLog();
    Sprite* bowl = view->pickSprite(BathSpaView::kCream);
    ASSERT_TRUE(player.waitForDue(bowl));
    player.bot.pickUp(bowl);
    ASSERT_EQ(view->heldTool(), BathSpaView::kCream);
    EXPECT_TRUE(view->isSnapshotTaken());
    EXPECT_TRUE(view->creamMask()->isVisible());
    EXPECT_FALSE(view->honeyMask()->isVisible());
    // The snapshot: the girl, the three dirt layers and both water fronts.
    std::vector<std::string> drawn;
    for (const auto& op : rt->log())
        if (op.kind == eng::RenderTextureOp::Visit) drawn.push_back(op.picture);
    const std::vector<std::string> layers = {"Spa_Chacrter.png",
                                             "SpaHunnyDurt.png",
                                             "SpaCreamDurt.png",
                                             "SpaShopDurt.png",
                                             "SpaViewTubeWater_1Frent.png",
                                             "SpaViewTubeWater_1Frent.png"};
    EXPECT_EQ(drawn, layers);
    // Moves of 2 or less erase nothing, however many.
    const Vec2 start = view->creamHand()->getPosition();
    const size_t stamps = rt->stampCount();
    for (int i = 1; i <= 10; ++i)
        player.bot.moveTo(start + Vec2{2.f * static_cast<float>(i), 0});
    EXPECT_EQ(rt->stampCount(), stamps);
    // 5.9 units draw 5 stamps.
    player.bot.moveTo(start + Vec2{20 + 5.9f, 0});
    EXPECT_EQ(rt->stampCount(), stamps + 5);
    // Released and picked again: no second snapshot.
    player.bot.lift();
    ASSERT_TRUE(player.bot.waitForInput(1.5));
    rt->clearLog();
    player.bot.pickUp(bowl);
    ASSERT_EQ(view->heldTool(), BathSpaView::kCream);
    for (const auto& op : rt->log())
        EXPECT_NE(op.kind, eng::RenderTextureOp::Clear);
    // Markers count by the collider's box: the step ends at 76 of 80.
    ASSERT_TRUE(player.bot.sweep(
        player.cellPoints(), {0, 0}, [&] { return view->heldTool() == 0; }, 5));
    player.bot.lift();
    EXPECT_EQ(rt->log().back().kind, eng::RenderTextureOp::Clear);
    for (int k = 1; k <= 80; ++k)
        EXPECT_EQ(view->treatmentFrame().cells.drop(k)->getTag(), 0);
    ASSERT_TRUE(player.waitForStepAfter(6, 2));
    EXPECT_EQ(view->pickSprite(BathSpaView::kCream)->getOpacity(), 254);
    EXPECT_EQ(view->creamHand()->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(view->showerZone()->getOpacity(), 255);
    EXPECT_EQ(view->currentHintIndex(), 5);
}

TEST(BathRinse, EachCountedDropTakesThreeAndAHalfOffTheDirtAndTheMask) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    ASSERT_TRUE(rig.playTo(7));
    BathPlayer player(h, view);
    player.bot.pickUp(view->showerZone());
    ASSERT_EQ(view->heldTool(), BathSpaView::kMaskShower);
    const treatment::ProgressCells& cells = view->treatmentFrame().cells;
    const Vec2 offset = spatest::bathColliderOffset(BathSpaView::kMaskShower);
    // Cell by cell in table order, the collider meets new drops; the dirt
    // and the mask lose 4 for each (255 - 3.5 truncates to 251, ...), and
    // the last 3 go in one.
    int lastCount = 0;
    for (const Vec2& p : player.cellPoints()) {
        if (view->heldTool() == 0) break;
        player.bot.moveTo(p - offset);
        const int count = view->currentDoneCount();
        if (count == lastCount || view->heldTool() == 0) continue;
        lastCount = count;
        const int expected = std::max(0, 255 - 4 * count);
        EXPECT_EQ(view->creamDirt()->getOpacity(), expected) << count;
        EXPECT_EQ(view->creamMask()->getOpacity(), expected) << count;
        // A drop that counted is full and done at once.
        for (int k = 1; k <= 80; ++k)
            if (cells.drop(k)->getTag() == kDoneTag) {
                EXPECT_EQ(cells.drop(k)->getOpacity(), 255);
            }
    }
    ASSERT_TRUE(player.bot.sweep(
        player.cellPoints(), offset, [&] { return view->heldTool() == 0; }, 20));
    player.bot.lift();
    EXPECT_EQ(view->creamDirt()->getOpacity(), 0);
    EXPECT_EQ(view->creamDirt()->getTag(), kDoneTag);
    EXPECT_EQ(view->creamMask()->getOpacity(), 0);
    EXPECT_EQ(view->honeyDirt()->getOpacity(), 255);
    for (int k = 1; k <= 80; ++k)
        EXPECT_EQ(cells.drop(k)->getTag(), kDoneTag);
    ASSERT_TRUE(player.waitForStepAfter(7, 2));
    EXPECT_EQ(view->wallShower()->getPosition(), Vec2(163, 714));
    EXPECT_EQ(view->towel()->getOpacity(), 255);
    EXPECT_EQ(view->currentHintIndex(), 6);
}

// --- the honey, the last rinse and the level end ---

TEST(BathHoney, TheHoneyTakesAFreshSnapshotWithItsOwnMask) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    ASSERT_TRUE(rig.playTo(9));
    EXPECT_FALSE(view->isSnapshotTaken());
    EXPECT_EQ(view->currentHintIndex(), 8);
    eng::RenderTexture* rt = view->treatmentFrame().snapshot.texture();
    rt->clearLog();
    BathPlayer player(h, view);
    player.bot.pickUp(view->pickSprite(BathSpaView::kHoney));
    ASSERT_EQ(view->heldTool(), BathSpaView::kHoney);
    EXPECT_TRUE(view->isSnapshotTaken());
    EXPECT_TRUE(view->honeyMask()->isVisible());
    ASSERT_FALSE(rt->log().empty());
    EXPECT_EQ(rt->log().front().kind, eng::RenderTextureOp::Clear);
    // The cream rinse left its dirt layer at 0 in the picture drawn.
    EXPECT_EQ(view->creamDirt()->getOpacity(), 0);
    // The stamps fall under the collider, 90 left and 50 up.
    rt->clearLog();
    const Vec2 at = view->heldHoney()->getPosition();
    player.bot.moveTo(at + Vec2{0, 3.5f});
    std::vector<Vec2> stamps;
    for (const auto& op : rt->log())
        if (op.kind == eng::RenderTextureOp::Visit) stamps.push_back(op.position);
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_NEAR(stamps[0].x, at.x - 90, 1e-3);
    EXPECT_NEAR(stamps[0].y, at.y + 50, 1e-3);
}

TEST(BathLevelEnd, BothSlicesTappedOffEndTheLevelOnce) {
    BathRig rig;
    testsupport::GameHarness& h = rig.h();
    BathSpaView* view = rig.view;
    ASSERT_TRUE(rig.playTo(12));
    // The last pair leaves; the slices answer only once the tap hint shows.
    EXPECT_NE(view->eyeSlice(1)->getTag(), kDoneTag);
    const size_t mark = h.mark();
    h.tap(worldOf(view->eyeSlice(1)));
    EXPECT_TRUE(view->eyeSlice(1)->isVisible());
    ASSERT_TRUE(h.waitUntil([&] { return view->eyeSlice(1)->getTag() == kDoneTag; }, 2));
    EXPECT_TRUE(view->hintHand()->isVisible());
    EXPECT_EQ(view->eyeSlice(2)->getTag(), kDoneTag);
    EXPECT_EQ(view->eyeSlice(2)->getOpacity(), 255);
    // The first tap takes one slice.
    const size_t tap = h.mark();
    h.tap(worldOf(view->eyeSlice(1)));
    EXPECT_EQ(view->eyeSlice(1)->getTag(), 0);
    EXPECT_EQ(view->eyeSlice(2)->getTag(), kDoneTag);
    EXPECT_FALSE(view->hintHand()->isVisible());
    EXPECT_EQ(h.count("effect", "play Tap.mp3", tap), 1u);
    EXPECT_TRUE(view->treatmentFrame().inputLocked());
    h.advance(0.6);
    EXPECT_FALSE(view->eyeSlice(1)->isVisible());
    EXPECT_EQ(h.count("store", "set IsViewDone_1 true", mark), 0u);
    // A second tap on the falling slice's spot does nothing; the lock is on.
    h.tap(worldOf(view->eyeSlice(2)));
    EXPECT_EQ(view->eyeSlice(2)->getTag(), kDoneTag);
    ASSERT_TRUE(h.waitUntil([&] { return !view->treatmentFrame().inputLocked(); }, 1));
    const Vec2 slice2 = view->eyeSlice(2)->getPosition();
    h.tap(worldOf(view->eyeSlice(2)));
    const double tapped = h.now();
    ASSERT_TRUE(h.waitUntil([&] { return h.count("store", "set IsViewDone_1 true", mark) == 1; }, 2));
    EXPECT_NEAR(h.now() - tapped, 0.5, 2 * kTolerance);
    EXPECT_FALSE(view->eyeSlice(2)->isVisible());
    EXPECT_NEAR(view->eyeSlice(2)->getPosition().y, slice2.y - 300, 0.01);
    // The fan opened, the level stored and the cheer, the next button: once.
    h.advance(2);
    EXPECT_EQ(h.count("store", "set IsViewDone_1 true", mark), 1u);
    EXPECT_EQ(h.count("effect", "play Kids Cheering Sound Effect.mp3", mark), 1u);
    EXPECT_EQ(h.findByPicture("SettingItem1.png")->getOpacity(), 254);
    EXPECT_TRUE(view->panel()->nextButton->isVisible());
}

} // namespace
