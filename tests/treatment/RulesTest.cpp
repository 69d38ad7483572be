// The touch rules under the collider: how many qualifying moves finish a
// cell under each rule, which cells each rule skips, the step end inside the
// walk, the fade rule's floor, the rub-sound throttle and the hold.
#include <functional>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/treatment/ProbeScene.h"
#include "treatment/TouchRules.h"

using eng::Rect;
using eng::Sprite;
using eng::Vec2;
using probe::Probe;
using probe::runTo;

namespace {

// Cells of the probe scene and a collider box over one of them.
struct Rig {
    Probe probe;
    treatment::ProgressCells& cells() { return probe.layer->frame.cells; }
    // A 10 by 10 box centred on foam cell i. It also serves the drop of the same index, and the
    // tests count on it not reaching a neighbouring cell.
    Rect over(int i) { return treatment::boxAround(cells().foam(i)->getPosition(), {10, 10}); }
};

enum class Rule { Soap, Shower, Towel };

struct MovesCase {
    const char* name;
    Rule rule;
    int step;
    // The opacity a cell must exceed before the soap rule finishes it; the other rules take no
    // such value and their cases pass 0.
    int limit; // soap only
    // Chooses which of the two cell arrays the rule walks and which cell is watched.
    bool onDrops;
    int start;
    int moves; // qualifying moves that finish the cell
};

// Lets a failing case show its name in the gtest output instead of a dump of the struct's bytes.
void PrintTo(const MovesCase& c, std::ostream* os) {
    *os << c.name;
}

class MovesToFinish : public ::testing::TestWithParam<MovesCase> {};

// Repeats one rule on cell 4 until it reports the cell finished and counts the calls, then calls
// the same rule once more to show that the tag change made by finishing keeps it off.
TEST_P(MovesToFinish, CountsOneStepPerMove) {
    const MovesCase& c = GetParam();
    Rig rig;
    treatment::ProgressCells& cells = rig.cells();
    Sprite* target = c.onDrops ? cells.drop(4) : cells.foam(4);
    target->setOpacity(c.start);
    // Soap works on open cells, while shower and towel work only on cells already tagged done, so
    // their target has to be tagged first.
    if (c.rule != Rule::Soap) target->setTag(treatment::kDoneTag);
    const Rect collider = rig.over(4);
    int finished = 0, moves = 0;
    auto done = [&](int i) {
        // Any other index means the collider reached a neighbour.
        EXPECT_EQ(i, 4);
        ++finished;
    };
    // The cap of 300 turns a rule that never finishes into a failed count instead of an endless
    // loop; the longest case needs 48 moves.
    while (finished == 0 && moves < 300) {
        ++moves;
        const auto& array = c.onDrops ? cells.dropCells() : cells.foamCells();
        switch (c.rule) {
        case Rule::Soap:
            treatment::soapRule(array, collider, c.step, c.limit, done);
            break;
        case Rule::Shower:
            // Shower needs both arrays in each call because it lowers the foam and raises the drop
            // of the same index.
            treatment::showerRule(cells.foamCells(), cells.dropCells(), collider, c.step, c.step, done);
            break;
        case Rule::Towel:
            treatment::towelRule(array, collider, c.step, done);
            break;
        }
    }
    EXPECT_EQ(moves, c.moves);
    // A finished cell is left alone by the same rule.
    const int before = target->getOpacity();
    switch (c.rule) {
    case Rule::Soap:
        treatment::soapRule(c.onDrops ? cells.dropCells() : cells.foamCells(), collider, c.step, c.limit,
                            done);
        break;
    case Rule::Shower:
        treatment::showerRule(cells.foamCells(), cells.dropCells(), collider, c.step, c.step, done);
        break;
    case Rule::Towel:
        // The towel cases both work on drops, so no choice of array is needed here.
        treatment::towelRule(cells.dropCells(), collider, c.step, done);
        break;
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(target->getOpacity(), before);
}

// The threshold is tested before the step, which costs one extra move. Soap: 41 moves reach 205,
// above 200, and move 42 finishes. Mask: 10 moves of 25 reach 250, above 229, so 11. Shower and
// towel finish at 20 or less: 47 moves of 5 bring 255 to 20, so 48; 16 moves of 15 bring it to 15,
// so 17.
INSTANTIATE_TEST_SUITE_P(Rules, MovesToFinish,
                         ::testing::Values(MovesCase{"soap", Rule::Soap, 5, 200, false, 0, 42},
                                           MovesCase{"firstRinse", Rule::Shower, 5, 0, false, 255, 48},
                                           MovesCase{"firstTowel", Rule::Towel, 5, 0, true, 255, 48},
                                           MovesCase{"maskRinse", Rule::Soap, 25, 229, true, 0, 11},
                                           MovesCase{"towelAfterMask", Rule::Towel, 15, 0, true, 255, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rules, SoapFinishesAtFullWithTheDoneTag) {
    Rig rig;
    treatment::ProgressCells& cells = rig.cells();
    // The lowest value above the limit of 200, so a single call must finish the cell, jumping from
    // 201 to 255 rather than adding 5.
    cells.foam(2)->setOpacity(201);
    int finished = 0;
    treatment::soapRule(cells.foamCells(), rig.over(2), 5, 200, [&](int) { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(cells.foam(2)->getOpacity(), 255);
    EXPECT_EQ(cells.foam(2)->getTag(), treatment::kDoneTag);
}

TEST(Rules, ShowerMovesFoamIntoTheDropAndFinishesAtTwenty) {
    Rig rig;
    treatment::ProgressCells& cells = rig.cells();
    // One above the threshold of 20: the first call still takes a normal step to 16, and only the
    // second finds the foam low enough to finish.
    cells.foam(2)->setOpacity(21);
    cells.foam(2)->setTag(treatment::kDoneTag);
    int finished = 0;
    treatment::showerRule(cells.foamCells(), cells.dropCells(), rig.over(2), 5, 5, [&](int) { ++finished; });
    EXPECT_EQ(cells.foam(2)->getOpacity(), 16);
    EXPECT_EQ(cells.drop(2)->getOpacity(), 5);
    EXPECT_EQ(finished, 0);
    treatment::showerRule(cells.foamCells(), cells.dropCells(), rig.over(2), 5, 5, [&](int) { ++finished; });
    EXPECT_EQ(finished, 1);
    // Finishing swaps the roles of the pair: the foam is emptied and open again, the drop is full
    // and tagged done, which is the state the towel rule works on.
    EXPECT_EQ(cells.foam(2)->getOpacity(), 0);
    EXPECT_EQ(cells.foam(2)->getTag(), 0);
    EXPECT_EQ(cells.drop(2)->getOpacity(), 255);
    EXPECT_EQ(cells.drop(2)->getTag(), treatment::kDoneTag);
}

// One counter is shared by four calls that must all be refused, so a single check for zero covers
// them. The opacities 100 and 77 are kept throughout to show that a skipped cell is not changed
// either.
TEST(Rules, EachRuleSkipsTheCellsItDoesNotWorkOn) {
    Rig rig;
    treatment::ProgressCells& cells = rig.cells();
    const Rect collider = rig.over(5);
    int finished = 0;
    auto count = [&](int) { ++finished; };
    // Done cells: soap and marker skip them.
    cells.foam(5)->setTag(treatment::kDoneTag);
    cells.foam(5)->setOpacity(100);
    treatment::soapRule(cells.foamCells(), collider, 5, 200, count);
    EXPECT_EQ(cells.foam(5)->getOpacity(), 100);
    cells.drop(5)->setTag(treatment::kDoneTag);
    cells.drop(5)->setOpacity(77);
    treatment::markerRule(cells.dropCells(), collider, count);
    EXPECT_EQ(cells.drop(5)->getOpacity(), 77);
    // Open cells: shower and towel skip them.
    cells.foam(5)->setTag(0);
    // Only the tags are changed; the opacities stay, so the same cell now has to be refused by the
    // opposite pair of rules.
    cells.drop(5)->setTag(0);
    treatment::showerRule(cells.foamCells(), cells.dropCells(), collider, 5, 5, count);
    treatment::towelRule(cells.dropCells(), collider, 5, count);
    EXPECT_EQ(cells.foam(5)->getOpacity(), 100);
    EXPECT_EQ(cells.drop(5)->getOpacity(), 77);
    EXPECT_EQ(finished, 0);
    // The marker takes an open drop at once, hidden.
    treatment::markerRule(cells.dropCells(), collider, count);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(cells.drop(5)->getOpacity(), 0);
    EXPECT_EQ(cells.drop(5)->getTag(), treatment::kDoneTag);
}

// A finish callback may change the cells while the rule is still walking them. The walk therefore
// has to look at the state of each cell when it gets there, not at a list gathered beforehand.
TEST(Rules, AStepEndInsideTheWalkLeavesNothingForTheRestOfIt) {
    Rig rig;
    treatment::ProgressCells& cells = rig.cells();
    // A collider over every cell, each one move from done.
    const Rect all{0, 0, 1000, 1000};
    for (int i = 1; i <= 10; ++i)
        cells.foam(i)->setOpacity(201);
    std::vector<int> finished;
    treatment::soapRule(cells.foamCells(), all, 5, 200, [&](int i) {
        finished.push_back(i);
        // After the third finish the cells are changed under the walk. Cells 4 to 10 were also one
        // move from done, yet must not be reported.
        if (finished.size() == 3) cells.finishFoam(); // the step end
    });
    EXPECT_EQ(finished, (std::vector<int>{1, 2, 3}));
    // The foam cell 0 (the flag) is never walked.
    EXPECT_EQ(cells.foam(0)->getOpacity(), 0);
}

TEST(Rules, BoxesThatOnlyTouchMeet) {
    const Rect a{0, 0, 10, 10};
    // Sharing only the edge at x = 10, or only the corner in the next check, counts as meeting; a
    // gap of 0.01 does not.
    EXPECT_TRUE(treatment::boxesMeet(a, Rect{10, 0, 5, 5}));
    EXPECT_TRUE(treatment::boxesMeet(a, Rect{10, 10, 5, 5}));
    EXPECT_FALSE(treatment::boxesMeet(a, Rect{10.01f, 0, 5, 5}));
    // An empty box at the origin does not meet, although it lies on a corner of the other box.
    EXPECT_FALSE(treatment::boxesMeet(a, Rect{}));
    // boxFrom takes the lower corner as given, while boxAround takes the centre: 50 - 100/2 = 0
    // and 60 - 100/2 = 10.
    EXPECT_EQ(treatment::boxFrom({5, 6}, {30, 30}), (Rect{5, 6, 30, 30}));
    EXPECT_EQ(treatment::boxAround({50, 60}, {100, 100}), (Rect{0, 10, 100, 100}));
}

// With a step of 2 and a floor of 6, 125 fades take 255 down to 7 and then 5. The next call finds
// 5 below the floor and returns Finished without lowering it further, so the target rests at 5.
TEST(Rules, FadeLosesItsStepDownToTheFloorThenFinishes) {
    Rig rig;
    Sprite* target = rig.cells().drop(1);
    target->setOpacity(255);
    const Rect box = treatment::boxOf(target);
    int faded = 0;
    treatment::FadeResult r;
    while ((r = treatment::fadeRule(target, box, box, 2, 6)) == treatment::FadeResult::Faded)
        ++faded;
    EXPECT_EQ(r, treatment::FadeResult::Finished);
    EXPECT_EQ(faded, 125);
    EXPECT_EQ(target->getOpacity(), 5);
    // Missed: the collider elsewhere, or the target done.
    EXPECT_EQ(treatment::fadeRule(target, box, Rect{2000, 2000, 1, 1}, 2, 6), treatment::FadeResult::Missed);
    target->setTag(treatment::kDoneTag);
    // The boxes overlap here, so it is the done tag alone that gives Missed.
    EXPECT_EQ(treatment::fadeRule(target, box, box, 2, 6), treatment::FadeResult::Missed);
}

TEST(Rules, OpacityStepsStayWithinEightBits) {
    Rig rig;
    Sprite* s = rig.cells().drop(1);
    s->setOpacity(250);
    // 250 + 25 is 275, which would wrap to 19 in eight bits; likewise 3 - 5 would wrap to 254.
    // Both ends must clamp.
    EXPECT_EQ(treatment::addOpacity(s, 25), 255);
    s->setOpacity(3);
    EXPECT_EQ(treatment::addOpacity(s, -5), 0);
}

TEST(Rules, RubSoundRepeatsAtMostOncePerDelay) {
    Rig rig;
    auto& game = rig.probe.game();
    Sprite* collider = rig.probe.layer->frame.collider();
    const treatment::RubSound towel{"towel rub.mp3", 150, 0.79, 0};
    game.frames(1);
    const double start = game.now();
    int played = 0;
    // Rub every frame for two seconds.
    while (game.now() < start + 2.0) {
        // Tried on every frame, about 120 times, but the return value is true only when a sound
        // really started. The engine's log below must agree with that count.
        played += towel.tryPlay(collider) ? 1 : 0;
        game.frames(1);
    }
    EXPECT_EQ(played, 3); // at 0, 0.79 and 1.58 s
    EXPECT_EQ(game.count("effect", "play towel rub.mp3"), 3u);
    EXPECT_EQ(collider->getOpacity(), 150);
}

TEST(Rules, HoldClampsTheTouchAndPlacesToolAndCollider) {
    Rig rig;
    Sprite* tool = rig.probe.layer->frame.tray.tool(1);
    Sprite* collider = rig.probe.layer->frame.collider();
    Vec2 touch{300, 990};
    // The touch is above the limit, so y drops from 990 to 865. The tool takes the clamped point
    // and the collider is offset from it: 300 - 150 = 150 and 865 + 120 = 985. The caller gets the
    // clamped point back.
    touch = treatment::hold(touch, tool, collider, {865.f, 3.f, {-150, 120}, {}});
    EXPECT_EQ(touch, Vec2(300, 865));
    EXPECT_EQ(tool->getPosition(), Vec2(300, 865));
    EXPECT_EQ(collider->getPosition(), Vec2(150, 985));
    EXPECT_FLOAT_EQ(collider->getScale(), 3);
    Vec2 free{300, 990};
    // Without a limit the touch passes unchanged, and the collider sits at 990 + 100 = 1090.
    free = treatment::hold(free, tool, collider, {std::nullopt, 0.6f, {0, 100}, {}});
    EXPECT_EQ(free, Vec2(300, 990));
    EXPECT_EQ(collider->getPosition(), Vec2(300, 1090));
}

} // namespace
