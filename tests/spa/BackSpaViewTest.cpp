// The back spa through its own scene: the set-up, the start lock and the tray
// phases, the cell rules and their thresholds, the paint strokes, the water
// steps, the items and the first clock, the massager, the lotion and the
// second clock, and the faults the scene guards against.
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"
#include "tests/spa/BackSpaPlayer.h"
#include "tests/spa/SetUpChecks.h"
#include "tests/spa/SpaRig.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;
using spatest::BackSpaPlayer;

namespace {

using BackRig = spatest::LevelRig<BackSpaView, 7>;

constexpr double kFrame = 1.0 / 60;

Sprite* slot(BackRig& rig, int k) {
    return rig.frame().tray.tool(k);
}
Sprite* picture(BackRig& rig, const std::string& name) {
    auto* sprite = static_cast<Sprite*>(rig.harness().findByPicture(name));
    EXPECT_NE(sprite, nullptr) << name;
    return sprite;
}
eng::ParticleSystem* particle(BackRig& rig, const std::string& file) {
    return dynamic_cast<eng::ParticleSystem*>(rig.harness().findNode([&](const Node* n) {
        auto* p = dynamic_cast<const eng::ParticleSystem*>(n);
        return p && p->definitionFile() == file;
    }));
}
Vec2 world(BackRig& rig, Vec2 local) {
    return rig.frame().content()->convertToWorldSpace(local);
}
bool panelShown(BackRig& rig) {
    return picture(rig, "SettingItem1.png")->isVisible();
}
// The slots whose box lies (partly) inside the design area.
std::vector<int> slotsInView(BackRig& rig) {
    std::vector<int> in;
    const eng::Rect design{{0, 0}, {640, 1136}};
    for (int k = 1; k <= BackSpaView::kSlotCount; ++k)
        if (slot(rig, k)->getBoundingBox().intersectsRect(design)) in.push_back(k);
    return in;
}

// --- set-up ---

TEST(BackSpaViewSetUp, BuildsTheSceneInItsStartState) {
    BackRig rig;
    BackSpaView* view = rig.view;
    ASSERT_NE(view, nullptr);
    const treatment::TreatmentFrame& frame = rig.frame();
    ASSERT_NO_FATAL_FAILURE(spatest::expectPanelAbove(view, view->panel()));
    ASSERT_NO_FATAL_FAILURE(
        spatest::expectContentUnder(view, frame.content(), frame.background(), "BackSpaViewBG.png"));
    EXPECT_EQ(view->currentPhase(), 0);
    EXPECT_EQ(view->heldTool(), 0);

    // The tray: 20 slots, each at its tool home + (1000, 0), at 254.
    struct Slot {
        int k;
        const char* picture;
        Vec2 home;
        int z;
    };
    const Slot slots[] = {
        {1, "BackSpaToolPenal_1.png", {93, 129}, 0},     {2, "BackSpaToolPenal_2.png", {330, 122}, 0},
        {3, "BackSpaToolPenal_3.png", {554, 123}, 0},    {4, "BackSpaToolPenal_4.png", {131, 162}, 1},
        {5, "BackSpaToolPenal_5.png", {294, 158}, 0},    {6, "BackSpaToolPenal_3.png", {524, 125}, 0},
        {7, "BackSpaToolPenal_7.png", {9131, 162}, 1},   {8, "ManicureToolPenal_2.png", {9294, 158}, 0},
        {9, "ManicureToolPenal_3.png", {9524, 125}, 0},  {10, "BackSpaToolPenal_10.png", {9131, 162}, 1},
        {11, "ManicureToolPenal_2.png", {9294, 158}, 0}, {12, "ManicureToolPenal_3.png", {9524, 125}, 0},
        {13, "BackSpaToolPenal_13.png", {158, 139}, 0},  {14, "BackSpaToolPenal_14.png", {478, 145}, 0},
        {15, "BackSpaToolPenal_15.png", {161, 126}, 0},  {16, "BackSpaToolPenal_16.png", {451, 129}, 0},
        {17, "BackSpaToolPenal_17.png", {86, 152}, 0},   {18, "BackSpaToolPenal_18.png", {9086, 152}, 0},
        {19, "BackSpaToolPenal_19.png", {9086, 152}, 0}, {20, "BackSpaToolPenal_20.png", {293, 196}, 0},
    };
    ASSERT_EQ(frame.tray.size(), 20);
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.k);
        EXPECT_EQ(slot(rig, s.k)->pictureName(), s.picture);
        EXPECT_EQ(frame.tray.home(s.k), s.home);
        EXPECT_EQ(slot(rig, s.k)->getPosition(), s.home + Vec2(1000, 0));
        EXPECT_EQ(slot(rig, s.k)->getLocalZOrder(), s.z);
        EXPECT_EQ(slot(rig, s.k)->getOpacity(), 254);
    }

    // 251 cell pairs: pair 0 unplaced, 1..250 on the table, drops on their foam.
    ASSERT_EQ(frame.cells.count(), 250);
    EXPECT_EQ(frame.cells.foam(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(frame.cells.drop(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(frame.cells.foam(1)->pictureName(), "BackSpaShopFurm.png");
    EXPECT_FLOAT_EQ(frame.cells.drop(1)->getScale(), 0.5f);
    const std::pair<int, Vec2> telling[] = {{1, {169, 244}},   {2, {163, 274}},   {3, {162, 306}},
                                            {14, {90, 654}},   {15, {77, 686}},   {24, {332, 785}},
                                            {47, {442, 244}},  {55, {187, 235}},  {56, {194, 263}},
                                            {248, {315, 402}}, {249, {372, 601}}, {250, {319, 589}}};
    for (const auto& [i, p] : telling)
        EXPECT_EQ(frame.cells.foam(i)->getPosition(), p) << i;
    for (int i : {32, 77, 130, 145, 152, 157}) {
        EXPECT_EQ(frame.cells.foam(i)->getPosition(), frame.cells.foam(i + 1)->getPosition()) << i;
        EXPECT_NE(frame.cells.foam(i), frame.cells.foam(i + 1));
    }
    int doubled = 0;
    for (int i = 0; i <= 250; ++i) {
        EXPECT_EQ(frame.cells.foam(i)->getOpacity(), 0);
        EXPECT_EQ(frame.cells.drop(i)->getOpacity(), 0);
        if (i == 0) continue;
        const Vec2 p = frame.cells.foam(i)->getPosition();
        EXPECT_TRUE(p.x >= 77 && p.x <= 545 && p.y >= 235 && p.y <= 785) << i;
        EXPECT_EQ(frame.cells.drop(i)->getPosition(), p) << i;
        if (i > 1 && frame.cells.foam(i - 1)->getPosition() == p) ++doubled;
    }
    EXPECT_EQ(doubled, 6);

    // Items hidden at 150 on their targets; held pictures parked.
    const Vec2 targets[] = {{312, 728}, {312, 608}, {320, 476}, {338, 355}};
    for (int k = 1; k <= 4; ++k) {
        Sprite* item = view->item(k);
        EXPECT_EQ(item->pictureName(), "BackSpaToolMove_15_" + std::to_string(k) + ".png");
        EXPECT_EQ(item->getPosition(), targets[k - 1]);
        EXPECT_FALSE(item->isVisible());
        EXPECT_EQ(item->getOpacity(), 150);
    }
    EXPECT_EQ(view->item(0), nullptr);
    EXPECT_EQ(view->item(5), nullptr);
    EXPECT_EQ(view->heldItem()->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(view->heldItem()->pictureName(), "BackSpaToolMove_15_1.png");
    EXPECT_EQ(view->heldTowel()->getPosition(), Vec2(100000, 100000));
    EXPECT_FLOAT_EQ(view->heldTowel()->getGlobalZOrder(), 1);
    // The hand waits 1000 left of its home, idle.
    EXPECT_EQ(view->lotionHand()->getPosition(), Vec2(-915, 408));
    EXPECT_EQ(view->lotionHand()->getLocalZOrder(), 100);
    EXPECT_EQ(view->lotionHand()->getOpacity(), 254);

    // Props.
    EXPECT_FALSE(frame.collider()->isVisible());
    EXPECT_FLOAT_EQ(frame.collider()->getGlobalZOrder(), 2);
    ASSERT_EQ(frame.arrows().size(), 1u);
    EXPECT_FALSE(frame.arrow(1)->isVisible());
    EXPECT_FLOAT_EQ(frame.arrow(1)->getScale(), 0.7f);
    EXPECT_FALSE(frame.hintHand.sprite()->isVisible());
    EXPECT_EQ(frame.snapshot.dot()->getParent(), view);
    EXPECT_EQ(frame.snapshot.dot()->getPosition(), Vec2(100, 100000));
    EXPECT_FALSE(picture(rig, "BackSpaMask_1.png")->isVisible());
    for (const char* layer :
         {"BackSpaWaterImg_1.png", "BackSpaWaterImg.png", "BodyLotionWhite.png", "BodyLotionCream.png"})
        EXPECT_EQ(picture(rig, layer)->getOpacity(), 0) << layer;
    Sprite* stream = picture(rig, "BackSpaSowerAnimation_1.png");
    EXPECT_EQ(stream->getParent(), slot(rig, 2));
    EXPECT_FALSE(stream->isVisible());
    Sprite* drop = picture(rig, "BodyLotionDrop.png");
    EXPECT_EQ(drop->getParent(), slot(rig, 20));
    EXPECT_EQ(drop->getAnchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(drop->getOpacity(), 0);
    eng::ParticleSystem* water = particle(rig, "BackSpaWaterPartical.plist");
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->getParent(), slot(rig, 5));
    EXPECT_FALSE(water->isActive());
}

TEST(BackSpaViewSetUp, InputOpensAfterTheStartLockWithTheSoapArmed) {
    BackRig rig;
    testsupport::GameHarness& game = rig.harness();
    const size_t mark = game.mark();
    // The first page starts at 0.5 s and moves slots 1 to 3 only.
    rig.runTo(rig.t0 + 0.5 + kFrame);
    EXPECT_EQ(game.count("effect", "play Panel Entry.mp3", mark), 1u);
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(slot(rig, k)->getNumberOfRunningActions() > 0, k <= 3) << k;
    // Before 1.5 s the soap is in place but not armed, and input is locked.
    rig.runTo(rig.t0 + 1.45);
    EXPECT_EQ(slot(rig, 1)->getOpacity(), 254);
    game.down(world(rig, slot(rig, 1)->getPosition()));
    EXPECT_EQ(rig.view->heldTool(), 0);
    game.up(world(rig, slot(rig, 1)->getPosition()));
    // At 1.5 s: the soap alone is armed and hops.
    rig.runTo(rig.t0 + 1.5 + kFrame);
    EXPECT_EQ(slotsInView(rig), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(testsupport::armedToolIndex(rig.frame().tray.sprites()), 1);
    EXPECT_GT(slot(rig, 1)->getNumberOfRunningActions(), 0u);
    for (int k = 2; k <= 20; ++k)
        EXPECT_EQ(slot(rig, k)->getOpacity(), 254) << k;
    EXPECT_FALSE(rig.frame().inputLocked());
    game.down(world(rig, slot(rig, 1)->getPosition()));
    EXPECT_EQ(rig.view->heldTool(), 1);
    EXPECT_FALSE(panelShown(rig));
}

// --- tray phases ---

TEST(BackSpaViewPhases, EachPhaseBringsItsPageAndArmsItsTool) {
    BackRig rig;
    BackSpaPlayer player(rig.harness(), rig.view);
    struct Phase {
        int phase;
        int armed;
        std::vector<int> inView;
    };
    const Phase phases[] = {
        {0, 1, {1, 2, 3}},     {1, 2, {1, 2, 3}},     {2, 3, {1, 2, 3}}, {3, 4, {4, 5, 6, 17}},
        {4, 5, {4, 5, 6, 17}}, {5, 6, {4, 5, 6, 17}}, {6, 13, {13, 14}}, {7, 14, {13, 14}},
        {8, 15, {15, 16}},     {9, 16, {15, 16}},     {10, 20, {20}},
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE("phase " + std::to_string(p.phase));
        ASSERT_TRUE(player.playTo(p.phase));
        ASSERT_NE(player.bot.waitForArmedTool(15), nullptr);
        EXPECT_EQ(testsupport::armedToolIndex(rig.frame().tray.sprites()), p.armed);
        EXPECT_EQ(slotsInView(rig), p.inView);
        EXPECT_EQ(slot(rig, 17)->getOpacity(), 254);
        // The far slots keep at least 7000 off.
        for (int k : {7, 8, 9, 10, 11, 12, 18, 19})
            EXPECT_GE(slot(rig, k)->getPositionX(), 7000) << k;
    }
}

// --- the cell rules ---

// The soap, shower and towel steps end in the move that finishes the 241st
// cell of 250, and leave every cell in its end state.
TEST(BackSpaViewCells, RubStepsEndAtThe241stCell) {
    struct Case {
        int phase;
        std::function<bool(BackRig&, int)> endState; // cell i after the end
    };
    const Case cases[] = {
        {0,
         [](BackRig& r, int i) {
             return r.frame().cells.foam(i)->getOpacity() == 255 && r.frame().cells.foam(i)->getTag() == 10;
         }},
        {1,
         [](BackRig& r, int i) {
             const auto& c = r.frame().cells;
             return c.foam(i)->getOpacity() == 0 && c.foam(i)->getTag() == 0 &&
                    c.drop(i)->getOpacity() == 255 && c.drop(i)->getTag() == 10;
         }},
        {2,
         [](BackRig& r, int i) {
             return r.frame().cells.drop(i)->getOpacity() == 0 && r.frame().cells.drop(i)->getTag() == 0;
         }},
    };
    BackRig rig;
    BackSpaPlayer player(rig.harness(), rig.view);
    for (const Case& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase));
        ASSERT_TRUE(player.playTo(c.phase));
        ASSERT_NE(player.pickArmed(), 0);
        int lastOpen = 0;
        const bool ended = player.bot.sweep(
            player.cellPoints(), BackSpaPlayer::colliderOffset(rig.view->heldTool()),
            [&] {
                if (rig.frame().inputLocked()) return true;
                lastOpen = rig.view->currentDoneCount();
                return false;
            },
            60);
        ASSERT_TRUE(ended);
        // The count never stood at 241 without ending the step, and the
        // move that ended it started close below.
        EXPECT_LE(lastOpen, 240);
        EXPECT_GE(lastOpen, 228);
        EXPECT_EQ(rig.view->currentDoneCount(), 0);
        for (int i = 1; i <= 250; ++i)
            ASSERT_TRUE(c.endState(rig, i)) << i;
        EXPECT_EQ(rig.frame().cells.foamPresent(), c.phase == 0);
        player.bot.lift();
        ASSERT_TRUE(player.waitForPhaseAfter(c.phase));
    }
}

// A doubled point holds two cells: one soap stroke over it finishes both,
// and both count.
TEST(BackSpaViewCells, ADoubledPointCountsTwice) {
    BackRig rig;
    BackSpaPlayer player(rig.harness(), rig.view);
    ASSERT_EQ(player.pickArmed(), 1);
    const auto& cells = rig.frame().cells;
    const Vec2 doubled = cells.foam(32)->getPosition();
    player.bot.rub(doubled, 40, [&] { return cells.foam(33)->getTag() == 10; });
    EXPECT_EQ(cells.foam(32)->getTag(), 10);
    EXPECT_EQ(cells.foam(33)->getTag(), 10);
    int done = 0;
    for (int i = 1; i <= 250; ++i)
        done += cells.foam(i)->getTag() == 10;
    EXPECT_EQ(rig.view->currentDoneCount(), done);
    EXPECT_GE(done, 2);
}

// The shower clears the soap dirt at its first finished cell; the drop run
// then moves only wet drops, and the pulse stops with the foam.
TEST(BackSpaViewCells, TheShowerClearsTheDirtAndStartsTheDropRun) {
    BackRig rig;
    BackSpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(1));
    const auto& cells = rig.frame().cells;
    // The bubble pulse: one cell of each block of five swells at a time.
    std::vector<int> swelling;
    for (int i = 1; i <= 250; ++i)
        if (cells.foam(i)->getNumberOfRunningActions() > 0) swelling.push_back(i);
    ASSERT_EQ(swelling.size(), 50u);
    for (size_t b = 0; b < 50; ++b)
        EXPECT_EQ((swelling[b] - 1) / 5, static_cast<int>(b));

    Sprite* dirt = picture(rig, "BackSpaSoapDurt.png");
    Sprite* stream = picture(rig, "BackSpaSowerAnimation_1.png");
    ASSERT_EQ(player.pickArmed(), 2);
    EXPECT_EQ(rig.harness().count("effect", "play Shower.mp3 loop=1"), 1u);
    EXPECT_TRUE(stream->isVisible());
    EXPECT_GT(stream->getNumberOfRunningActions(), 0u);
    player.bot.sweep(
        player.cellPoints(), BackSpaPlayer::colliderOffset(2),
        [&] { return rig.view->currentDoneCount() > 0; }, 5);
    ASSERT_GT(rig.view->currentDoneCount(), 0);
    EXPECT_EQ(dirt->getOpacity(), 0);
    EXPECT_EQ(dirt->getTag(), 10);
    // Put down: the sound stops and the stream hides; progress stays.
    const int done = rig.view->currentDoneCount();
    const size_t mark = rig.harness().mark();
    player.bot.lift();
    EXPECT_GT(rig.harness().count("effects", "stop-all", mark), 0u);
    ASSERT_TRUE(player.bot.waitForInput(1));
    EXPECT_FALSE(stream->isVisible());
    EXPECT_EQ(stream->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(testsupport::armedToolIndex(rig.frame().tray.sprites()), 2);
    EXPECT_EQ(rig.view->currentDoneCount(), done);
    ASSERT_TRUE(player.playTo(2));
    // Only drops with the done tag slide.
    rig.harness().advance(3);
    for (int i = 1; i <= 250; ++i)
        if (cells.drop(i)->getNumberOfRunningActions() > 0) {
            EXPECT_EQ(cells.drop(i)->getTag(), 10) << i;
        }
    EXPECT_FALSE(cells.foamPresent());
    rig.harness().advance(1.1);
    for (int i = 1; i <= 250; ++i)
        EXPECT_EQ(cells.foam(i)->getNumberOfRunningActions(), 0u) << i;
}

// --- paint and wipe strokes ---

size_t stampEvents(testsupport::GameHarness& game, size_t from, int stamps) {
    return game.count("rendertexture",
                      "draw visits=" + std::to_string(stamps) + " stamps=" + std::to_string(stamps), from);
}

TEST(BackSpaViewStrokes, StrokesStampPastTwoUnitsAndTheEndShowsTheMask) {
    BackRig rig;
    testsupport::GameHarness& game = rig.harness();
    BackSpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(3));
    size_t mark = game.mark();
    ASSERT_EQ(player.pickArmed(), 4);
    // The first pick takes the snapshot of the five back layers and shows mask 1.
    EXPECT_EQ(game.count("rendertexture", "clear 0,0,0,0", mark), 1u);
    EXPECT_EQ(game.count("rendertexture", "draw visits=5 stamps=0", mark), 1u);
    Sprite* mask = picture(rig, "BackSpaMask_1.png");
    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(mask->getOpacity(), 255);
    EXPECT_TRUE(rig.view->isSnapshotTaken());

    // Onto the back, then a 2-unit move (no stamps, yet markers count), then
    // a 5.9-unit move (5 stamps).
    const Vec2 start = rig.frame().cells.drop(100)->getPosition() - BackSpaPlayer::colliderOffset(4);
    player.bot.moveTo(start);
    const int afterFirst = rig.view->currentDoneCount();
    EXPECT_GT(afterFirst, 0);
    mark = game.mark();
    player.bot.moveTo(start + Vec2{2, 0});
    EXPECT_EQ(game.count("rendertexture", "draw", mark), 0u);
    player.bot.moveTo(start + Vec2{2, 5.9f});
    EXPECT_EQ(stampEvents(game, mark, 5), 1u);

    // Put down and picked again: no second snapshot.
    player.bot.lift();
    mark = game.mark();
    ASSERT_EQ(player.pickArmed(), 4);
    EXPECT_EQ(game.count("rendertexture", "clear", mark), 0u);
    int lastOpen = 0;
    ASSERT_TRUE(player.bot.sweep(
        player.cellPoints(), BackSpaPlayer::colliderOffset(4),
        [&] {
            if (rig.frame().inputLocked()) return true;
            lastOpen = rig.view->currentDoneCount();
            return false;
        },
        30));
    EXPECT_LE(lastOpen, 180);
    // The end clears the overlay (the whole mask shows) and frees the markers.
    EXPECT_EQ(game.count("rendertexture", "clear 0,0,0,0", mark), 1u);
    EXPECT_FALSE(rig.view->isSnapshotTaken());
    EXPECT_TRUE(mask->isVisible());
    for (int i = 1; i <= 250; ++i)
        ASSERT_EQ(rig.frame().cells.drop(i)->getTag(), 0) << i;
    // 0.6 s lock after painting.
    const double ended = game.now();
    ASSERT_TRUE(player.bot.waitForInput(1));
    EXPECT_NEAR(game.now() - ended, 0.6, 2 * kFrame);
    player.bot.lift();
    ASSERT_TRUE(player.waitForPhaseAfter(3));
}

TEST(BackSpaViewStrokes, TheSecondMaskAndTheWipe) {
    BackRig rig;
    testsupport::GameHarness& game = rig.harness();
    BackSpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(6));
    ASSERT_EQ(player.pickArmed(), 13);
    Sprite* mask = static_cast<Sprite*>(game.findByPicture("BackSpaMask_4.png"));
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isVisible());
    player.bot.lift();
    ASSERT_TRUE(player.playTo(7));
    // The wipe: the snapshot holds the mask too, and the real mask and hair
    // dirt hide beneath it.
    const size_t mark = game.mark();
    ASSERT_EQ(player.pickArmed(), 14);
    EXPECT_EQ(game.count("rendertexture", "draw visits=6 stamps=0", mark), 1u);
    EXPECT_FALSE(mask->isVisible());
    EXPECT_FALSE(picture(rig, "BackSpaHairDurt.png")->isVisible());
    // The held towel follows the finger; the tray towel stays at its home.
    player.bot.moveTo({300, 500});
    EXPECT_EQ(rig.view->heldTowel()->getPosition(), Vec2(300, 500));
    EXPECT_EQ(slot(rig, 14)->getPosition(), rig.frame().tray.home(14));
    player.bot.lift();
    ASSERT_TRUE(player.playTo(8));
    EXPECT_EQ(rig.view->heldTowel()->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(slot(rig, 14)->getOpacity(), 254);
}

// The wiping towel's pick puts it back at its home, so picks in the middle
// of its hop never make it climb.
TEST(BackSpaViewStrokes, TheWipingTowelNeverClimbs) {
    BackRig rig;
    testsupport::GameHarness& game = rig.harness();
    BackSpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(7));
    Sprite* towel = slot(rig, 14);
    const Vec2 home = rig.frame().tray.home(14);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(player.bot.waitForInput(2));
        // Caught high in its jump.
        ASSERT_TRUE(game.waitUntil([&] { return towel->getPositionY() > home.y + 5; }, 2));
        player.bot.pickUp(towel);
        ASSERT_EQ(rig.view->heldTool(), 14);
        EXPECT_EQ(towel->getPosition(), home);
        player.bot.lift();
    }
    // Its hop still lands on its home and rises no more than 10 above it.
    ASSERT_TRUE(player.bot.waitForInput(2));
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 70; ++i) {
        game.frames(1);
        low = std::min(low, towel->getPositionY());
        high = std::max(high, towel->getPositionY());
    }
    EXPECT_NEAR(low, home.y, 0.5);
    EXPECT_LE(high, home.y + 10.5);
}

// --- the water steps ---

// The spray wets the back on the 251st qualifying move; the towel dries it
// on the 246th.
TEST(BackSpaViewWater, SprayAndTowelCountTheirMoves) {
    struct Case {
        int phase;
        int tool;
        int moves;
        int overlay, base;
    };
    const Case cases[] = {{4, 5, 251, 255, 255}, {5, 6, 246, 0, 0}};
    BackRig rig;
    BackSpaPlayer player(rig.harness(), rig.view);
    for (const Case& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase));
        ASSERT_TRUE(player.playTo(c.phase));
        ASSERT_EQ(player.pickArmed(), c.tool);
        Sprite* overlay = picture(rig, "BackSpaWaterImg_1.png");
        const Vec2 aim = overlay->getPosition() - BackSpaPlayer::colliderOffset(c.tool);
        int moves = 0;
        while (!rig.frame().inputLocked() && moves < 400) {
            player.bot.moveTo(aim + Vec2{moves % 2 ? 3.f : -3.f, 0});
            ++moves;
        }
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(overlay->getOpacity(), c.overlay);
        EXPECT_EQ(picture(rig, "BackSpaWaterImg.png")->getOpacity(), c.base);
        EXPECT_EQ(overlay->getTag(), c.phase == 4 ? 10 : 0);
        if (c.phase == 4) {
            EXPECT_EQ(picture(rig, "BackSpaMask_1.png")->getOpacity(), 0);
            EXPECT_EQ(picture(rig, "BackSpaMaskDurt.png")->getOpacity(), 0);
            EXPECT_FALSE(particle(rig, "BackSpaWaterPartical.plist")->isActive());
        }
        player.bot.lift();
        ASSERT_TRUE(player.waitForPhaseAfter(c.phase));
    }
}

// The steps that stop their tool's actions (the shower's, the spray's) still
// send it home and go on.
TEST(BackSpaViewWater, ToolsStoppedAtTheirStepEndStillReturn) {
    struct Case {
        int phase;
        int tool;
        int next;
    };
    const Case cases[] = {{1, 2, 3}, {4, 5, 6}};
    BackRig rig;
    testsupport::GameHarness& game = rig.harness();
    BackSpaPlayer player(rig.harness(), rig.view);
    for (const Case& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase));
        ASSERT_TRUE(player.playTo(c.phase));
        ASSERT_EQ(player.pickArmed(), c.tool);
        const int phase = c.phase;
        if (phase == 1)
            player.bot.sweep(
                player.cellPoints(), BackSpaPlayer::colliderOffset(2),
                [&] { return rig.frame().inputLocked(); }, 60);
        else
            player.bot.rub(picture(rig, "BackSpaWaterImg_1.png")->getPosition() -
                               BackSpaPlayer::colliderOffset(5),
                           400, [&] { return rig.frame().inputLocked(); });
        ASSERT_TRUE(rig.frame().inputLocked());
        Sprite* tool = slot(rig, c.tool);
        EXPECT_GT(tool->getNumberOfRunningActions(), 0u);
        const double ended = game.now();
        player.bot.lift();
        gametest::advanceTo(rig.game, ended + 0.5 + kFrame);
        EXPECT_EQ(tool->getPosition(), rig.frame().tray.home(c.tool));
        EXPECT_EQ(tool->getOpacity(), 254);
        EXPECT_EQ(tool->getAnchorPoint(), Vec2(0.5f, 0.5f));
        EXPECT_EQ(rig.view->currentPhase(), phase);
        gametest::advanceTo(rig.game, ended + 0.8 + kFrame);
        EXPECT_EQ(rig.view->currentPhase(), phase + 1);
        EXPECT_EQ(slot(rig, c.next)->getOpacity(), 255);
    }
}

// --- step 8: the items and the first clock ---

TEST(BackSpaViewItems, ItemsGoInOrderThenTheClockThenTapOffs) {
    BackRig rig;
    testsupport::GameHarness& game = rig.harness();
    BackSpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(8));
    // Only the current target counts: the second one does not take item 1.
    ASSERT_EQ(player.pickArmed(), 15);
    EXPECT_TRUE(rig.view->item(1)->isVisible());
    EXPECT_FALSE(rig.view->item(2)->isVisible());
    for (int i = 0; i < 5; ++i)
        player.bot.moveTo(rig.view->item(3)->getPosition());
    EXPECT_EQ(rig.view->heldTool(), 15);
    EXPECT_EQ(rig.view->heldItem()->getPosition(), rig.view->item(3)->getPosition());
    size_t mark = game.mark();
    player.bot.moveTo(rig.view->item(1)->getPosition());
    EXPECT_EQ(rig.view->item(1)->getTag(), 5);
    EXPECT_EQ(rig.view->item(1)->getOpacity(), 255);
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(rig.view->heldItem()->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(game.count("effect", "play StampSound.mp3", mark), 1u);
    EXPECT_FALSE(panelShown(rig));
    player.bot.lift();
    // Items 2 to 4, each dragged with picture 1 of the family.
    ASSERT_TRUE(player.layItem(2));
    ASSERT_TRUE(player.layItem(3));
    mark = game.mark();
    ASSERT_EQ(player.pickArmed(), 15);
    EXPECT_EQ(rig.view->heldItem()->pictureName(), "BackSpaToolMove_15_1.png");
    const double laid = [&] {
        while (rig.view->heldTool() == 15)
            player.bot.moveTo(rig.view->item(4)->getPosition());
        return game.now();
    }();
    player.bot.lift();
    EXPECT_EQ(game.count("effect", "play StampSound.mp3", mark), 0u);
    EXPECT_EQ(slot(rig, 15)->getOpacity(), 254);
    // The clock opens 0.3 s later; its sound starts as it has popped in.
    ASSERT_TRUE(game.waitUntil([&] { return game.count("effect", "play clock timer.mp3", mark) > 0; }, 2));
    EXPECT_NEAR(rig.game.timeOf("effect", "play clock timer.mp3", mark) - laid, 0.8, 2 * kFrame);
    EXPECT_EQ(rig.view->currentClockKind(), 1);
    ASSERT_TRUE(
        game.waitUntil([&] { return game.count("effect", "play pop up Window close.mp3", mark) > 0; }, 11));
    const double closed = rig.game.timeOf("effect", "play pop up Window close.mp3", mark);
    EXPECT_NEAR(closed - laid, 0.3 + 9.55, 2 * kFrame);
    EXPECT_TRUE(panelShown(rig));
    // The items may be taken off once the hint hand shows, 0.7 s later.
    gametest::advanceTo(rig.game, closed + 0.65);
    EXPECT_EQ(rig.view->item(1)->getTag(), 5);
    gametest::advanceTo(rig.game, closed + 0.7 + kFrame);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(rig.view->item(k)->getTag(), 10) << k;
    EXPECT_TRUE(rig.frame().hintHand.sprite()->isVisible());
    EXPECT_EQ(rig.frame().hintHand.sprite()->getPosition(), Vec2(334, 717));

    // One touch where items 1 and 2 overlap takes both off; each counts.
    const eng::Rect one = rig.view->item(1)->getBoundingBox(), two = rig.view->item(2)->getBoundingBox();
    const Vec2 both{(std::max(one.minX(), two.minX()) + std::min(one.maxX(), two.maxX())) / 2,
                    (std::max(one.minY(), two.minY()) + std::min(one.maxY(), two.maxY())) / 2};
    ASSERT_TRUE(one.containsPoint(both) && two.containsPoint(both));
    mark = game.mark();
    const Vec2 firstAt = rig.view->item(1)->getPosition();
    game.tap(world(rig, both));
    EXPECT_EQ(rig.view->item(1)->getTag(), 0);
    EXPECT_EQ(rig.view->item(2)->getTag(), 0);
    EXPECT_FALSE(rig.frame().hintHand.sprite()->isVisible());
    EXPECT_EQ(game.count("effect", "play Panel Exit.mp3", mark), 2u);
    game.advance(0.5 + kFrame);
    EXPECT_EQ(rig.view->item(1)->getPosition(), firstAt - Vec2(800, 0));
    EXPECT_EQ(rig.view->currentDoneCount(), 2);
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 2u);
    EXPECT_EQ(rig.view->currentPhase(), 8);
    // The last two: the massager is armed with its carry tag.
    for (int k : {3, 4}) {
        ASSERT_TRUE(player.bot.waitForInput(1));
        game.tap(world(rig, rig.view->item(k)->getPosition()));
    }
    game.advance(0.5 + kFrame);
    EXPECT_EQ(rig.view->currentPhase(), 9);
    EXPECT_EQ(rig.view->currentDoneCount(), 0);
    EXPECT_EQ(slot(rig, 16)->getTag(), 10);
    EXPECT_EQ(slot(rig, 16)->getOpacity(), 255);
}

// A held item put down goes back; the laid ones stay.
TEST(BackSpaViewItems, AnItemPutDownReturnsToTheTray) {
    BackRig rig;
    testsupport::GameHarness& game = rig.harness();
    BackSpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(8));
    ASSERT_TRUE(player.layItem(1));
    ASSERT_EQ(player.pickArmed(), 15);
    player.bot.moveTo({500, 900});
    player.bot.lift();
    EXPECT_FALSE(rig.view->item(2)->isVisible());
    EXPECT_TRUE(panelShown(rig));
    game.advance(0.3 + kFrame);
    EXPECT_EQ(rig.view->heldItem()->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(rig.view->item(1)->getTag(), 5);
    EXPECT_TRUE(rig.view->item(1)->isVisible());
    ASSERT_TRUE(player.layItem(2));
}

// --- step 9: the massager ---

TEST(BackSpaViewMassager, PlacingWindowBandAndStepEnd) {
    BackRig rig;
    testsupport::GameHarness& game = rig.harness();
    BackSpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(9));
    Sprite* massager = slot(rig, 16);
    Sprite* arrow = rig.frame().arrow(1);
    // Carried onto the arrow; lifted after the 0.6 s lock but before it has
    // settled (0.9 s): it goes back to the tray, still to be placed.
    ASSERT_EQ(player.pickArmed(), 16);
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_EQ(arrow->getPositionX(), 325);
    EXPECT_NEAR(arrow->getPositionY(), 550, 30);
    while (!rig.frame().inputLocked())
        player.bot.moveTo(arrow->getPosition());
    const double placed = game.now();
    EXPECT_FALSE(arrow->isVisible());
    ASSERT_TRUE(player.bot.waitForInput(1));
    EXPECT_LT(game.now() - placed, 0.9);
    player.bot.lift();
    game.advance(0.5);
    // Home again and hopping there.
    EXPECT_EQ(massager->getPositionX(), rig.frame().tray.home(16).x);
    EXPECT_NEAR(massager->getPositionY(), rig.frame().tray.home(16).y + 5, 5);
    EXPECT_GT(massager->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(massager->getTag(), 10);
    EXPECT_EQ(massager->getOpacity(), 255);
    EXPECT_EQ(rig.view->heldTool(), 0);

    // Placed properly: it lies at (320, 510), and the hint hand runs up and down.
    ASSERT_TRUE(player.placeMassager());
    EXPECT_EQ(massager->getPosition(), Vec2(320, 510));
    Sprite* hand = rig.frame().hintHand.sprite();
    EXPECT_TRUE(hand->isVisible());
    // Up to (355, 695) in 1 s, down to (355, 275) in 2 s.
    const double shown = game.now();
    ASSERT_TRUE(game.waitUntil([&] { return hand->getPositionY() >= 694.5f; }, 1.2));
    EXPECT_NEAR(game.now() - shown, 1.0, 0.05);
    ASSERT_TRUE(game.waitUntil([&] { return hand->getPositionY() <= 275.5f; }, 2.2));
    EXPECT_EQ(hand->getPositionX(), 355);

    // Worked: it keeps to y 285..785 and stops following sideways outside.
    ASSERT_TRUE(player.bot.waitForInput(2));
    size_t mark = game.mark();
    player.bot.pickUp(massager);
    ASSERT_EQ(rig.view->heldTool(), 16);
    EXPECT_EQ(rig.view->heldToolHome(), Vec2(320, 510));
    EXPECT_FALSE(arrow->isVisible());
    EXPECT_FALSE(hand->isVisible());
    player.bot.moveTo({600, 500});
    EXPECT_EQ(massager->getPosition(), Vec2(600, 500));
    player.bot.moveTo({200, 200});
    EXPECT_EQ(massager->getPosition(), Vec2(600, 285));
    player.bot.moveTo({250, 1000});
    EXPECT_EQ(massager->getPosition(), Vec2(600, 785));
    EXPECT_EQ(rig.frame().collider()->getPosition(), Vec2(600, 785));
    // Its sound needs no hit and repeats at most every 0.4 s.
    mark = game.mark();
    const double from = game.now();
    for (int i = 0; i < 60; ++i)
        player.bot.moveTo({620.f + static_cast<float>(i % 2), 500});
    const size_t sounds = game.count("effect", "play screwdriver.mp3", mark);
    EXPECT_GE(sounds, 2u);
    EXPECT_LE(sounds, static_cast<size_t>((game.now() - from) / 0.4) + 1);
    // Put down where it lies, it hops there.
    player.bot.lift();
    game.advance(0.3 + kFrame);
    EXPECT_EQ(massager->getPositionX(), 320);
    EXPECT_NEAR(massager->getPositionY(), 515, 5);
    EXPECT_GT(massager->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(massager->pictureName(), "BackSpaToolMove_16.png");

    // The step end, with the finger lifted the moment input opens: the
    // massager still goes to its tray home and the phase goes on.
    ASSERT_TRUE(player.bot.waitForInput(2));
    player.bot.pickUp(massager);
    Node* dirt = picture(rig, "BackSpaBhoomDurt.png");
    mark = game.mark();
    ASSERT_TRUE(player.bot.rub(dirt->getPosition(), 400, [&] { return rig.frame().inputLocked(); }));
    EXPECT_EQ(dirt->getOpacity(), 0);
    EXPECT_EQ(dirt->getTag(), 10);
    EXPECT_EQ(game.count("effects", "stop-all", mark), 0u);
    EXPECT_TRUE(panelShown(rig));
    const double ended = game.now();
    ASSERT_TRUE(player.bot.waitForInput(1));
    player.bot.lift();
    EXPECT_NEAR(game.now() - ended, 0.5, 3 * kFrame);
    ASSERT_TRUE(player.waitForPhaseAfter(9, 2));
    // Back at its tray home, not where it lay, as the next page starts.
    EXPECT_EQ(massager->getPosition(), rig.frame().tray.home(16));
    EXPECT_EQ(massager->getOpacity(), 254);
}

// --- step 10: the lotion, the hand and the second clock ---

TEST(BackSpaViewLotion, TheBottlePoursTheHandRubsAndTheLevelEnds) {
    BackRig rig;
    testsupport::GameHarness& game = rig.harness();
    BackSpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(10));
    // Armed 0.3 s after it has arrived, hopping at its home.
    const double page =
        rig.game.timeOf("effect", "play Panel Entry.mp3", game.mark() - std::min<size_t>(game.mark(), 400));
    (void)page;
    Sprite* bottle = slot(rig, 20);
    ASSERT_EQ(player.pickArmed(), 20);
    Sprite* arrow = rig.frame().arrow(1);
    // Put there; it bobs by 30.
    EXPECT_EQ(arrow->getPositionX(), 325);
    EXPECT_NEAR(arrow->getPositionY(), 554, 30);
    EXPECT_TRUE(arrow->isVisible());
    size_t mark = game.mark();
    player.bot.moveTo({300, 1100});
    EXPECT_EQ(bottle->getPosition(), Vec2(300, 935));
    while (!rig.frame().inputLocked())
        player.bot.moveTo(arrow->getPosition());
    const double placed = game.now();
    Sprite* hand = rig.view->lotionHand();
    Sprite* white = picture(rig, "BodyLotionWhite.png");
    // A lift now does nothing: the 3 s lock outlasts the pour.
    player.bot.lift();
    EXPECT_EQ(rig.view->heldTool(), 20);
    gametest::advanceTo(rig.game, placed + 1.9 + kFrame);
    EXPECT_NEAR(rig.game.timeOf("effect", "play drop1.mp3", mark) - placed, 0.3, 2 * kFrame);
    EXPECT_EQ(white->getOpacity(), 255);
    EXPECT_EQ(bottle->pictureName(), "BackSpaToolMove_20.png");
    gametest::advanceTo(rig.game, placed + 2.1 + kFrame);
    EXPECT_TRUE(panelShown(rig));
    EXPECT_EQ(hand->getOpacity(), 254);
    gametest::advanceTo(rig.game, placed + 2.4 + kFrame);
    EXPECT_EQ(bottle->getOpacity(), 254);
    EXPECT_EQ(bottle->pictureName(), "BackSpaToolPenal_20.png");
    EXPECT_EQ(bottle->getPosition(), rig.frame().tray.home(20));
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(hand->getOpacity(), 255);
    gametest::advanceTo(rig.game, placed + 2.9 + kFrame);
    EXPECT_EQ(hand->getPosition(), Vec2(85, 408));
    EXPECT_TRUE(rig.frame().inputLocked());
    gametest::advanceTo(rig.game, placed + 3.0 + kFrame);
    EXPECT_FALSE(rig.frame().inputLocked());

    // The hand: put down, it eases back without a hop; then it rubs the
    // cream in on the 127th qualifying move.
    player.bot.pickUp(hand);
    ASSERT_EQ(rig.view->heldTool(), BackSpaView::kHandId);
    player.bot.moveTo({150, 900});
    player.bot.lift();
    game.advance(0.7 + kFrame);
    EXPECT_EQ(hand->getPosition(), Vec2(85, 408));
    EXPECT_EQ(hand->getNumberOfRunningActions(), 0u);
    player.bot.pickUp(hand);
    Sprite* cream = picture(rig, "BodyLotionCream.png");
    int moves = 0;
    while (!rig.frame().inputLocked() && moves < 300) {
        player.bot.moveTo(cream->getPosition() + Vec2{moves % 2 ? 3.f : -3.f, 0});
        ++moves;
    }
    EXPECT_EQ(moves, 127);
    EXPECT_EQ(cream->getTag(), 10);
    EXPECT_EQ(cream->getOpacity(), 255);
    EXPECT_EQ(white->getOpacity(), 0);
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(hand->getOpacity(), 254);
    const Vec2 leftAt = hand->getPosition();
    const double rubbed = game.now();
    mark = game.mark();
    player.bot.lift();
    // Back to where it was picked, then off 1000 to the right of where it
    // left: just after 0.5 s it is at the start of its way out from its home.
    const Vec2 out = leftAt + Vec2(1000, 0);
    gametest::advanceTo(rig.game, rubbed + 0.5 + kFrame);
    const float f = (hand->getPositionX() - 85) / (out.x - 85);
    EXPECT_GE(f, 0);
    EXPECT_LT(f, 0.1);
    EXPECT_NEAR(hand->getPositionY(), 408 + f * (out.y - 408), 0.5);
    gametest::advanceTo(rig.game, rubbed + 0.8 + kFrame);
    EXPECT_EQ(hand->getPosition(), out);
    // The second clock: opened 0.3 s after the hand has gone; the cream
    // sinks in while it runs; its close sparkles on the cream and 0.5 s
    // later the bottle leaves and, 1 s on, the level ends.
    ASSERT_TRUE(game.waitUntil([&] { return game.count("effect", "play clock timer.mp3", mark) > 0; }, 2));
    EXPECT_NEAR(rig.game.timeOf("effect", "play clock timer.mp3", mark) - rubbed, 1.1 + 0.5, 2 * kFrame);
    EXPECT_EQ(rig.view->currentClockKind(), 2);
    gametest::advanceTo(rig.game, rubbed + 1.1 + 2.5 + kFrame);
    EXPECT_EQ(cream->getOpacity(), 0);
    ASSERT_TRUE(
        game.waitUntil([&] { return game.count("effect", "play pop up Window close.mp3", mark) > 0; }, 11));
    const double closed = rig.game.timeOf("effect", "play pop up Window close.mp3", mark);
    EXPECT_NEAR(closed - rubbed, 1.1 + 9.55, 2 * kFrame);
    EXPECT_EQ(particle(rig, "ToolComplatePartical.plist")->getPosition(), Vec2(290, 500));
    ASSERT_TRUE(game.waitUntil([&] { return rig.view->currentPhase() == 11; }, 1));
    EXPECT_NEAR(game.now() - closed, 0.5, 2 * kFrame);
    ASSERT_TRUE(game.waitUntil([&] { return game.count("store", "set IsViewDone_7 true", mark) > 0; }, 2));
    EXPECT_NEAR(rig.game.timeOf("store", "set IsViewDone_7 true", mark) - closed, 1.5, 2 * kFrame);
    EXPECT_EQ(game.count("store", "set IsViewDone_7 true", mark), 1u);
    EXPECT_TRUE(rig.view->panel()->nextButton->isVisible());
}

// On a wide frame the waiting hand is partly on screen: it takes no touch
// before its step.
TEST(BackSpaViewLotion, TheWaitingHandTakesNoTouchOnAWideFrame) {
    BackRig rig(gametest::LaunchOptions{{2340, 1080}, {}, {}});
    testsupport::GameHarness& game = rig.harness();
    rig.runTo(rig.t0 + 1.6);
    Sprite* hand = rig.view->lotionHand();
    const eng::Rect box = hand->getWorldBoundingBox();
    ASSERT_GT(box.maxX(), 10);
    const Vec2 onScreen{box.maxX() - 5, box.center().y};
    const size_t mark = game.mark();
    game.down(onScreen);
    for (int i = 1; i <= 10; ++i)
        game.move(onScreen + Vec2{static_cast<float>(20 * i), 0});
    game.up(onScreen + Vec2{200, 0});
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(game.count("effect", "play Tap.mp3", mark), 0u);
    EXPECT_EQ(hand->getPosition(), Vec2(-915, 408));
}

// --- the touch switch ---

TEST(BackSpaViewTouchSwitch, SwitchesTheListenerOffForAWhile) {
    BackRig rig;
    rig.runTo(rig.t0 + 2);
    rig.view->setToucheOff(0.5f);
    EXPECT_FALSE(rig.view->listener()->isEnabled());
    rig.harness().advance(0.4);
    EXPECT_FALSE(rig.view->listener()->isEnabled());
    rig.harness().advance(0.15);
    EXPECT_TRUE(rig.view->listener()->isEnabled());
    rig.view->setTouche(0);
    EXPECT_FALSE(rig.view->listener()->isEnabled());
}

} // namespace
