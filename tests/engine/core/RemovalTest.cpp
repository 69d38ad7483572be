// Removing nodes, actions and timers while the engine is walking them. These
// are the cases to run under the address sanitizer.
#include <cmath>
#include <limits>

#include "tests/engine/core/CoreTest.h"

namespace coretest {
namespace {

using namespace eng;

// Nodes, actions, timers and touch listeners are removed from inside the very callbacks the engine
// is running, and the tests check what still runs and when the node dies. The nodes made by child
// write "dead" and their name into log_ when they are destroyed, so the log shows destruction in
// order with the callbacks. Many tests run a frame before acting, because a freshly made node is
// still held by the autorelease pool until then. Lambdas capture raw node pointers, which works
// only while the engine keeps a node alive through its own callback.
class RemovalTest : public CoreTest {
  protected:
    Scene* scene_ = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        scene_ = runScene();
    }
    // A node of the running scene held by nothing else, so that removing it destroys it.
    DyingNode* child(const std::string& name) {
        DyingNode* n = DyingNode::create(&log_, name);
        scene_->addChild(n);
        return n;
    }
};

// The tree never becomes a loop: a node cannot take itself or its own root
// (the only ancestor without a parent) as a child.
TEST_F(RemovalTest, ANodeCannotAdoptItselfOrItsAncestor) {
    Node* parent = Node::create();
    Node* kid = Node::create();
    parent->addChild(kid);
    // Both calls must be refused and leave the existing link as it was: kid stays under parent,
    // and parent stays a root.
    kid->addChild(parent);
    kid->addChild(kid);
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(kid->getChildrenCount(), 0u);
    EXPECT_EQ(kid->getParent(), parent);
}

// A frame with a broken clock (not a number, infinite, negative) moves nothing
// and does not hang the timers.
TEST_F(RemovalTest, AFrameWithABrokenClockMovesNothing) {
    Node* n = Node::create();
    scene_->addChild(n);
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, "tick", 0.05);
    n->runAction(MoveBy::create(1, Vec2{60, 0}));
    frames(2);
    const Vec2 before = n->getPosition();
    for (double dt :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1.0})
        Director::getInstance()->mainLoop(dt);
    EXPECT_EQ(n->getPosition(), before);
    EXPECT_EQ(ticks, 0);
    // A single NaN or infinity added to the total would stay in it for good, so the bad frames
    // must not be added at all.
    EXPECT_TRUE(std::isfinite(Director::getInstance()->totalTime()));
    frames(3);
    // The five good frames make at most 5 / 60 = 0.083 s, room for one interval of 0.05 s but not
    // for two.
    EXPECT_EQ(ticks, 1);
}

TEST_F(RemovalTest, RemoveSelfFollowedByACallbackStillRunsTheCallback) {
    DyingNode* n = child("self");
    n->runAction(Sequence::create(DelayTime::create(0.1), RemoveSelf::create(),
                                  CallFunc::create([&] { log_.push_back("callback"); }),
                                  CallFunc::create([&] { log_.push_back("second callback"); })));
    // The first frame starts the sequence at 0 and the other six make up the 0.1 s delay.
    frames(7);
    // The node dies last: it is out of the tree after RemoveSelf, but stays alive until the step
    // with both callbacks is over.
    EXPECT_EQ(log_, (Log{"callback", "second callback", "dead self"}));
    EXPECT_EQ(scene_->getChildrenCount(), 0u);
}

TEST_F(RemovalTest, CallbackRemovingItsOwnNodeFinishesItsStepAndIsNeverSteppedAgain) {
    DyingNode* n = child("own");
    n->runAction(Sequence::create(CallFunc::create([&] { n->removeFromParent(); }),
                                  CallFunc::create([&] { log_.push_back("same step"); }),
                                  DelayTime::create(0.1),
                                  CallFunc::create([&] { log_.push_back("later"); })));
    frames(10);
    // Ten frames would be enough for the 0.1 s delay, so the missing "later" shows that the
    // sequence was dropped and not merely late.
    EXPECT_EQ(log_, (Log{"same step", "dead own"}));
}

TEST_F(RemovalTest, StoppingAllActionsOfTheNodeFromItsOwnCallback) {
    DyingNode* n = child("stopper");
    int steps = 0;
    n->runAction(RepeatForever::create(Sequence::create(
        CallFunc::create([&] {
            ++steps;
            // This stops the sequence that is running the callback as well. The instant action
            // after it still runs in the same step, but the loop does not come round again, though
            // ten frames would hold several rounds of 0.05 s.
            n->stopAllActions();
        }),
        CallFunc::create([&] { log_.push_back("rest of the step"); }), DelayTime::create(0.05))));
    n->runAction(MoveBy::create(1.0, {60, 0}));
    frames(10);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(log_, (Log{"rest of the step"}));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(n->getPositionX(), 0.f) << "the move was stopped before its first step";
}

TEST_F(RemovalTest, ActionStoppedInItsFirstStepIsNotSteppedAgain) {
    DyingNode* n = child("n");
    frames(1);
    n->scheduleOnce(
        [&](float) { // run after the frame's action update: the first step catches up a frame's time
            // The delay of 0.001 s is far shorter than a frame, so a single further step would get
            // past it and write the log line.
            n->runAction(
                Sequence::create(CallFunc::create([&] { n->stopAllActions(); }), DelayTime::create(0.001),
                                 CallFunc::create([&] { log_.push_back("stepped after its stop"); })));
        },
        0, "run");
    frames(5);
    EXPECT_TRUE(log_.empty()) << log_.front();
}

TEST_F(RemovalTest, CallbackRemovingASiblingWhoseActionsComeLater) {
    DyingNode* first = child("first");
    DyingNode* second = child("second");
    first->runAction(DelayTime::create(100)); // first's actions are stepped before second's
    second->runAction(RepeatForever::create(
        Sequence::create(CallFunc::create([&] { log_.push_back("second acts"); }), DelayTime::create(0.05))));
    frames(1);
    // Drops the line from second's first round, so whatever is logged from here on happened after
    // the removal was set up.
    log_.clear();
    first->runAction(CallFunc::create([&] { second->removeFromParent(); }));
    frames(5);
    // second was due to act again after 0.05 s, three frames, and five have passed. Only its
    // destruction may show.
    EXPECT_EQ(log_, (Log{"dead second"}));
    EXPECT_EQ(first->getParent(), scene_);
}

TEST_F(RemovalTest, ActionRunByACallbackOnANodeRemovedInTheSameUpdate) {
    DyingNode* a = child("a");
    DyingNode* b = child("b");
    a->runAction(CallFunc::create([&] {
        // b gets a new action and is removed at once, and a gets one too, all while the update is
        // walking the actions. a's must still run, b's must go with b.
        b->runAction(MoveBy::create(1.0, {10, 0}));
        b->removeFromParent();
        a->runAction(CallFunc::create([&] { log_.push_back("a again"); }));
    }));
    frames(3);
    EXPECT_EQ(log_, (Log{"a again", "dead b"}));
}

TEST_F(RemovalTest, TimerRemovingANodeWhoseTimerComesLater) {
    DyingNode* first = child("first");
    DyingNode* second = child("second");
    first->schedule([&](float) { second->removeFromParent(); }, "remove", 0, 0);
    second->schedule([&](float) { log_.push_back("second ticks"); }, "tick", 0);
    frames(5);
    EXPECT_EQ(log_, (Log{"dead second"})); // removed in frame 1, before its own timer's turn
}

TEST_F(RemovalTest, TimerUnschedulingOthersAndItsOwnNodeInOnePass) {
    DyingNode* a = child("a");
    DyingNode* b = child("b");
    DyingNode* c = child("c");
    // After this frame the pool no longer holds the nodes, so a is destroyed within the timer pass
    // itself, as "dead a" ahead of the first "c" shows.
    frames(1);
    a->schedule(
        [&](float) {
            b->unscheduleAllCallbacks();
            a->removeFromParent(); // its own node, while its own callback runs
            c->stopAllActions();
        },
        "a", 0.05, 0);
    b->schedule([&](float) { log_.push_back("b"); }, "b", 0.05);
    c->schedule([&](float) { log_.push_back("c"); }, "c", 0.05);
    c->runAction(MoveBy::create(1.0, {60, 0}));
    frames(9);
    // b is unscheduled before its turn in the same pass and never logs. Stopping c's actions
    // leaves its timer alone: nine frames are 0.15 s, three intervals of 0.05 s.
    EXPECT_EQ(log_, (Log{"dead a", "c", "c", "c"}));
    EXPECT_EQ(c->getNumberOfRunningActions(), 0u);
}

TEST_F(RemovalTest, NodeRemovingItselfFromItsUpdate) {
    class SelfRemover : public Node {
      public:
        void update(float) override { removeFromParent(); }
    };
    auto* n = new SelfRemover();
    n->autorelease();
    scene_->addChild(n);
    n->scheduleUpdate();
    // A second node with an update, so the walk has somewhere to go on to after the first has
    // taken itself out. It is the one child left at the end.
    child("bystander")->scheduleUpdate();
    frames(3);
    EXPECT_EQ(scene_->getChildrenCount(), 1u);
}

TEST_F(RemovalTest, StopAndRunTheSameActionAgainInOneUpdate) {
    DyingNode* n = child("n");
    auto* move = MoveBy::create(1.0, {60, 0});
    // stopAction may give up the engine's reference, and the same object is run again right after
    // it.
    RefPtr<Action> keep(move);
    n->runAction(move);
    frames(31); // 0.5 s: at 30
    n->runAction(CallFunc::create([&] {
        n->stopAction(move);
        n->runAction(move); // starts over from where the node is
    }));
    frames(1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // The move takes its step to 31 before the callback restarts it, so the new course runs from
    // 31 to 91.
    EXPECT_NEAR(n->getPositionX(), 31.f, 1e-3) << "the course starts over at 31";
    frames(30);
    // At 60 units a second each frame adds 1, so 30 frames give 61. An action entered twice would
    // have gone further.
    EXPECT_NEAR(n->getPositionX(), 61.f, 1e-3) << "stepped once per frame";
    frames(30);
    EXPECT_NEAR(n->getPositionX(), 91.f, 1e-3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(RemovalTest, TouchListenerRemovingItsNodeAndTheNextListenersNode) {
    DyingNode* top = child("top");
    DyingNode* below = child("below");
    top->setLocalZOrder(1);
    frames(1); // the pool lets go of them: removing a node now destroys it
    onTouch(top, [&](Touch*) {
        log_.push_back("top");
        // below goes before its own turn in this touch, so its handler must not run, although the
        // touch was not claimed.
        below->removeFromParent();
        top->removeFromParent();
        return false;
    });
    onTouch(below, [&](Touch*) {
        log_.push_back("below");
        return false;
    });
    touchDown();
    frames(1);
    // A second touch with another id shows that neither listener is left to answer.
    touchDown(2);
    frames(1);
    EXPECT_EQ(log_, (Log{"top", "dead below", "dead top"}));
    EXPECT_EQ(director_->getEventDispatcher()->listenerCount(), 0u);
}

TEST_F(RemovalTest, ReplacingTheSceneFromACallbackOfTheOldScene) {
    DyingNode* n = child("old node");
    Scene* next = Scene::create();
    n->runAction(CallFunc::create([&] {
        director_->replaceScene(next);
        n->removeFromParent();
    }));
    // The timer asks for the same scene as the callback, from a node the callback removes, so the
    // swap may be requested while the old scene is being taken apart.
    n->schedule([&](float) { director_->replaceScene(next); }, "t", 0);
    frames(2);
    EXPECT_EQ(director_->getRunningScene(), next);
    // One line and no more: the node is destroyed once, although both its own removal and the end
    // of its scene let go of it.
    EXPECT_EQ(log_, (Log{"dead old node"}));
}

} // namespace
} // namespace coretest
