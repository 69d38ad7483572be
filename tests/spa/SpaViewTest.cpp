// The face spa through its own scene: the set-up, the start lock and first
// arm, the page changes, each step's threshold and end, releases that keep
// progress, the erase strokes, the tweezers' busy rule, the wait clocks and
// the tap-offs.
#include <algorithm>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/particle/ParticleSystem.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"
#include "tests/spa/SetUpChecks.h"
#include "tests/spa/SpaPlayer.h"
#include "tests/spa/SpaRig.h"

using eng::Node;
using eng::Sprite;
using eng::Vec2;
using spatest::SpaPlayer;
using spatest::SpaRig;

namespace {

// One frame of game time. Checks run to a moment minus and plus this much to pin a change to its
// frame.
constexpr double kFrame = 1.0 / 60;

// The rig has run a single frame, so the tools are seen before the first page slides in at 0.5 s.
TEST(SpaViewSetUp, BuildsTheSceneInItsStartState) {
    SpaRig rig;
    SpaView* view = rig.view;
    ASSERT_NE(view, nullptr);
    const treatment::TreatmentFrame& frame = rig.frame();
    // The panel above the content, its next button hidden.
    ASSERT_NO_FATAL_FAILURE(spatest::expectPanelAbove(view, view->panel()));
    // The content layer: background first.
    ASSERT_NO_FATAL_FAILURE(
        spatest::expectContentUnder(view, frame.content(), frame.background(), "SSpaViewBg.png"));
    // The tray: 26 sprites at their homes plus (1000, 0), off screen to the
    // right, at 254.
    ASSERT_EQ(frame.tray.size(), 26);
    // Entry 0 is a filler that lets a tool's number index the table. Tools of different pages may
    // share a home, as 4, 7 and 10 do at (131, 162).
    static const Vec2 homes[27] = {{},         {76, 106},  {306, 126}, {539, 117}, {131, 162}, {316, 126},
                                   {539, 117}, {131, 162}, {316, 126}, {539, 117}, {131, 162}, {316, 126},
                                   {539, 117}, {165, 145}, {470, 160}, {125, 128}, {430, 130}, {472, 143},
                                   {140, 175}, {440, 170}, {86, 152},  {86, 152},  {86, 152},  {470, 160},
                                   {470, 160}, {150, 125}, {455, 125}};
    for (int k = 1; k <= 26; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(frame.tray.home(k), homes[k]);
        // Tool 1, for example, waits at (1076, 106) until its page slides in by 1000.
        EXPECT_EQ(frame.tray.tool(k)->getPosition(), homes[k] + Vec2(1000, 0));
        // Opacity doubles as the arm flag: 254 looks solid but cannot be picked, 255 can.
        EXPECT_EQ(frame.tray.tool(k)->getOpacity(), 254);
    }
    EXPECT_EQ(frame.tray.tool(4)->getLocalZOrder(), 1);
    EXPECT_EQ(frame.tray.tool(24)->getLocalZOrder(), 2);
    EXPECT_EQ(frame.tray.tool(20)->pictureName(), "BackSpaToolPenal_17.png");
    EXPECT_EQ(frame.tray.tool(8)->pictureName(), "SpaToolPenal_2.png");
    // 96 cell pairs; cell 0 unplaced; 48 and 49 share a point.
    ASSERT_EQ(frame.cells.count(), 95);
    // Index 0 has sprites but no place on the face, which is why the cell loops in these tests run
    // from 1 to 95.
    EXPECT_EQ(frame.cells.foam(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(frame.cells.drop(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(frame.cells.foam(48)->getPosition(), frame.cells.foam(49)->getPosition());
    for (int i = 1; i <= 95; ++i) {
        const Vec2 p = frame.cells.foam(i)->getPosition();
        EXPECT_TRUE(p.x >= 174 && p.x <= 470 && p.y >= 438 && p.y <= 796) << i;
        EXPECT_EQ(frame.cells.drop(i)->getPosition(), p);
    }
    // Hidden and parked pieces.
    EXPECT_FALSE(frame.collider()->isVisible());
    EXPECT_FALSE(frame.hintHand.sprite()->isVisible());
    EXPECT_FALSE(frame.arrow(1)->isVisible());
    EXPECT_FALSE(frame.arrow(2)->isVisible());
    // The erase dot is parked far outside the scene, and it hangs on the view itself rather than
    // on the content layer.
    EXPECT_EQ(frame.snapshot.dot()->getPosition(), Vec2(100, 100000));
    EXPECT_EQ(frame.snapshot.dot()->getParent(), view);
    EXPECT_FALSE(rig.harness().findByPicture("SSpaMask_1.png")->isVisible());
    std::vector<Node*> dirt = rig.harness().findAll([](const Node* n) {
        auto* s = dynamic_cast<const Sprite*>(n);
        return s && s->pictureName() == "SSpaStrimgDurt.png";
    });
    // Two sprites share this picture. Only the first shows at the start; the spray test looks at
    // the second by its index in the same search.
    ASSERT_EQ(dirt.size(), 2u);
    EXPECT_TRUE(dirt[0]->isVisible());
    EXPECT_FALSE(dirt[1]->isVisible());
    // The steam and spray particles ride on their tools.
    auto* steam = dynamic_cast<eng::ParticleSystem*>(rig.harness().findNode([](const Node* n) {
        auto* p = dynamic_cast<const eng::ParticleSystem*>(n);
        return p && p->definitionFile() == "steamWave.plist";
    }));
    ASSERT_NE(steam, nullptr);
    EXPECT_EQ(steam->getParent(), frame.tray.tool(18));
    EXPECT_FALSE(steam->isActive());
    EXPECT_EQ(view->currentStep(), 0);
}

// --- helpers ---

Sprite* picture(SpaRig& rig, const std::string& name) {
    // The cast is unchecked, so the name must belong to a sprite. With a picture used twice, use
    // findAll to tell the sprites apart.
    auto* sprite = static_cast<Sprite*>(rig.harness().findByPicture(name));
    EXPECT_NE(sprite, nullptr) << name;
    return sprite;
}
Sprite* blinkOverlay(SpaRig& rig) {
    return picture(rig, "SSpaViewCharcterEyeBlink.png");
}
// Shut: the closed-eye overlay shows and its loop is stopped.
bool eyesClosed(SpaRig& rig) {
    Sprite* blink = blinkOverlay(rig);
    return blink->isVisible() && blink->getNumberOfRunningActions() == 0;
}
bool blinking(SpaRig& rig) {
    // Not the opposite of eyesClosed: a hidden overlay with no running loop is neither blinking
    // nor closed.
    return blinkOverlay(rig)->getNumberOfRunningActions() > 0;
}
bool panelShown(SpaRig& rig) {
    // The visibility of one panel item stands for the whole panel, which hides while a tool is
    // held.
    return picture(rig, "SettingItem1.png")->isVisible();
}
Vec2 world(SpaRig& rig, Vec2 local) {
    // Touches are sent in world coordinates, while tools and cells are placed in the content
    // layer, which is shifted on some frame sizes.
    return rig.frame().content()->convertToWorldSpace(local);
}
Sprite* tool(SpaRig& rig, int k) {
    return rig.frame().tray.tool(k);
}

// --- start lock, first arm, page changes ---

TEST(SpaViewStart, TouchesDoNothingUntilTheSoapIsArmed) {
    SpaRig rig;
    auto& game = rig.harness();
    Sprite* soap = tool(rig, 1);
    // Locked: even an active soap under the finger is not taken.
    rig.runTo(rig.t0 + 1.1);
    // Forcing the soap to 255 leaves the start lock as the one thing that can refuse the touch.
    soap->setOpacity(255);
    game.down(world(rig, soap->getPosition()));
    game.up(world(rig, soap->getPosition()));
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(game.count("effect", "play Tap.mp3"), 0u);
    // Back to unarmed, so that the next touch tests the missing arm and no longer the lock.
    soap->setOpacity(254);
    // Open, but nothing is armed yet.
    rig.runTo(rig.t0 + 1.3);
    // The lock opens somewhere between 1.1 and 1.3 s, before the soap is armed at 1.5 s. In that
    // gap a touch gets through but finds no tool.
    EXPECT_FALSE(rig.frame().inputLocked());
    game.down(world(rig, soap->getPosition()));
    game.up(world(rig, soap->getPosition()));
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(game.count("effect", "play Tap.mp3"), 0u);
    // Armed when the page has arrived, 1 s after it started at 0.5 s.
    rig.runTo(rig.t0 + 1.5 - kFrame);
    // One frame before the page arrives the soap is still unarmed; the next check, at 1.5 s, sees
    // it armed.
    EXPECT_EQ(soap->getOpacity(), 254);
    rig.runTo(rig.t0 + 1.5);
    EXPECT_EQ(soap->getOpacity(), 255);
    EXPECT_EQ(tool(rig, 2)->getOpacity(), 254);
    EXPECT_EQ(tool(rig, 3)->getOpacity(), 254);
    // The slide starts with its sound at 0.5 s and takes 1 s, which gives the arm time of 1.5 s.
    EXPECT_NEAR(rig.game.timeOf("effect", "play Panel Entry.mp3") - rig.t0, 0.5, kFrame / 2);
    EXPECT_EQ(game.count("effect", "play Panel Entry.mp3"), 1u);

    rig.runTo(rig.t0 + 1.6);
    // Counts given this mark look only at what was traced after it.
    const size_t mark = game.mark();
    game.down(world(rig, soap->getPosition()));
    EXPECT_EQ(rig.view->heldTool(), 1);
    EXPECT_EQ(game.count("effect", "play Tap.mp3", mark), 1u);
    EXPECT_EQ(soap->pictureName(), "SpaToolMove_1.png");
    // A held tool is lifted to global order 1 so that it draws over the scene; its return sets it
    // back to 0.
    EXPECT_FLOAT_EQ(soap->getGlobalZOrder(), 1);
    // An armed tool hops in place. The pick has to stop that action, or it would go on moving the
    // sprite under the finger.
    EXPECT_EQ(soap->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(panelShown(rig));
    EXPECT_TRUE(eyesClosed(rig));
}

// At 2 s the soap is armed and the lock is open, so the global quit flag alone decides between the
// refused touch and the accepted one.
TEST(SpaViewStart, AQuitPopupKeepsTheToolsOut) {
    SpaRig rig;
    auto& game = rig.harness();
    rig.runTo(rig.t0 + 2);
    IsQuitBool = true;
    game.down(world(rig, tool(rig, 1)->getPosition()));
    EXPECT_EQ(rig.view->heldTool(), 0);
    game.up(world(rig, tool(rig, 1)->getPosition()));
    IsQuitBool = false;
    // The same touch at the same place now takes the soap, which shows that the first refusal came
    // from the flag.
    game.down(world(rig, tool(rig, 1)->getPosition()));
    EXPECT_EQ(rig.view->heldTool(), 1);
}

// Playing steps 0 to 2 uses up the first page, tools 1 to 3. The end of the third slides in the
// next page, and its timing is measured from the second entry sound.
TEST(SpaViewStart, EachPageArmsItsFirstToolWhenItsLastToolArrives) {
    SpaRig rig;
    SpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(2));
    // Towel done: the page of step 3 follows.
    ASSERT_TRUE(player.playStep());
    // The search starts at the beginning of the trace, so this is the time of the first page's
    // sound.
    const double start = rig.game.timeOf("effect", "play Panel Entry.mp3", 0);
    EXPECT_EQ(rig.harness().count("effect", "play Panel Entry.mp3"), 2u);
    const eng::TraceEvent* second = nullptr;
    // The loop keeps the latest entry sound after the first. As the count above is exactly two,
    // that is the second page's.
    for (const eng::TraceEvent& e : rig.harness().trace())
        if (e.kind == "effect" && e.details.rfind("play Panel Entry.mp3", 0) == 0 && e.time > start)
            second = &e;
    ASSERT_NE(second, nullptr);
    // The slide takes 1 s from its sound. A frame earlier tool 4 must be both unarmed and away
    // from its home.
    rig.runTo(second->time + 1.0 - kFrame);
    EXPECT_EQ(tool(rig, 4)->getOpacity(), 254);
    EXPECT_NE(tool(rig, 4)->getPosition(), rig.frame().tray.home(4));
    rig.runTo(second->time + 1.0);
    EXPECT_EQ(tool(rig, 4)->getOpacity(), 255);
    EXPECT_EQ(tool(rig, 4)->getPosition(), rig.frame().tray.home(4));
    // The first page went one page to the left, the decoration came along.
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(tool(rig, k)->getPosition(), rig.frame().tray.home(k) - Vec2(1000, 0));
    // Decoration 20 is back at its home and not one page to the left like tools 1 to 3, so it has
    // to be moved in again with the new page.
    EXPECT_EQ(tool(rig, 20)->getPosition(), rig.frame().tray.home(20));
    // Tool 7 belongs to a later page and has not moved from its start place 1000 to the right.
    EXPECT_EQ(tool(rig, 7)->getPosition(), rig.frame().tray.home(7) + Vec2(1000, 0));
}

// --- thresholds of the counting steps and what their ends do ---

struct ThresholdCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    int step;
    // The last `preset` cells are put where the step's rule never counts them.
    int preset;
    // Whether finishing the remaining 95 - preset cells ends the step. With 4 preset, 91 remain
    // and it ends; with 5 preset, 90 remain and it goes on.
    bool ends;
};

// GoogleTest calls this to print the parameter in its messages; without it the struct would be
// shown as raw bytes.
void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.name;
}

// Cells out of the step's reach, and whether a countable cell is finished.
void presetCell(const treatment::ProgressCells& cells, int step, int i) {
    Sprite* foam = cells.foam(i);
    Sprite* drop = cells.drop(i);
    // Each step needs its own way to be out of reach. Soap skips foam already tagged done, the
    // rinse finds no foam left to wash, the towels find drops already wiped, and painting and mask
    // rinsing find drops already tagged.
    switch (step) {
    case 0:
        foam->setTag(treatment::kDoneTag), foam->setOpacity(255);
        break;
    case 1:
        foam->setTag(0), foam->setOpacity(0);
        break;
    case 2:
    case 5:
        drop->setTag(0), drop->setOpacity(0);
        break;
    case 3:
    case 4:
        drop->setTag(treatment::kDoneTag), drop->setOpacity(255);
        break;
    default:
        break;
    }
}
bool finished(const treatment::ProgressCells& cells, int step, int i) {
    // The drop tag is used both ways: rinsing and painting set it, while the towels clear it.
    // Steps 2 and 5 therefore count a cell as finished when the tag is gone.
    switch (step) {
    case 0:
        return cells.foam(i)->getTag() == treatment::kDoneTag;
    case 1:
    case 3:
    case 4:
        return cells.drop(i)->getTag() == treatment::kDoneTag;
    case 2:
    case 5:
        return cells.drop(i)->getTag() != treatment::kDoneTag;
    default:
        return false;
    }
}

// Runs the test body once for each ThresholdCase listed in the instantiation below it.
class SpaViewThreshold : public ::testing::TestWithParam<ThresholdCase> {};

// Plays up to the case's step, takes the last cells out of the count, then rubs until the step
// ends or nothing countable is left. The ending cases go on to check the times of the tool's
// return, the unlock and the step change, and the state left for the next step.
TEST_P(SpaViewThreshold, EndsInTheMoveThatReachesItsCount) {
    const ThresholdCase& c = GetParam();
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(c.step));
    const treatment::ProgressCells& cells = rig.frame().cells;
    // With preset 4 this is 91, so cells 92 to 95 are preset. That has to happen after playTo,
    // because the ends of the earlier steps rewrite the tags of all cells.
    const int countable = 95 - c.preset;
    for (int i = countable + 1; i <= 95; ++i)
        presetCell(cells, c.step, i);
    const int held = player.pickArmed();
    // In steps 0 to 5 the tool's number is the step plus one; the checks on the returning tool
    // below rely on it.
    ASSERT_EQ(held, c.step + 1);
    const size_t mark = game.mark();
    auto allFinished = [&] {
        for (int i = 1; i <= countable; ++i)
            if (!finished(cells, c.step, i)) return false;
        return true;
    };
    // Set when the countable cells are all done and input is still open. That is the expected
    // result below the threshold and a failure at it.
    bool finishedWithoutEnd = false;
    player.bot.sweep(
        player.cellPoints(), spatest::colliderOffset(held),
        [&] {
            // The lock is read first because a step's end resets cell tags. Looking at the cells
            // alone could miss an end that has already happened.
            const bool ended = rig.frame().inputLocked();
            if (!ended && allFinished()) finishedWithoutEnd = true;
            return ended || finishedWithoutEnd;
        },
        300);
    if (!c.ends) {
        // Below the threshold, more rubbing must change nothing: the tool stays in the finger, the
        // step stays, and the count stops at the countable cells, for example 90.
        ASSERT_TRUE(finishedWithoutEnd);
        player.bot.sweep(player.cellPoints(), spatest::colliderOffset(held), {}, 2);
        EXPECT_FALSE(rig.frame().inputLocked());
        EXPECT_EQ(rig.view->heldTool(), held);
        EXPECT_EQ(rig.view->currentStep(), c.step);
        EXPECT_EQ(rig.view->currentDoneCount(), countable);
        EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 0u);
        return;
    }
    // Reaching the threshold and leaving input open would mean that the scene needs more cells
    // than the case says.
    ASSERT_FALSE(finishedWithoutEnd) << "every countable cell done, and the step went on";
    ASSERT_TRUE(rig.frame().inputLocked());
    // The moment of the end, from which the return, lock and step times below are measured.
    const double end = game.now();
    // The count starts again at zero for the next step, in the same move that ends this one.
    EXPECT_EQ(rig.view->currentDoneCount(), 0);
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 1u);
    EXPECT_EQ(game.count("effects", "stop-all", mark), 1u);
    EXPECT_TRUE(panelShown(rig));
    // The praise clip (the panel plays at most one per 10 s: the first step's shows).
    if (c.step == 0) {
        EXPECT_EQ(game.count("effect", "play appritation_", mark), 1u);
    }
    auto* sparkle = dynamic_cast<eng::ParticleSystem*>(game.findNode([](const Node* n) {
        auto* p = dynamic_cast<const eng::ParticleSystem*>(n);
        return p && p->definitionFile() == "ToolCompleteParticle.plist";
    }));
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->getPosition(), Vec2(320, 590));
    EXPECT_TRUE(sparkle->isActive());
    // The finger that did it lifts into the lock: nothing happens.
    player.bot.lift();
    // The lift adds no release of its own. Among these cases only the soap step has this sound in
    // its trace, once; in the others it must be absent.
    EXPECT_EQ(game.count("effect", "play Panel Exit.mp3", mark), c.step == 0 ? 1u : 0u);

    // Painting locks input for 0.6 s, the other steps tested here for 1 s.
    const double lock = c.step == 3 ? 0.6 : 1.0;
    // The soap is back in the tray after 0.3 s, the other tools after 0.5 s. The step number grows
    // 0.3 s after that.
    const double back = c.step == 0 ? 0.3 : 0.5;
    rig.runTo(end + back + kFrame);
    EXPECT_EQ(tool(rig, c.step + 1)->getPosition(), rig.frame().tray.home(c.step + 1));
    // A finished tool comes home at 254. At 255 it could be picked again although its step is
    // over.
    EXPECT_EQ(tool(rig, c.step + 1)->getOpacity(), 254);
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_FLOAT_EQ(tool(rig, c.step + 1)->getGlobalZOrder(), 0);
    EXPECT_EQ(tool(rig, c.step + 1)->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Checked a frame before and a frame after the expected unlock, so a lock that is too short
    // fails as well as one that is too long.
    rig.runTo(end + lock - kFrame);
    EXPECT_TRUE(rig.frame().inputLocked());
    rig.runTo(end + lock + kFrame);
    EXPECT_FALSE(rig.frame().inputLocked());
    // runTo never goes back. For step 3 this moves on from 0.6 to 0.8 s; for the others the unlock
    // at 1 s is already later, and the call does nothing.
    rig.runTo(end + back + 0.3 + kFrame);
    EXPECT_EQ(rig.view->currentStep(), c.step + 1);

    // What the end leaves behind for the next step. It must cover all 95 cells, including the
    // preset ones that the tool never counted.
    switch (c.step) {
    case 0:
        for (int i = 1; i <= 95; ++i)
            EXPECT_EQ(cells.foam(i)->getOpacity(), 255);
        EXPECT_TRUE(cells.foamPresent());
        EXPECT_TRUE(eyesClosed(rig));
        EXPECT_EQ(tool(rig, 2)->getOpacity(), 255);
        break;
    case 1:
        // The preset cells had no foam to rinse, so their done tags come from the step's end and
        // not from rubbing. The towel then has all 95 drops to wipe.
        for (int i = 1; i <= 95; ++i) {
            EXPECT_EQ(cells.foam(i)->getOpacity(), 0);
            EXPECT_EQ(cells.drop(i)->getTag(), treatment::kDoneTag);
        }
        EXPECT_FALSE(cells.foamPresent());
        // The running drops are a scheduled callback that starts with the rinse's end and stops
        // with the towel's.
        EXPECT_TRUE(rig.view->isScheduled(treatment::ProgressCells::kDropRunKey));
        EXPECT_EQ(picture(rig, "SSpaShopDurt.png")->getOpacity(), 0);
        EXPECT_TRUE(blinking(rig));
        EXPECT_FALSE(rig.view->areEyesShut());
        EXPECT_EQ(tool(rig, 3)->getOpacity(), 255);
        EXPECT_EQ(tool(rig, 2)->pictureName(), "SpaToolPenal_2.png");
        break;
    case 2:
    case 5:
        for (int i = 1; i <= 95; ++i)
            EXPECT_EQ(cells.drop(i)->getOpacity(), 0);
        // The towel ends the drop run. It is also the last tool of its page, so one new page
        // slides in.
        EXPECT_FALSE(rig.view->isScheduled(treatment::ProgressCells::kDropRunKey));
        EXPECT_EQ(game.count("effect", "play Panel Entry.mp3", mark), 1u);
        break;
    case 3:
        // The snapshot is wiped once the mask is fully painted, so the last operation in the log
        // is a clear.
        EXPECT_EQ(rig.frame().snapshot.texture()->log().back().kind, eng::RenderTextureOp::Clear);
        EXPECT_EQ(picture(rig, "SSpaMask_1.png")->getTag(), treatment::kDoneTag);
        // Painting tagged the drops done. The tags must be cleared here, or the mask rinse would
        // find nothing left to count.
        for (int i = 1; i <= 95; ++i)
            EXPECT_NE(cells.drop(i)->getTag(), treatment::kDoneTag);
        EXPECT_EQ(tool(rig, 5)->getOpacity(), 255);
        break;
    case 4:
        // The first mask rinse takes this layer from full to 170. The later-mask test looks for
        // the same value in its snapshot.
        EXPECT_EQ(picture(rig, "SSpaMaskDurt.png")->getOpacity(), 170);
        EXPECT_EQ(picture(rig, "SSpaMask_1.png")->getOpacity(), 0);
        EXPECT_TRUE(rig.view->isScheduled(treatment::ProgressCells::kDropRunKey));
        EXPECT_EQ(tool(rig, 6)->getOpacity(), 255);
        break;
    default:
        break;
    }
}

// The number in a name is 95 minus the preset count: 95 - 4 = 91 for the soap, 95 - 24 = 71 for
// the paint. The pairs show that soap, rinse and mask towel need more than 90 cells, and painting
// more than 70.
INSTANTIATE_TEST_SUITE_P(
    Steps, SpaViewThreshold,
    ::testing::Values(ThresholdCase{"soap91", 0, 4, true}, ThresholdCase{"soapNot90", 0, 5, false},
                      ThresholdCase{"rinse91", 1, 4, true}, ThresholdCase{"rinseNot90", 1, 5, false},
                      ThresholdCase{"towel91", 2, 4, true}, ThresholdCase{"paint71", 3, 24, true},
                      ThresholdCase{"paintNot70", 3, 25, false}, ThresholdCase{"maskRinse91", 4, 4, true},
                      ThresholdCase{"maskTowel91", 5, 4, true}, ThresholdCase{"maskTowelNot90", 5, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- releases keep progress ---

TEST(SpaViewRelease, PutsTheToolBackArmedAndKeepsItsProgress) {
    // Lifting in the middle of a step returns the tool still armed and leaves the cells and the
    // count as they were, so the step can be finished later.
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_EQ(player.pickArmed(), 1);
    const treatment::ProgressCells& cells = rig.frame().cells;
    // Rub until a few cells are done.
    player.bot.sweep(
        player.cellPoints(), {0, 0}, [&] { return rig.view->currentDoneCount() >= 5; }, 50);
    ASSERT_GE(rig.view->currentDoneCount(), 5);
    // The opacities are saved for all cells, not just the done ones, so that half-rubbed foam is
    // covered too.
    std::vector<int> opacity;
    for (int i = 1; i <= 95; ++i)
        opacity.push_back(cells.foam(i)->getOpacity());
    const int done = rig.view->currentDoneCount();
    const size_t mark = game.mark();
    player.bot.lift();
    const double t = game.now();
    // This is the sound of a tool going back before its step is over. Looping effects are stopped
    // in the same lift.
    EXPECT_EQ(game.count("effect", "play Panel Exit.mp3", mark), 1u);
    EXPECT_EQ(game.count("effects", "stop-all", mark), 1u);
    EXPECT_TRUE(panelShown(rig));
    // The soap after its first done cell keeps the eyes shut.
    EXPECT_TRUE(eyesClosed(rig));
    Sprite* soap = tool(rig, 1);
    rig.runTo(t + 0.3 + kFrame);
    EXPECT_EQ(rig.view->heldTool(), 0);
    // Unlike a finished tool, which returns at 254, a released one is armed again as soon as it is
    // home.
    EXPECT_EQ(soap->getOpacity(), 255);
    EXPECT_EQ(soap->pictureName(), "SpaToolPenal_1.png");
    EXPECT_FLOAT_EQ(soap->getGlobalZOrder(), 0);
    EXPECT_EQ(soap->getNumberOfRunningActions(), 1u); // the hop
    rig.runTo(t + 0.7 - kFrame);
    // The lock after a release lasts 0.7 s, longer than the 0.3 s return, so the tool is home
    // before it can be touched again.
    EXPECT_TRUE(rig.frame().inputLocked());
    rig.runTo(t + 0.7 + kFrame);
    EXPECT_FALSE(rig.frame().inputLocked());
    for (int i = 1; i <= 95; ++i)
        EXPECT_EQ(cells.foam(i)->getOpacity(), opacity[static_cast<size_t>(i) - 1]);
    EXPECT_EQ(rig.view->currentDoneCount(), done);
    // Picked again, it goes on from there.
    ASSERT_EQ(player.pickArmed(), 1);
    EXPECT_EQ(rig.view->currentDoneCount(), done);
    // Lifted first because playStep picks up the armed tool itself and expects it in the tray.
    player.bot.lift();
    ASSERT_TRUE(player.playStep());
    EXPECT_EQ(rig.view->currentStep(), 1);
}

// Whether a lift opens the eyes depends on the tool: the shower keeps the state it found, the
// towel opens them.
TEST(SpaViewRelease, TheToolDecidesWhetherTheEyesOpen) {
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(1));
    ASSERT_TRUE(rig.view->areEyesShut());
    // The shower leaves shut eyes shut; its anchor comes back.
    ASSERT_EQ(player.pickArmed(), 2);
    // The held shower hangs by a point near its top right corner. The centre anchor must come back
    // with the return, or the sprite would sit beside its home.
    EXPECT_EQ(tool(rig, 2)->getAnchorPoint(), Vec2(0.9f, 0.84f));
    EXPECT_EQ(game.count("effect", "play Shower.mp3 loop=1"), 1u);
    player.bot.moveTo({400, 500});
    player.bot.lift();
    EXPECT_TRUE(eyesClosed(rig));
    rig.runTo(game.now() + 0.3 + kFrame);
    EXPECT_EQ(tool(rig, 2)->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(tool(rig, 2)->pictureName(), "SpaToolPenal_2.png");
    ASSERT_TRUE(player.playStep());
    // A towel always opens them.
    ASSERT_EQ(player.pickArmed(), 3);
    // Picking the towel shuts the eyes that the end of the rinse had opened, so the blinking after
    // the lift is the towel's doing.
    EXPECT_TRUE(eyesClosed(rig));
    player.bot.lift();
    EXPECT_TRUE(blinking(rig));
}

// --- painting: the snapshot and its erase strokes ---

TEST(SpaViewPaint, TheFirstPickSnapshotsTheFaceAndStrokesEraseByDistance) {
    // The first pick draws the face into a texture and shows the mask over it. Moving the brush
    // then stamps holes into that texture, spaced by the distance moved.
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(3));
    eng::RenderTexture* rt = rig.frame().snapshot.texture();
    // Empties the log so that it holds only what the pick itself draws.
    rt->clearLog();
    // Gives the brush's centre in content coordinates, the point where the stroke is expected to
    // start. It has to be asked for before the pick, while the brush still lies in the tray.
    auto pickPoint = [&] {
        Sprite* brush = player.bot.waitForArmedTool(5);
        return brush ? rig.frame().content()->convertToNodeSpace(testsupport::GameHarness::worldCenter(brush))
                     : Vec2{};
    };
    const Vec2 start = pickPoint();
    ASSERT_EQ(player.pickArmed(), 4);
    Sprite* mask = picture(rig, "SSpaMask_1.png");
    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(mask->getOpacity(), 255);
    ASSERT_FALSE(rt->log().empty());
    EXPECT_EQ(rt->log().front().kind, eng::RenderTextureOp::Clear);
    // Only the drawn nodes are kept, in drawing order. That order is the stacking in the picture:
    // the face first, then dirt and brows, with the hair on top.
    std::vector<std::string> drawn;
    for (const auto& op : rt->log())
        if (op.kind == eng::RenderTextureOp::Visit) drawn.push_back(op.picture);
    ASSERT_EQ(drawn.size(), 28u);
    EXPECT_EQ(drawn.front(), "SSpaViewCharcter.png");
    EXPECT_EQ(drawn[1], "SSpaStrimgDurt.png");
    EXPECT_EQ(drawn[4], "SSpaShopDurt.png");
    EXPECT_EQ(drawn[7], "SSpaEyeBrow_1.png");
    EXPECT_EQ(drawn.back(), "SSpaViewCharcterHair.png");
    EXPECT_EQ(rt->log().back().kind, eng::RenderTextureOp::RenderNow);
    // After the snapshot the content layer must stand at its frame offset, or touches and pictures
    // would no longer match.
    EXPECT_EQ(rig.frame().content()->getPosition(), Vec2(GameLayerPositionX, GameLayerPositionY));

    // Strokes measure from the pick point.
    const size_t stamps = rt->stampCount();
    // A move of 2 leaves no stamp, yet it becomes the start of the next stroke, as the positions
    // below show.
    player.bot.moveTo(start + Vec2{2, 0});
    EXPECT_EQ(rt->stampCount(), stamps);
    // Only the log is emptied; the stamp count runs on, which is why it is compared with the
    // number read before.
    rt->clearLog();
    player.bot.moveTo(start + Vec2{7.9f, 0});
    // The stroke runs from 2 to 7.9, a length of 5.9, and whole units are stamped: five.
    ASSERT_EQ(rt->stampCount(), stamps + 5);
    std::vector<Vec2> at;
    for (const auto& op : rt->log())
        if (op.kind == eng::RenderTextureOp::Visit) at.push_back(op.position);
    ASSERT_EQ(at.size(), 5u);
    // The stamps lie at 2, 3, 4, 5 and 6 from the pick point, so the end point is left out. In y
    // they are 100 above the finger, where tool 4's collider is.
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(at[k].x, start.x + 2 + static_cast<float>(k), 1e-3);
        EXPECT_NEAR(at[k].y, start.y + 100, 1e-3);
    }
    // Picked again, no second snapshot, and the stroke starts anew.
    player.bot.lift();
    // Waits out the 0.7 s lock that follows a release.
    rig.runTo(game.now() + 0.75);
    rt->clearLog();
    // Read anew, since the stroke has to start at this pick and not where the last one ended.
    const Vec2 again = pickPoint();
    ASSERT_EQ(player.pickArmed(), 4);
    for (const auto& op : rt->log())
        EXPECT_NE(op.kind, eng::RenderTextureOp::Clear);
    const size_t before = rt->stampCount();
    // A length of 3.5 gives three stamps. Measured from the old stroke's end the number would not
    // fit.
    player.bot.moveTo(again + Vec2{0, 3.5f});
    EXPECT_EQ(rt->stampCount(), before + 3);
}

// The second mask takes a new snapshot, which must show the face as the first mask left it and not
// the face of the beginning.
TEST(SpaViewPaint, LaterMasksStartFromTheFaceAsItIsThen) {
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(6));
    eng::RenderTexture* rt = rig.frame().snapshot.texture();
    rt->clearLog();
    ASSERT_EQ(player.pickArmed(), 7);
    EXPECT_EQ(picture(rig, "SSpaMask_2.png")->getOpacity(), 255);
    // Without this flag the loop would pass even if the layer had never been drawn.
    bool seen = false;
    for (const auto& op : rt->log()) {
        if (op.kind != eng::RenderTextureOp::Visit || op.picture != "SSpaMaskDurt.png") continue;
        seen = true;
        // The layer stands at 170 of 255, so its drawn alpha is about 0.667.
        EXPECT_NEAR(op.color.a, 170.f / 255, 1e-3); // one mask round off
    }
    EXPECT_TRUE(seen);
}

// --- bubble pulse and drop run in the scene ---

TEST(SpaViewTimedEffects, FoamPulsesFromTheSoapsEndAndDropsRunUntilTheTowelsEnd) {
    // Follows the foam and the drops through steps 0 to 2, checking that each effect starts and
    // stops with the right step's end and does not come back later.
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    const treatment::ProgressCells& cells = rig.frame().cells;
    // Counts the pulsing cells in blocks of five: cells 1 to 5 fall into block 1, and cell 95 into
    // (94 / 5) + 1 = 19. Entry 0 stays empty.
    auto pulsing = [&] {
        std::vector<int> blocks(20, 0);
        for (int i = 1; i <= 95; ++i)
            if (cells.foam(i)->getNumberOfRunningActions() > 0)
                ++blocks[static_cast<size_t>((i - 1) / 5 + 1)];
        return blocks;
    };
    ASSERT_TRUE(player.playTo(1));
    const std::vector<int> oneEach(20, 1);
    std::vector<int> expected = oneEach;
    // Blocks are numbered from 1, so the unused first entry is expected to be zero.
    expected[0] = 0;
    EXPECT_EQ(pulsing(), expected);
    // A later look must again find one cell per block: the pulse goes on, and pulses do not pile
    // up.
    rig.runTo(game.now() + 1.5);
    EXPECT_EQ(pulsing(), expected);

    ASSERT_TRUE(player.playStep()); // the rinse
    EXPECT_EQ(pulsing(), std::vector<int>(20, 0));
    // The wait would reveal a pulse that was only paused by the rinse or is started again by a
    // timer.
    rig.runTo(game.now() + 2);
    EXPECT_EQ(pulsing(), std::vector<int>(20, 0));
    // Drops slide now and then: record one sliding.
    bool slid = false;
    // The result of the wait is not needed, because slid is kept outside and checked afterwards.
    game.waitUntil(
        [&] {
            // The foam sprite does not slide, so it marks where its drop started. More than 30
            // below it counts as sliding.
            for (int i = 1; i <= 95; ++i)
                if (cells.drop(i)->getPositionY() < cells.foam(i)->getPositionY() - 30) slid = true;
            return slid;
        },
        5);
    EXPECT_TRUE(slid);

    ASSERT_TRUE(player.playStep()); // the towel
    EXPECT_FALSE(rig.view->isScheduled(treatment::ProgressCells::kDropRunKey));
    // Gives drops that were already sliding when the towel ended time to finish before they are
    // checked for actions.
    rig.runTo(game.now() + 2);
    for (int i = 1; i <= 95; ++i)
        EXPECT_EQ(cells.drop(i)->getNumberOfRunningActions(), 0u) << i;
}

// --- steps 12 to 17 ---

// The finger point that puts the tweezers' collider at `c`.
Vec2 tweezersAt(Vec2 c) {
    // The offset is (-135, 85), so a collider at (262, 690) needs the finger at (397, 605).
    return c - spatest::colliderOffset(13);
}

// A pluck needs the collider on the small square at a hair's centre, takes one hair, and blocks
// the next until the tweezers have opened again.
TEST(SpaViewTweezers, PluckOneHairPerMoveThroughTheSquareAtItsCentre) {
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(12));
    ASSERT_EQ(player.pickArmed(), 13);
    EXPECT_TRUE(rig.frame().arrow(1)->isVisible());
    EXPECT_TRUE(rig.frame().arrow(2)->isVisible());
    EXPECT_EQ(tool(rig, 13)->getAnchorPoint(), Vec2(0.8f, 0.25f));
    auto hair = [&](int k) { return picture(rig, "SSpaEyeBrow_" + std::to_string(k) + ".png"); };
    auto plucked = [&](int k) { return hair(k)->getTag() == treatment::kDoneTag; };

    // Over hair 1's picture but no hair's square: nothing.
    size_t mark = game.mark();
    player.bot.moveTo(tweezersAt({262, 690}));
    // Confirms that the collider does touch the hair's picture; otherwise the missing pluck would
    // prove nothing.
    ASSERT_TRUE(treatment::boxesMeet(rig.frame().colliderBox(), hair(1)->getBoundingBox()));
    EXPECT_EQ(game.count("effect", "play eyebrow hair pick.mp3", mark), 0u);
    // Over the squares of hairs 2, 3 and 4: only hair 2.
    player.bot.moveTo(tweezersAt({262, 720}));
    // With several squares under the collider the lowest number wins, and the others stay for
    // later moves.
    EXPECT_TRUE(plucked(2));
    EXPECT_FALSE(plucked(1) || plucked(3) || plucked(4));
    EXPECT_EQ(game.count("effect", "play eyebrow hair pick.mp3", mark), 1u);
    // The pluck's callback keeps the next pluck out within the same frame.
    game.runner().queueMove(world(rig, tweezersAt({300, 728})));
    // Both moves are queued before a frame runs, so they arrive in the same frame. Hair 1 goes
    // with the first, while the second reaches hair 11 with the tweezers still busy.
    game.runner().queueMove(world(rig, tweezersAt({358, 706})));
    game.frames(1);
    EXPECT_TRUE(plucked(1));
    EXPECT_FALSE(plucked(11));
    EXPECT_EQ(game.count("effect", "play eyebrow hair pick.mp3", mark), 2u);
    // The picture tells the state: this one while a pluck is in progress, the other 0.1 s later
    // when the tweezers are ready again.
    EXPECT_EQ(tool(rig, 13)->pictureName(), "SSpaViewMoveTool_13.png");
    rig.runTo(game.now() + 0.1);
    EXPECT_EQ(tool(rig, 13)->pictureName(), "SSpaViewMoveTool_13_1.png");
    player.bot.moveTo(tweezersAt({358, 706}));
    EXPECT_TRUE(plucked(11));
    // A plucked hair falls 900 turning twice and is gone after 2 s.
    const Vec2 from{278, 702};
    // The fall takes 2 s; the extra 0.1 s makes sure that it has ended.
    rig.runTo(game.now() + 2.1);
    // The hair ends 900 below where it grew, at (278, -198).
    EXPECT_EQ(hair(1)->getPosition(), from - Vec2(0, 900));
    EXPECT_FLOAT_EQ(hair(1)->getRotation(), 720);
    EXPECT_EQ(hair(1)->getOpacity(), 0);
    // Three hairs are gone and the rest still hold the step.
    EXPECT_EQ(rig.view->currentStep(), 12);
}

// Moves over a circle fade it, and its end hides that circle's arrow. The step ends with the
// second circle.
TEST(SpaViewDarkCircles, EachFadesIn126MovesWithTheSoundAtMostEvery074s) {
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(13));
    ASSERT_EQ(player.pickArmed(), 14);
    EXPECT_TRUE(rig.frame().arrow(1)->isVisible());
    EXPECT_TRUE(rig.frame().arrow(2)->isVisible());
    Sprite* left = picture(rig, "SSpaEyeDUrt_1.png");
    Sprite* right = picture(rig, "SSpaEyeDUrt_2.png");
    // At one move per frame the fade takes 126 / 60 = 2.1 s. A gap of 0.74 s is first passed after
    // 45 frames, or 0.75 s, so sounds come at 0, 0.75 and 1.5 s; the next, at 2.25 s, would be too
    // late.
    const size_t mark = game.mark();
    int moves = 0;
    // Swaying 2 to either side makes each call a real move that stays on the circle. The limit of
    // 200 ends the loop if the fade never finishes.
    while (left->getTag() != treatment::kDoneTag && moves < 200) {
        player.bot.moveTo(left->getPosition() + Vec2{moves % 2 ? 2.f : -2.f, 0});
        ++moves;
    }
    EXPECT_EQ(moves, 126);
    EXPECT_EQ(left->getOpacity(), 0);
    EXPECT_FALSE(rig.frame().arrow(1)->isVisible());
    EXPECT_TRUE(rig.frame().arrow(2)->isVisible());
    // 126 frames at 1/60 s: sounds at 0, 0.75 and 1.5 s.
    EXPECT_EQ(game.count("effect", "play dark circle Remove.mp3", mark), 3u);
    auto* spot = dynamic_cast<eng::ParticleSystem*>(game.findNode([](const Node* n) {
        auto* p = dynamic_cast<const eng::ParticleSystem*>(n);
        return p && p->definitionFile() == "ToolComplatePartical.plist";
    }));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->getPosition(), left->getPosition());
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 1u);
    // One finished circle is not enough; the step waits for the other.
    EXPECT_EQ(rig.view->currentStep(), 13);

    const size_t second = game.mark();
    player.bot.rub(right->getPosition(), 200, [&] { return rig.frame().inputLocked(); });
    EXPECT_EQ(right->getTag(), treatment::kDoneTag);
    // Only the circle's own spot sparkle, no step sparkle.
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", second), 1u);
    // The same particle node serves both circles and is moved to the one just finished.
    EXPECT_EQ(spot->getPosition(), right->getPosition());
    player.bot.lift();
    ASSERT_TRUE(player.waitForStepAfter(13));
    // Arrow 1 has been moved from the eye to the nose, ready to show where the strip of step 14
    // goes.
    EXPECT_EQ(rig.frame().arrow(1)->getPosition(), Vec2(320, 600));
    EXPECT_EQ(game.count("effect", "play Panel Entry.mp3", second), 1u);
}

// Follows the strip through its stages: released and returned, placed on the arrow, waiting under
// the clock, armed for removal, and tapped off. The times of each stage are counted from the one
// before.
TEST(SpaViewNoseStrip, PlacedOnTheArrowWaitsOutTheClockAndComesOffWithATap) {
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(14));
    Sprite* strip = tool(rig, 15);
    Sprite* arrow = rig.frame().arrow(1);
    // Lifted anywhere but the arrow, it goes back to the tray.
    ASSERT_EQ(player.pickArmed(), 15);
    EXPECT_TRUE(arrow->isVisible());
    player.bot.moveTo({500, 300});
    player.bot.lift();
    EXPECT_FALSE(arrow->isVisible());
    rig.runTo(game.now() + 0.75);
    ASSERT_EQ(player.pickArmed(), 15);
    // Placed in the move that meets the arrow, not at the lift.
    player.bot.moveTo(arrow->getPosition());
    // The lock falls in the move itself, while the finger is still down; the later lift changes
    // nothing.
    ASSERT_TRUE(rig.frame().inputLocked());
    EXPECT_FALSE(arrow->isVisible());
    EXPECT_TRUE(blinking(rig));
    player.bot.lift();
    const treatment::WaitClock& clock = rig.frame().clock;
    // The clock opens a little after the placement, so its layer is awaited and the clock times
    // are counted from its appearance.
    ASSERT_TRUE(game.waitUntil([&] { return clock.layer() != nullptr; }, 1));
    const double opened = game.now();
    EXPECT_EQ(strip->getPosition(), Vec2(317, 575));
    // The placed strip is unarmed again and cannot be pulled off while the clock runs.
    EXPECT_EQ(strip->getOpacity(), 254);
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_EQ(rig.view->currentClockKind(), 1);
    Sprite* blackheads = picture(rig, "SSpaNoseDurt.png");

    // The clock is still open at 9.5 s and closed at 9.55 s, so its end lies in between.
    rig.runTo(opened + 9.5);
    EXPECT_TRUE(clock.isOpen());
    EXPECT_TRUE(blackheads->isVisible());
    rig.runTo(opened + 9.55);
    EXPECT_FALSE(clock.isOpen());
    EXPECT_FLOAT_EQ(clock.hand()->getRotation(), 180);
    // The blackheads disappear when the clock closes, while the strip still covers the nose.
    EXPECT_FALSE(blackheads->isVisible());
    EXPECT_TRUE(panelShown(rig));
    // Not yet removable: a touch does nothing.
    rig.runTo(opened + 9.55 + 0.7 - kFrame);
    EXPECT_EQ(strip->getOpacity(), 254);
    const size_t mark = game.mark();
    game.tap(world(rig, strip->getPosition()));
    EXPECT_EQ(game.count("effect", "play StampSound.mp3", mark), 0u);
    // The strip becomes removable 0.7 s after the clock closes. Its tag tells a tap-off from a
    // normal pick at the same opacity.
    rig.runTo(opened + 9.55 + 0.7 + kFrame);
    EXPECT_EQ(strip->getOpacity(), 255);
    EXPECT_EQ(strip->getTag(), treatment::kTapOffTag);
    EXPECT_TRUE(rig.frame().hintHand.sprite()->isVisible());
    EXPECT_EQ(rig.frame().hintHand.sprite()->getPosition(), Vec2(336, 563));

    player.bot.pickUp(strip);
    const double tapped = game.now();
    // The mark was set before the tap that came too early, so a count of one also proves that this
    // earlier tap made no sound.
    EXPECT_EQ(game.count("effect", "play StampSound.mp3", mark), 1u);
    // A tap-off acts on the press and never puts the strip into the finger.
    EXPECT_EQ(rig.view->heldTool(), 0);
    EXPECT_FALSE(rig.frame().hintHand.sprite()->isVisible());
    player.bot.lift();
    rig.runTo(tapped + 0.8 + kFrame);
    EXPECT_FALSE(strip->isVisible());
    rig.runTo(tapped + 1.1 + kFrame);
    EXPECT_EQ(rig.view->currentStep(), 15);
    EXPECT_EQ(tool(rig, 16)->getOpacity(), 255);
    EXPECT_EQ(tool(rig, 17)->getOpacity(), 255);
    // Both slices are armed by now, but input stays locked until about 1.5 s after the tap, so
    // opacity alone does not mean that a tool can be taken.
    rig.runTo(tapped + 1.5 - kFrame);
    EXPECT_TRUE(rig.frame().inputLocked());
}

// Slices and eyes are paired freely. The test crosses them, 16 on the right eye and 17 on the
// left, and tries the taken eye in between.
TEST(SpaViewSlices, EitherSliceOnEitherEyeAndTheSecondTapOffMovesOn) {
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(15));
    // Read before any slice is placed, because a taken target is moved far away.
    const Vec2 left = rig.view->sliceTarget(1), right = rig.view->sliceTarget(2);
    // Slice 16 onto the right eye.
    ASSERT_EQ(player.pickArmed(), 16);
    player.bot.moveTo(right);
    ASSERT_TRUE(rig.frame().inputLocked());
    player.bot.lift();
    ASSERT_TRUE(player.bot.waitForInput(2));
    EXPECT_EQ(tool(rig, 16)->getPosition(), right);
    // The parked target can no longer be met by a collider, which is how an eye is kept from
    // taking a second slice.
    EXPECT_EQ(rig.view->sliceTarget(2), Vec2(100000, 100000));
    EXPECT_TRUE(rig.view->areEyesShut());
    // Slice 17 over the taken right eye stays in the finger.
    ASSERT_EQ(player.pickArmed(), 17);
    player.bot.moveTo(right);
    EXPECT_EQ(rig.view->heldTool(), 17);
    EXPECT_FALSE(rig.frame().inputLocked());
    // Released, the eyes stay shut while a slice lies on one.
    player.bot.lift();
    EXPECT_TRUE(eyesClosed(rig));
    ASSERT_TRUE(player.bot.waitForInput(2));
    ASSERT_EQ(player.pickArmed(), 17);
    player.bot.moveTo(left);
    player.bot.lift();
    ASSERT_TRUE(game.waitUntil([&] { return rig.frame().clock.isOpen(); }, 1));
    // The count of placed slices is reset when the clock opens, so that the tap-offs can be
    // counted from zero.
    EXPECT_EQ(rig.view->currentDoneCount(), 0);
    // The nose strip's clock reports kind 1, the slices' clock kind 2.
    EXPECT_EQ(rig.view->currentClockKind(), 2);

    ASSERT_TRUE(game.waitUntil([&] { return tool(rig, 16)->getTag() == treatment::kTapOffTag; }, 12));
    ASSERT_TRUE(player.bot.waitForInput(1));
    size_t mark = game.mark();
    player.bot.pickUp(tool(rig, 16));
    player.bot.lift();
    rig.runTo(game.now() + 1.2);
    // After one slice the step is still going: the panel stays hidden and the eyes shut for the
    // other slice.
    EXPECT_FALSE(panelShown(rig));
    EXPECT_TRUE(eyesClosed(rig));
    EXPECT_EQ(rig.view->currentStep(), 15);
    EXPECT_EQ(game.count("effect", "play Sparkle68.mp3", mark), 1u);
    ASSERT_TRUE(player.bot.waitForInput(1));
    // A new mark, so the page sound is counted for the second tap-off alone.
    mark = game.mark();
    player.bot.pickUp(tool(rig, 17));
    player.bot.lift();
    rig.runTo(game.now() + 1.2);
    EXPECT_TRUE(panelShown(rig));
    EXPECT_TRUE(blinking(rig));
    EXPECT_EQ(rig.view->currentStep(), 16);
    EXPECT_EQ(game.count("effect", "play Panel Entry.mp3", mark), 1u);
}

// Both tools fade their dirt by moves over it. The spray also has a phase off the face, where the
// mist runs but the fade must stand still.
TEST(SpaViewSteamAndSpray, FadeIn126MovesAndTheSprayCountsOnlyOverTheFace) {
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(16));
    auto* steam = dynamic_cast<eng::ParticleSystem*>(game.findNode([](const Node* n) {
        auto* p = dynamic_cast<const eng::ParticleSystem*>(n);
        return p && p->definitionFile() == "steamWave.plist";
    }));
    ASSERT_EQ(player.pickArmed(), 18);
    EXPECT_TRUE(steam->isActive());
    Sprite* dirt = static_cast<Sprite*>(game.findByPicture("SSpaStrimgDurt.png"));
    int moves = 0;
    while (!rig.frame().inputLocked() && moves < 200) {
        // The sway of 3 keeps the collider on the dirt while making each call a real move.
        player.bot.moveTo(dirt->getPosition() + Vec2{moves % 2 ? 3.f : -3.f, 0});
        ++moves;
    }
    EXPECT_EQ(moves, 126);
    // The steam goes off in the move that ends the step, before the finger lifts.
    EXPECT_FALSE(steam->isActive());
    EXPECT_EQ(dirt->getOpacity(), 0);
    player.bot.lift();
    ASSERT_TRUE(player.waitForStepAfter(16));

    auto* mist = dynamic_cast<eng::ParticleSystem*>(game.findNode([](const Node* n) {
        auto* p = dynamic_cast<const eng::ParticleSystem*>(n);
        return p && p->definitionFile() == "spraying.plist";
    }));
    ASSERT_EQ(player.pickArmed(), 19);
    // The time of the pick, from which the first puff is expected 0.5 s later.
    const double picked = game.now();
    const size_t mark = game.mark();
    // Spraying off the face: mist, but nothing counts.
    for (int i = 0; i < 60; ++i)
        player.bot.moveTo({560, 150});
    // The search needs all sprites with this picture, since the first was already faded by the
    // steam. The spray works on the second.
    std::vector<Node*> sprays = game.findAll([](const Node* n) {
        auto* s = dynamic_cast<const Sprite*>(n);
        return s && s->pictureName() == "SSpaStrimgDurt.png";
    });
    ASSERT_EQ(sprays.size(), 2u);
    // A full second of spraying beside the face has not faded it at all.
    EXPECT_EQ(sprays[1]->getOpacity(), 255);
    const double firstPuff = rig.game.timeOf("effect", "play spa_spray.mp3", mark);
    EXPECT_NEAR(firstPuff - picked, 0.5, kFrame);
    // Over the face dirt's area (its collider 130 above the finger).
    Node* area = game.findByPicture("SSpaShopDurt.png");
    moves = 0;
    while (!rig.frame().inputLocked() && moves < 200) {
        player.bot.moveTo(area->getPosition() - Vec2{0, 130} + Vec2{moves % 2 ? 3.f : -3.f, 0});
        ++moves;
    }
    // Still the full 126 moves. Had the 60 moves off the face counted, fewer would have been
    // enough here.
    EXPECT_EQ(moves, 126);
    EXPECT_FALSE(mist->isActive());
    auto* sparkle = dynamic_cast<eng::ParticleSystem*>(game.findNode([](const Node* n) {
        auto* p = dynamic_cast<const eng::ParticleSystem*>(n);
        return p && p->definitionFile() == "ToolCompleteParticle.plist";
    }));
    // The step sparkle is placed for this step at (320, 624), not at the (320, 590) of the rubbing
    // steps.
    EXPECT_EQ(sparkle->getPosition(), Vec2(320, 624));
    EXPECT_EQ(tool(rig, 19)->getNumberOfRunningActions(), 1u); // the return, the cycle stopped
}

// Picking depends on the tray number as well as on opacity: numbers above the tools are passed
// over, and among armed tools under the finger the lower number is taken.
TEST(SpaViewPick, DecorationIsNeverPickedAndTheEarlierToolWins) {
    SpaRig rig;
    auto& game = rig.harness();
    SpaPlayer player(game, rig.view);
    ASSERT_TRUE(player.playTo(15));
    ASSERT_TRUE(player.bot.waitForInput(2));
    // A decoration sprite at 255 under the finger is still not a tool.
    Sprite* decoration = tool(rig, 26);
    // Made to look armed, so that only its place in the tray can keep it from being picked.
    decoration->setOpacity(255);
    for (int k : {16, 17})
        ASSERT_FALSE(tool(rig, k)->getBoundingBox().containsPoint(decoration->getPosition() + Vec2{65, -45}));
    // The point must lie on the decoration and, as checked above, on neither slice. Otherwise the
    // empty hand would not say what was refused.
    ASSERT_TRUE(decoration->getBoundingBox().containsPoint(decoration->getPosition() + Vec2{65, -45}));
    game.down(world(rig, decoration->getPosition() + Vec2{65, -45}));
    EXPECT_EQ(rig.view->heldTool(), 0);
    game.up(world(rig, decoration->getPosition() + Vec2{65, -45}));
    // Both slices are armed and overlap: the first in the tray is taken.
    const eng::Rect both = tool(rig, 16)->getBoundingBox();
    const eng::Rect other = tool(rig, 17)->getBoundingBox();
    // The middle of the shared area: halfway between the larger of the two left edges and the
    // smaller of the two right edges, and the same in y.
    const Vec2 overlap{(std::max(both.minX(), other.minX()) + std::min(both.maxX(), other.maxX())) / 2,
                       (std::max(both.minY(), other.minY()) + std::min(both.maxY(), other.maxY())) / 2};
    // If the boxes did not overlap, this middle would lie outside them and the test would say
    // nothing about order.
    ASSERT_TRUE(both.containsPoint(overlap) && other.containsPoint(overlap));
    game.down(world(rig, overlap));
    EXPECT_EQ(rig.view->heldTool(), 16);
}

// --- other frames: the content layer moves, touches follow it ---

class SpaViewFrames : public ::testing::TestWithParam<eng::Size> {};

// Reaching step 4 includes painting, so both the touches and the face snapshot have to work with a
// shifted content layer.
TEST_P(SpaViewFrames, PlaysTheWashAndAMaskOnThisFrame) {
    SpaRig rig(gametest::LaunchOptions{GetParam(), {}, {}});
    // Read after the rig has launched the game, so the values belong to this frame size.
    const Vec2 offset{GameLayerPositionX, GameLayerPositionY};
    // With a zero offset the test would repeat the default frame and prove nothing about shifting.
    EXPECT_NE(offset, Vec2(0, 0));
    EXPECT_EQ(rig.frame().content()->getPosition(), offset);
    SpaPlayer player(rig.harness(), rig.view);
    ASSERT_TRUE(player.playTo(4));
    // The snapshot taken for the mask must leave the layer at its offset.
    EXPECT_EQ(rig.frame().content()->getPosition(), offset);
}

INSTANTIATE_TEST_SUITE_P(Frames, SpaViewFrames,
                         ::testing::Values(eng::Size{1080, 2340}, eng::Size{1536, 2048}),
                         [](const auto& info) {
                             // Whole numbers keep the decimal point out of the name, which
                             // GoogleTest would not accept; the first frame becomes 1080x2340.
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

} // namespace
