// Actions: when they start and step, what each one leaves behind, and how
// long it takes.
#include <cmath>
#include <functional>

#include "engine/action/Ease.h"
#include "tests/engine/core/CoreTest.h"

namespace coretest {
namespace {

using namespace eng;

CORE_TEST_ROWS_PRINT_BY_NAME

class ActionTest : public CoreTest {
  protected:
    // A running scene with one plain node at `at`, after the first frame.
    Node* nodeAt(Vec2 at) {
        // The first frame after a scene starts passes no time. Spending it here means that an
        // action run afterwards gets a full 1/60 s from each frame.
        Scene* scene = runScene();
        Node* node = Node::create();
        node->setPosition(at);
        scene->addChild(node);
        frames(1);
        return node;
    }
};

// Input is handled before the action update of the same frame. The new action is therefore stepped
// in that frame, but with no time elapsed, and it moves one unit per frame from the next frame on.
TEST_F(ActionTest, ActionRunByInputCountsAtOnceAndFirstStepsAtElapsedZero) {
    Node* node = nodeAt({0, 0});
    size_t countInHandler = 0;
    onTouch(node, [&](Touch*) {
        node->runAction(MoveBy::create(1.0, {60, 0}));
        // Read inside the handler, to show that the action counts before any update has seen it.
        countInHandler = node->getNumberOfRunningActions();
        return false;
    });
    touchDown();
    frames(1);
    EXPECT_EQ(countInHandler, 1u);
    EXPECT_EQ(node->getPositionX(), 0.f) << "first step at elapsed 0";
    frames(1);
    EXPECT_NEAR(node->getPositionX(), 1.f, 1e-4);
    frames(1);
    EXPECT_NEAR(node->getPositionX(), 2.f, 1e-4);
}

// A timer fires after the action update, so an action it runs waits for the next frame for its
// first step. That step already covers 1/60 s, and 60 units in one second make one unit.
TEST_F(ActionTest, ActionRunByATimerStartsItsClockWhenItIsRun) {
    Node* node = nodeAt({0, 0});
    size_t countInTimer = 0;
    node->scheduleOnce(
        [&](float) {
            node->runAction(MoveBy::create(1.0, {60, 0}));
            countInTimer = node->getNumberOfRunningActions();
        },
        0, "go");
    frames(1); // the timer fires after this frame's action update
    EXPECT_EQ(countInTimer, 1u);
    EXPECT_EQ(node->getPositionX(), 0.f);
    frames(1); // one frame of time has passed since the run
    EXPECT_NEAR(node->getPositionX(), 1.f, 1e-4);
    // With the frame above this makes 60 frames, the whole second. The end position is compared
    // exactly, since a finished move has to land on its target.
    frames(59);
    EXPECT_EQ(node->getPositionX(), 60.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// What an action does during the update counts in that update: an action it
// runs on another node, and one waiting on a node it puts back in the scene,
// take their first steps in the same frame, wherever their nodes are in the
// manager's list.
TEST_F(ActionTest, ActionsRunOrResumedByAnActionTakeTheirFirstStepInTheSameUpdate) {
    Scene* scene = runScene();
    Node* waiting = Node::create(); // listed first, paused until it enters
    // The node is in no scene during the first frames, so this reference keeps it alive.
    RefPtr<Node> keepWaiting(waiting);
    Node* first = Node::create();
    Node* second = Node::create();
    scene->addChild(first);
    scene->addChild(second);
    // Each entry pairs a name with the frame number, so both the order and the frame are compared.
    std::vector<std::pair<std::string, uint64_t>> calls;
    auto call = [&](const char* name) { calls.emplace_back(name, frameNo()); };
    // Accepted while the node is outside the scene, which gives the waiting node its early place
    // in the list.
    waiting->runAction(CallFunc::create([&] { call("waiting"); }));
    frames(2);
    EXPECT_TRUE(calls.empty());

    // Only a resume: the waiting node's action is already listed.
    first->runAction(CallFunc::create([&] {
        call("first");
        // Adding the node makes it run, which resumes the action it already holds.
        scene->addChild(waiting);
    }));
    frames(1);
    const uint64_t frame = frameNo();
    // Both entries carry the same frame number although the waiting node is listed before the one
    // that resumed it.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, uint64_t>>{{"first", frame}, {"waiting", frame}}));

    // A chain of runs, each on a node listed before the one that runs it.
    calls.clear();
    // Listing order is waiting, first, second, and the chain goes the opposite way. A single
    // forward pass over the list would delay each link by a frame.
    second->runAction(CallFunc::create([&] {
        call("second");
        first->runAction(CallFunc::create([&] {
            call("first");
            waiting->runAction(CallFunc::create([&] { call("waiting"); }));
        }));
    }));
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, uint64_t>>{
                         {"second", frameNo()}, {"first", frameNo()}, {"waiting", frameNo()}}));
}

// A part that ends inside a frame must not swallow the rest of that frame, or a long sequence
// would fall behind by up to a frame per part.
TEST_F(ActionTest, SequenceHandsLeftoverTimeToItsNextActionInTheSameUpdate) {
    Node* node = nodeAt({0, 0});
    node->runAction(Sequence::create(DelayTime::create(0.05), MoveBy::create(1.0, {60, 0})));
    frames(3); // 0.05 s: the delay is just over
    EXPECT_NEAR(node->getPositionX(), 0.f, 1e-4);
    // Now 4/60 s have passed, 1/60 s of it beyond the delay, and at 60 units per second that is
    // one unit.
    frames(1);
    EXPECT_NEAR(node->getPositionX(), 1.f, 1e-4);

    // One long frame runs through several parts.
    Node* other = Node::create();
    director_->getRunningScene()->addChild(other);
    other->runAction(Sequence::create(MoveBy::create(0.1, {10, 0}), MoveBy::create(0.1, {0, 10}),
                                      MoveBy::create(0.1, {5, 0})));
    // Of the 0.15 s the first move uses 0.1 s and reaches x 10. The second gets the remaining 0.05
    // s, half its length, and reaches y 5. The third has not begun, so x stays at 10.
    frames(1, 0.15);
    EXPECT_NEAR(other->getPositionX(), 10.f, 1e-4);
    EXPECT_NEAR(other->getPositionY(), 5.f, 1e-4);
}

// Instants and zero-length actions finish on their first step.
struct InstantCase {
    const char* name;
    // Builds the action anew for its test. The pointer leads to the test's call counter, which the
    // callbacks raise.
    std::function<FiniteTimeAction*(int* calls)> make;
    // Receives the node and the final count, and a case looks at whichever of them its action
    // changes.
    std::function<void(Node*, int calls)> check;
};

class InstantTest : public ActionTest, public ::testing::WithParamInterface<InstantCase> {};

TEST_P(InstantTest, FinishesOnItsFirstStep) {
    const InstantCase& c = GetParam();
    Node* node = nodeAt({10, 20});
    int calls = 0;
    // Running from input means the action's one step has zero elapsed time, so it must finish
    // without any time passing.
    onTouch(node, [&](Touch*) {
        node->runAction(c.make(&calls));
        return false;
    });
    touchDown();
    frames(1);
    // Checked before the effect: an action that did its work but stayed listed would fail here.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    c.check(node, calls);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, InstantTest,
    ::testing::Values(
        InstantCase{"CallFunc", [](int* n) { return CallFunc::create([n] { ++*n; }); },
                    [](Node*, int n) { EXPECT_EQ(n, 1); }},
        InstantCase{"MoveToInZero",
                    [](int*) {
                        return MoveTo::create(0, {5, 6});
                    },
                    [](Node* node, int) { EXPECT_EQ(node->getPosition(), Vec2(5, 6)); }},
        InstantCase{"DelayOfZero", [](int*) { return DelayTime::create(0); }, [](Node*, int) {}},
        InstantCase{"ScaleToInZero", [](int*) { return ScaleTo::create(0, 3); },
                    [](Node* node, int) { EXPECT_EQ(node->getScaleY(), 3.f); }},
        InstantCase{"SequenceOfInstants",
                    [](int* n) {
                        // All three parts run in one step, the middle one being a move of zero
                        // length. The count of 2 shows that the callback after the move was
                        // reached.
                        return Sequence::create(CallFunc::create([n] { ++*n; }), MoveTo::create(0, {7, 8}),
                                                CallFunc::create([n] { ++*n; }));
                    },
                    [](Node* node, int n) {
                        EXPECT_EQ(n, 2);
                        EXPECT_EQ(node->getPosition(), Vec2(7, 8));
                    }},
        InstantCase{"SpawnOfInstants",
                    [](int* n) {
                        // Both members finish in the same step, and neither ends the group before
                        // the other has acted.
                        return Spawn::create(CallFunc::create([n] { ++*n; }), Place::create({1, 2}));
                    },
                    [](Node* node, int n) {
                        EXPECT_EQ(n, 1);
                        EXPECT_EQ(node->getPosition(), Vec2(1, 2));
                    }},
        InstantCase{"RepeatedCallFunc",
                    [](int* n) { return Repeat::create(CallFunc::create([n] { ++*n; }), 3); },
                    [](Node*, int n) { EXPECT_EQ(n, 3); }},
        InstantCase{"EasedZeroMove",
                    [](int*) {
                        // BackOut overshoots on its way, yet with no duration the node must land
                        // exactly on the target.
                        return EaseAction::create(EaseCurve::BackOut, MoveTo::create(0, {9, 9}));
                    },
                    [](Node* node, int) { EXPECT_EQ(node->getPosition(), Vec2(9, 9)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Running actions and scheduling timers is allowed on a node outside the scene. Both are kept but
// receive no time, and on entering they start from zero instead of catching up.
TEST_F(ActionTest, NodeNotYetRunningKeepsItsActionsAndTimersPausedUntilItEnters) {
    nodeAt({0, 0});
    Node* waiting = Node::create();
    RefPtr<Node> keep(waiting);
    waiting->runAction(MoveBy::create(1.0, {60, 0}));
    int ticks = 0;
    // An interval of 0 fires every frame, so the counter follows the frames in which the node
    // runs.
    waiting->schedule([&](float) { ++ticks; }, "tick", 0);
    // Also inside a tree that is not the running scene.
    Node* offstage = Node::create();
    RefPtr<Node> keepOffstage(offstage);
    Node* child = Node::create();
    offstage->addChild(child);
    // Having a parent is not enough: the tree's root is not in the running scene, so the child
    // stays paused throughout the test.
    child->runAction(MoveBy::create(1.0, {60, 0}));

    // Half a second, which would have moved the nodes by 30 units if their clocks had been
    // running.
    frames(30);
    EXPECT_EQ(waiting->getPositionX(), 0.f);
    EXPECT_EQ(child->getPositionX(), 0.f);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(waiting->getNumberOfRunningActions(), 1u) << "kept while paused";

    // Entering from input: its clock starts in that frame.
    onTouch(director_->getRunningScene(), [&](Touch*) {
        director_->getRunningScene()->addChild(waiting);
        return false;
    });
    touchDown();
    frames(1);
    EXPECT_TRUE(waiting->isRunning());
    // The entering frame gives the action zero time and does not fire the timer. Both advance in
    // the frame after it.
    EXPECT_EQ(waiting->getPositionX(), 0.f);
    EXPECT_EQ(ticks, 0);
    frames(1);
    EXPECT_NEAR(waiting->getPositionX(), 1.f, 1e-4);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(child->getPositionX(), 0.f);
}

// Moves and jumps under a position set from outside half way.
struct OutsideCase {
    const char* name;
    std::function<FiniteTimeAction*()> make;
    // Also tells when the start is captured: measured from (500, 500), where the action was made,
    // these values would be far off.
    Vec2 half;       // at 0.5 s, from (10, 20)
    Vec2 afterShift; // one frame after the node was moved by (+100, 0) at 0.5 s
    Vec2 end;
};

class OutsideMoveTest : public ActionTest, public ::testing::WithParamInterface<OutsideCase> {};

// A By action adds its change to wherever the node is, so an outside shift is kept. A To action
// writes absolute positions along the line from its start, so the shift disappears at its next
// step.
TEST_P(OutsideMoveTest, ByActionsFollowTheNodeToActionsKeepTheirCourse) {
    const OutsideCase& c = GetParam();
    Scene* scene = runScene();
    Node* node = Node::create();
    node->setPosition(500, 500); // where it is when the action is made
    scene->addChild(node);
    FiniteTimeAction* action = c.make();
    node->setPosition(10, 20); // where it is when the action starts
    node->runAction(action);
    // The first of the 31 frames passes no time, since the scene has only just started.
    frames(31); // 0.5 s
    EXPECT_NEAR(node->getPositionX(), c.half.x, 1e-3);
    EXPECT_NEAR(node->getPositionY(), c.half.y, 1e-3);
    // The shift comes between two steps of the running action.
    node->setPosition(node->getPosition() + Vec2{100, 0});
    frames(1);
    EXPECT_NEAR(node->getPositionX(), c.afterShift.x, 1e-3);
    EXPECT_NEAR(node->getPositionY(), c.afterShift.y, 1e-2);
    // With the 30 timed frames and the one after the shift this completes 60, the full second.
    frames(29);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getPosition(), c.end);
}

// Jump height 10, one jump: at 0.5 s the node is 10 above the straight line;
// one frame later (t = 31/60) it is 10 * 4 * t * (1 - t) = 9.9889 above it.
INSTANTIATE_TEST_SUITE_P(Moves, OutsideMoveTest,
                         ::testing::Values(OutsideCase{"MoveBy",
                                                       [] {
                                                           // After the shift x is 10 + 31 + 100 = 141, and at
                                                           // the end 10 + 60 + 100 = 170.
                                                           return MoveBy::create(1.0, {60, 0});
                                                       },
                                                       {40, 20},
                                                       {141, 20},
                                                       {170, 20}},
                                           OutsideCase{"JumpBy",
                                                       [] {
                                                           // The height over the line is added to the shifted
                                                           // position as well. It is back to 0 at the end, so
                                                           // the node lands at y 20.
                                                           return JumpBy::create(1.0, {60, 0}, 10, 1);
                                                       },
                                                       {40, 30},
                                                       {141, 29.9889f},
                                                       {170, 20}},
                                           OutsideCase{"MoveTo",
                                                       [] {
                                                           // From (10, 20) to (70, 0) the halfway point is (40,
                                                           // 10). One frame later x is 10 + 60 * 31/60 = 41 and
                                                           // y is 20 - 20 * 31/60 = 9.6667, with no trace of
                                                           // the 100.
                                                           return MoveTo::create(1.0, {70, 0});
                                                       },
                                                       {40, 10},
                                                       {41, 9.6667f},
                                                       {70, 0}},
                                           OutsideCase{"JumpTo",
                                                       [] {
                                                           // Line and jump add up: 9.6667 + 9.9889 = 19.6556,
                                                           // and 10 + 10 = 20 at half time.
                                                           return JumpTo::create(1.0, {70, 0}, 10, 1);
                                                       },
                                                       {40, 20},
                                                       {41, 19.6556f},
                                                       {70, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TurnCase {
    const char* name;
    float from, to;
    double seconds;
    std::vector<float> quarters; // at 1/4, 1/2 and 3/4 of the time
};

class RotateToTest : public ActionTest, public ::testing::WithParamInterface<TurnCase> {};

// The angle runs in a straight line from start to target. It is neither wrapped to one turn nor
// sent the shorter way round, so 0 to 720 really makes two turns.
TEST_P(RotateToTest, TurnsByThePlainDifference) {
    const TurnCase& c = GetParam();
    Node* node = nodeAt({0, 0});
    node->setRotation(c.from);
    node->runAction(RotateTo::create(c.seconds, c.to)); // run after frame 1: its clock starts at 0 s
    // Gives 60, 15 and 30 frames for the three cases. Rounding guards against a product that comes
    // out slightly below a whole number.
    const int quarter = static_cast<int>(std::lround(c.seconds * 60 / 4));
    for (float want : c.quarters) {
        frames(quarter);
        EXPECT_NEAR(node->getRotation(), want, 1e-3);
    }
    // The loop covered three quarters, and this last one must end exactly on the target angle.
    frames(quarter);
    EXPECT_EQ(node->getRotation(), c.to);
}

// From 350 to 10 the difference is -340, or -85 per quarter: 265, 180, 95. The shorter way would
// have been only 20 degrees forward.
INSTANTIATE_TEST_SUITE_P(Turns, RotateToTest,
                         ::testing::Values(TurnCase{"TwoWholeTurns", 0, 720, 4.0, {180, 360, 540}},
                                           TurnCase{"BackTheLongWay", 350, 10, 1.0, {265, 180, 95}},
                                           TurnCase{"ThroughZero", -90, 90, 2.0, {-45, 0, 45}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every action's end state and length.
class Bar : public Sprite, public PercentageTarget {
  public:
    // Follows the create convention of the other nodes: the autorelease pool owns the result until
    // a scene or a RefPtr takes hold of it.
    static Bar* create() {
        auto* b = new Bar();
        b->init();
        b->autorelease();
        return b;
    }
    float getPercentage() const override { return percent_; }
    void setPercentage(float p) override { percent_ = p; }

  private:
    // Differs from the starts and ends used by the progress cases, so an action that does nothing
    // cannot pass.
    float percent_ = 10;
};

struct EndCase {
    const char* name;
    std::function<FiniteTimeAction*()> make;
    // Zero marks an action that is over at its first step.
    int frames; // its length in 1/60 s frames
    std::function<void(Bar*)> check;
};

class EndStateTest : public ActionTest, public ::testing::WithParamInterface<EndCase> {};

// Puts the node in a state where each property has an unusual value, then checks three things: the
// announced duration, that the action is still running one frame early, and the state it leaves at
// its end.
TEST_P(EndStateTest, EndsInItsStateAfterItsLength) {
    const EndCase& c = GetParam();
    // Gives the picture names used here fixed sizes, and it has to be in place before a sprite
    // takes a size from it.
    StandInPictures pictures;
    Scene* scene = runScene();
    Bar* node = Bar::create();
    RefPtr<Bar> keep(node); // outlives a remove-self
    node->setPosition(10, 20);
    // The two axes differ, so the cases can tell a ScaleBy, which multiplies each axis, from a
    // ScaleTo, which replaces it.
    node->setScale(1.5f, 0.5f);
    node->setRotation(30);
    node->setOpacity(100);
    node->setColor({10, 20, 30});
    scene->addChild(node);
    // Uses up the frame that passes no time, so the frame counts in the table are exact.
    frames(1);
    FiniteTimeAction* action = c.make();
    EXPECT_NEAR(action->getDuration(), c.frames / 60.0, 1e-9);
    node->runAction(action);
    // Instants have no frame before their end, and a count of -1 would make no sense.
    if (c.frames > 0) {
        frames(c.frames - 1);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u) << "still running one frame before its end";
    }
    // For an instant this is its first and only step, for the others it is the step that reaches
    // the full length.
    frames(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << "done at its end";
    c.check(node);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, EndStateTest,
    ::testing::Values(
        EndCase{"DelayTime", [] { return DelayTime::create(0.5); }, 30,
                [](Bar* n) { EXPECT_EQ(n->getPosition(), Vec2(10, 20)); }},
        EndCase{"MoveTo",
                [] {
                    return MoveTo::create(0.5, {100, 200});
                },
                30, [](Bar* n) { EXPECT_EQ(n->getPosition(), Vec2(100, 200)); }},
        EndCase{"MoveBy",
                [] {
                    return MoveBy::create(0.5, {30, -10});
                },
                30, [](Bar* n) { EXPECT_EQ(n->getPosition(), Vec2(40, 10)); }},
        EndCase{"JumpTo",
                [] {
                    // The height of 30 over two jumps must be gone at the end, leaving exactly the
                    // target.
                    return JumpTo::create(0.5, {100, 200}, 30, 2);
                },
                30, [](Bar* n) { EXPECT_EQ(n->getPosition(), Vec2(100, 200)); }},
        EndCase{"JumpBy",
                [] {
                    return JumpBy::create(0.5, {30, -10}, 30, 2);
                },
                30, [](Bar* n) { EXPECT_EQ(n->getPosition(), Vec2(40, 10)); }},
        EndCase{"ScaleTo", [] { return ScaleTo::create(0.5, 2); }, 30,
                [](Bar* n) {
                    EXPECT_EQ(n->getScaleX(), 2.f);
                    EXPECT_EQ(n->getScaleY(), 2.f);
                }},
        EndCase{"ScaleToPerAxis", [] { return ScaleTo::create(0.5, 2, 3); }, 30,
                [](Bar* n) {
                    EXPECT_EQ(n->getScaleX(), 2.f);
                    EXPECT_EQ(n->getScaleY(), 3.f);
                }},
        EndCase{"ScaleBy", [] { return ScaleBy::create(0.5, 2); }, 30,
                [](Bar* n) {
                    // 1.5 * 2 = 3 and 0.5 * 2 = 1: one factor applies to both axes.
                    EXPECT_EQ(n->getScaleX(), 3.f);
                    EXPECT_EQ(n->getScaleY(), 1.f);
                }},
        EndCase{"ScaleByPerAxis", [] { return ScaleBy::create(0.5, 2, 3); }, 30,
                [](Bar* n) {
                    EXPECT_EQ(n->getScaleX(), 3.f);
                    // The y axis has its own factor: 0.5 * 3 = 1.5.
                    EXPECT_EQ(n->getScaleY(), 1.5f);
                }},
        EndCase{"RotateTo", [] { return RotateTo::create(0.5, 90); }, 30,
                [](Bar* n) { EXPECT_EQ(n->getRotation(), 90.f); }},
        EndCase{"RotateBy", [] { return RotateBy::create(0.5, 90); }, 30,
                [](Bar* n) { EXPECT_EQ(n->getRotation(), 120.f); }},
        EndCase{"FadeIn", [] { return FadeIn::create(0.5); }, 30,
                [](Bar* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        EndCase{"FadeOut", [] { return FadeOut::create(0.5); }, 30,
                [](Bar* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        EndCase{"FadeTo", [] { return FadeTo::create(0.5, 42); }, 30,
                [](Bar* n) { EXPECT_EQ(n->getOpacity(), 42); }},
        EndCase{"TintTo", [] { return TintTo::create(0.5, 200, 100, 50); }, 30,
                [](Bar* n) {
                    EXPECT_EQ(n->getColor(), (Color3B{200, 100, 50}));
                }},
        EndCase{"Blink", [] { return Blink::create(0.5, 3); }, 30,
                [](Bar* n) { EXPECT_TRUE(n->isVisible()); }},
        EndCase{"Animate",
                [] {
                    // Three pictures at 0.1 s each last 0.3 s, or 18 frames. The last picture
                    // stays, and the node takes over its size.
                    return Animate::create({"a.png", "b.png", "c.png"}, 0.1);
                },
                18,
                [](Bar* n) {
                    EXPECT_EQ(n->pictureName(), "c.png");
                    EXPECT_EQ(n->getContentSize(), Size(50, 60));
                }},
        EndCase{"ProgressTo", [] { return ProgressTo::create(0.5, 75); }, 30,
                [](Bar* n) { EXPECT_EQ(n->getPercentage(), 75.f); }},
        EndCase{"ProgressFromTo", [] { return ProgressTo::create(0.5, 20, 80); }, 30,
                [](Bar* n) { EXPECT_EQ(n->getPercentage(), 80.f); }},
        EndCase{"Show", [] { return Sequence::create(Hide::create(), Show::create()); }, 0,
                [](Bar* n) { EXPECT_TRUE(n->isVisible()); }},
        EndCase{"Hide", [] { return Hide::create(); }, 0, [](Bar* n) { EXPECT_FALSE(n->isVisible()); }},
        EndCase{"Place",
                [] {
                    return Place::create({5, 6});
                },
                0, [](Bar* n) { EXPECT_EQ(n->getPosition(), Vec2(5, 6)); }},
        EndCase{"CallFunc", [] { return CallFunc::create([] {}); }, 0, [](Bar*) {}},
        EndCase{"RemoveSelf", [] { return RemoveSelf::create(); }, 0,
                [](Bar* n) { EXPECT_EQ(n->getParent(), nullptr); }},
        EndCase{"SpawnLastsAsLongAsTheLongest",
                [] {
                    // The move ends at half time and keeps its result while the rotation goes on
                    // from 30 to 120.
                    return Spawn::create(MoveBy::create(0.25, {30, 0}), RotateBy::create(0.5, 90));
                },
                30,
                [](Bar* n) {
                    EXPECT_EQ(n->getPosition(), Vec2(40, 20));
                    EXPECT_EQ(n->getRotation(), 120.f);
                }},
        EndCase{"Sequence",
                [] {
                    // Two quarters of a second in a row, so the changes add up to (40, 50).
                    return Sequence::create(MoveBy::create(0.25, {30, 0}), MoveBy::create(0.25, {0, 30}));
                },
                30, [](Bar* n) { EXPECT_EQ(n->getPosition(), Vec2(40, 50)); }},
        EndCase{"RepeatN",
                [] {
                    // Each round starts where the one before it stopped, so five rounds of 10 take
                    // x from 10 to 60.
                    return Repeat::create(MoveBy::create(0.1, {10, 0}), 5);
                },
                30, [](Bar* n) { EXPECT_EQ(n->getPosition(), Vec2(60, 20)); }},
        EndCase{"RepeatOfASequence",
                [] {
                    // Place adds no time, so three rounds last 0.3 s. It also sets the node back
                    // after each move, which is why the end is the starting point.
                    return Repeat::create(
                        Sequence::create(MoveBy::create(0.1, {10, 0}), Place::create({10, 20})), 3);
                },
                18, [](Bar* n) { EXPECT_EQ(n->getPosition(), Vec2(10, 20)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionTest, BlinkTogglesAndRestoresTheVisibilityItStartedWith) {
    // Both starting states are needed: a blink ends in its visible phase, so only a node that
    // began hidden shows that the old state is put back.
    for (bool startVisible : {true, false}) {
        SCOPED_TRACE(startVisible ? "visible" : "hidden");
        Node* node = nodeAt({0, 0});
        node->setVisible(startVisible);
        node->runAction(Blink::create(1.0, 5)); // five blinks of 0.2 s: off, then on
        // Still inside the first 0.1 s, the off half of the first blink.
        frames(4);                              // 1/15 s
        EXPECT_FALSE(node->isVisible());
        // Ten frames in all are 0.1667 s, within the on half that runs from 0.1 s to 0.2 s.
        frames(6); // 1/6 s
        EXPECT_TRUE(node->isVisible());
        // Completes the 60 frames of the blink.
        frames(50);
        EXPECT_EQ(node->isVisible(), startVisible);

        // Stopped half way, it restores as well, also from inside a composite.
        const std::vector<RefPtr<FiniteTimeAction>> blinks = {
            Blink::create(1.0, 5), Sequence::create(DelayTime::create(0), Blink::create(1.0, 5)),
            Repeat::create(Blink::create(1.0, 5), 3),
            Spawn::create(Blink::create(1.0, 5), DelayTime::create(2))};
        // The composites check that a stop reaches the blink inside a sequence, a repeat and a
        // spawn. The references in the list keep the actions not yet run alive over the frames in
        // between.
        for (const auto& blink : blinks) {
            node->runAction(blink.get());
            // Off after 4 frames, on after 10, so the node is in the opposite of its starting
            // state when it is stopped.
            frames(startVisible ? 4 : 10); // in a phase that differs from the start
            // Makes sure there is something to restore, as otherwise the check after the stop
            // would prove nothing.
            EXPECT_NE(node->isVisible(), startVisible);
            node->stopAllActions();
            EXPECT_EQ(node->isVisible(), startVisible);
        }
        // The next pass needs a fresh director for its own scene, and the member has to be fetched
        // again because the old director is gone.
        Director::reset();
        director_ = Director::getInstance();
    }
}

TEST_F(ActionTest, AnimateShowsEachPictureForItsTimeAndFollowsItsSize) {
    StandInPictures pictures;
    Scene* scene = runScene();
    Sprite* sprite = Sprite::create("a.png");
    scene->addChild(sprite);
    frames(1);
    // The sprite already shows a.png, so b.png after one frame proves that the first picture is
    // set at the first step.
    sprite->runAction(Animate::create({"b.png", "c.png", "a.png"}, 0.5));
    // Frames run, and the picture then shown (the pictures change at 0.5 s and 1 s).
    const std::vector<std::pair<int, std::string>> timeline = {{1, "b.png"},  {28, "b.png"}, {1, "c.png"},
                                                               {29, "c.png"}, {1, "a.png"},  {30, "a.png"}};
    // Running totals are 1, 29, 30, 59, 60 and 90 frames. Each picture is seen just after it
    // appears and just before it changes, and the last total is the full 1.5 s.
    for (const auto& [n, picture] : timeline) {
        frames(n);
        EXPECT_EQ(sprite->pictureName(), picture) << "frame " << frameNo();
        // The size is compared at each point too, because it has to change together with the
        // picture.
        EXPECT_EQ(sprite->getContentSize(), TextureCache::instance().standInSize(picture));
    }
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RetexturingASpriteResetsItsContentSize) {
    StandInPictures pictures;
    Sprite* sprite = Sprite::create("a.png");
    RefPtr<Sprite> keep(sprite);
    EXPECT_EQ(sprite->getContentSize(), Size(10, 20));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // A size that belongs to no picture, so the next check can pass only if setTexture writes the
    // size again.
    sprite->setContentSize({1, 1});
    sprite->setTexture("b.png");
    EXPECT_EQ(sprite->getContentSize(), Size(30, 40));
    sprite->setContentSize({1, 1});
    sprite->setTexture("a.png");
    EXPECT_EQ(sprite->getContentSize(), Size(10, 20));
    sprite->setTexture("unlisted.png");
    EXPECT_EQ(sprite->getContentSize(), Size(64, 64));
}

TEST_F(ActionTest, RepeatForeverNeverFinishes) {
    Node* node = nodeAt({0, 0});
    // The node holds the running action, so this plain pointer stays valid for the whole test.
    auto* forever = RepeatForever::create(MoveBy::create(0.1, {1, 0}));
    node->runAction(forever);
    // A round takes 6 frames, so 599 frames are 99 whole rounds and 5/6 of another, which puts x
    // at 99.8333.
    frames(599);                           // 9.9833 s
    EXPECT_EQ(forever->roundsDone(), 99u); // the 100th round ends at the next frame
    EXPECT_NEAR(node->getPositionX(), 99.8333f, 1e-3);
    frames(1);
    EXPECT_EQ(forever->roundsDone(), 100u);
    // Still listed after 100 rounds, as it has no end of its own.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, TagsFindAndStopActions) {
    Node* node = nodeAt({0, 0});
    // Ten seconds is far longer than the test runs, so an action leaves the list only by being
    // stopped.
    auto tagged = [](int tag) {
        auto* a = DelayTime::create(10);
        a->setTag(tag);
        return a;
    };
    Action* first7 = node->runAction(tagged(7));
    Action* second7 = node->runAction(tagged(7));
    Action* eight = node->runAction(tagged(8));
    node->runAction(tagged(9));
    EXPECT_EQ(node->getNumberOfRunningActions(), 4u);
    // With two actions under one tag the one run first is found, and the stop below takes that
    // same one.
    EXPECT_EQ(node->getActionByTag(7), first7);
    EXPECT_EQ(node->getActionByTag(8), eight);
    EXPECT_EQ(node->getActionByTag(5), nullptr);

    node->stopActionByTag(7); // the first with the tag
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
    // The second action with the tag moves up and can now be found by it.
    EXPECT_EQ(node->getActionByTag(7), second7);
    frames(1);
    node->stopAction(eight);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getActionByTag(9), nullptr);

    // Stopped actions are never stepped again.
    int calls = 0;
    node->runAction(Sequence::create(DelayTime::create(0.1), CallFunc::create([&] { ++calls; })));
    // An action that was given no tag carries kInvalidTag, so stopping by that value removes the
    // untagged sequence.
    node->stopAllActionsByTag(Action::kInvalidTag);
    // 20 frames are 0.33 s, well past the 0.1 s after which the callback would have come.
    frames(20);
    EXPECT_EQ(calls, 0);
}

// An action runs on one node at a time: run on another node, it leaves the
// first one, also when that happens inside the action update.
struct MoveOnCase {
    const char* name;
    bool fromCallback; // moved by a callback of another node's action
    bool stopFirst;    // stopped on the first node just before
    float movedBy;     // how far it has moved the second node 10 frames later
};

class MoveOnTest : public ActionTest, public ::testing::WithParamInterface<MoveOnCase> {};

// Starts a move on one node, hands it to another after 10 frames, and checks that only the second
// is moved from then on and that the move starts over from its beginning.
TEST_P(MoveOnTest, AnActionRunOnAnotherNodeLeavesTheFirst) {
    const MoveOnCase& c = GetParam();
    Scene* scene = runScene();
    Node* first = Node::create();
    Node* second = Node::create();
    Node* caller = Node::create();
    for (Node* n : {first, second, caller})
        scene->addChild(n);
    frames(1);
    // Holds the action across the change of nodes, since stopping it on the first node may drop
    // the only other reference.
    RefPtr<Action> move(MoveBy::create(1.0, {60, 0}));
    first->runAction(move.get());
    frames(10);
    // 60 units per second are one unit per frame. The value also shows that the move was under way
    // before it changed nodes.
    ASSERT_EQ(first->getPositionX(), 10.f);

    // Stays at -1 if the hand-over never happens, which no later position would match.
    float firstLeftAt = -1;
    // The lambda outlives this statement when it sits in a CallFunc. It refers to locals of the
    // test, which last through all the frames below.
    auto moveOn = [&, c] {
        if (c.stopFirst) first->stopAction(move.get());
        second->runAction(move.get());
        // Recorded instead of assumed to be 10, because in the callback cases the first node may
        // already have been stepped in that update.
        firstLeftAt = first->getPositionX();
    };
    if (c.fromCallback)
        caller->runAction(CallFunc::create(moveOn));
    else
        moveOn();
    frames(10);
    EXPECT_EQ(first->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(second->getNumberOfRunningActions(), 1u);
    // The action has no tag, so it is found by kInvalidTag, and it must be the same object, not a
    // copy.
    EXPECT_EQ(second->getActionByTag(Action::kInvalidTag), move.get());
    EXPECT_EQ(first->getPositionX(), firstLeftAt) << "the first node no longer moves";
    // Handed over between frames it gets all ten frames and moves 10 units. Handed over in a
    // callback, its first step in that update has no time elapsed, so 9 units remain. A second
    // step in one frame would give more.
    EXPECT_NEAR(second->getPositionX(), c.movedBy, 1e-4) << "stepped once a frame";
    // More than the rest of the move needs, so the second node must have covered the full 60
    // units.
    frames(60);
    EXPECT_EQ(second->getPositionX(), 60.f);
    EXPECT_EQ(second->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(first->getPositionX(), firstLeftAt);
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveOnTest,
                         ::testing::Values(MoveOnCase{"RunAgainElsewhere", false, false, 10},
                                           MoveOnCase{"RunElsewhereInACallback", true, false, 9},
                                           MoveOnCase{"StoppedThenRunElsewhereInACallback", true, true, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// Clean-up goes down the whole removed tree and discards actions and timers for good, so adding
// the tree again does not bring them back.
TEST_F(ActionTest, RemovingAChildWithCleanupStopsItsActionsAndTimers) {
    Scene* scene = runScene();
    Node* parent = Node::create();
    Node* child = Node::create();
    RefPtr<Node> keep(parent);
    scene->addChild(parent);
    parent->addChild(child);
    int ticks = 0;
    for (Node* n : {parent, child}) {
        n->runAction(MoveBy::create(1.0, {60, 0}));
        n->schedule([&](float) { ++ticks; }, "tick", 0);
    }
    frames(2);
    // Two nodes with one tick each over two frames.
    EXPECT_EQ(ticks, 4);
    scene->removeChild(parent, true);
    EXPECT_EQ(parent->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(parent->isScheduled("tick"));
    EXPECT_FALSE(child->isScheduled("tick"));
    // Back in the scene the nodes run, but there is nothing left to step: the tick count stays at
    // 4.
    scene->addChild(parent);
    frames(5);
    EXPECT_EQ(ticks, 4);
    // The first of the two frames passed no time, so the child had moved one unit when it was
    // removed.
    EXPECT_NEAR(child->getPositionX(), 1.f, 1e-4);
}

// Without clean-up the action and the timer stay on the node and only stand still. They go on from
// where they were, and the time spent outside the scene is lost to them.
TEST_F(ActionTest, RemovingAChildWithoutCleanupPausesUntilItIsBack) {
    Scene* scene = runScene();
    Node* node = Node::create();
    RefPtr<Node> keep(node);
    scene->addChild(node);
    int ticks = 0;
    node->runAction(MoveBy::create(1.0, {60, 0}));
    node->schedule([&](float) { ++ticks; }, "tick", 0);
    // Eleven frames, the first without time, so the move has run for 10/60 s and stands at 10.
    frames(11);
    scene->removeChild(node, false);
    frames(20);
    EXPECT_NEAR(node->getPositionX(), 10.f, 1e-4);
    EXPECT_EQ(ticks, 11); // the first frame's timer pass counts too (with no time)
    // Both are still registered while the node is out of the scene, which sets this apart from a
    // removal with clean-up.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(node->isScheduled("tick"));
    scene->addChild(node);
    frames(1);
    // One unit further than before the removal. Had the 20 frames outside been counted, x would be
    // 31.
    EXPECT_NEAR(node->getPositionX(), 11.f, 1e-4);
    EXPECT_EQ(ticks, 12);
}

} // namespace
} // namespace coretest
