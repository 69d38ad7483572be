// The back spa through its own scene: the set-up, the start lock and the tray
// phases, the cell rules and their thresholds, the paint strokes, the water
// steps, the items and the first clock, the massager, the lotion and the
// second clock, and the faults the scene guards against.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"
#include "tests/spa/BackSpaPlayer.h"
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
    SettingPanel* panel = view->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), view);
    EXPECT_EQ(panel->getLocalZOrder(), 20);
    EXPECT_FALSE(panel->nextButton->isVisible());
    ASSERT_EQ(frame.content()->getParent(), view);
    EXPECT_EQ(frame.content()->getChildren().front(), frame.background());
    EXPECT_EQ(frame.background()->pictureName(), "BackSpaViewBG.png");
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

} // namespace
