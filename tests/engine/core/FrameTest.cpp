// The frame loop: the order of a frame's parts, scene replacement, the fade,
// the trace clock and the autorelease pool.
#include <algorithm>

#include "tests/engine/core/CoreTest.h"

namespace coretest {
namespace {

using namespace eng;

CORE_TEST_ROWS_PRINT_BY_NAME

// A game layer class: the scene that holds it is named after it.
class TitleLayer : public Layer {
  public:
    static TitleLayer* create() { return createAutoreleased<TitleLayer>(); }
};

class FrameTest : public CoreTest {};

TEST_F(FrameTest, FrameRunsInputActionsTimersReplaceDrawAndDrainInThatOrder) {
    director_->setRenderer(std::make_unique<RecordingRenderer>(&log_, nullptr));
    Scene* scene = Scene::create();
    scene->addChild(LoggingLayer::create(&log_, "old"));
    director_->runWithScene(scene);
    Node* toucher = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    scene->addChild(toucher);
    scene->addChild(first);
    scene->addChild(second);

    Scene* next = Scene::create();
    next->addChild(TitleLayer::create()); // names the scene for the renderer's log
    next->addChild(LoggingLayer::create(&log_, "next"));
    RefPtr<Scene> keepNext(next);

    bool armed = false;
    onTouch(toucher, [&](Touch* t) {
        log_.push_back("touch " + std::to_string(t->getId()));
        if (t->getId() == 1) toucher->runAction(CallFunc::create([&] { log_.push_back("callfunc"); }));
        return false;
    });
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode k, Event*) {
        log_.push_back("key " + std::to_string(static_cast<int>(k)));
    };
    director_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, toucher);
    // Scheduled second-node first: timers go by the order of scheduling, not of nodes.
    second->schedule(
        [&](float) {
            if (!armed) return;
            log_.push_back("timer second");
            DyingNode::create(&log_, "probe"); // added nowhere: dies when the pool drains
        },
        "t");
    first->schedule(
        [&](float) {
            if (!armed) return;
            log_.push_back("timer first");
            director_->replaceScene(next);
            armed = false;
        },
        "t");

    frames(2);
    log_.clear();
    armed = true;
    touchDown(1, {10, 10});
    director_->queueKey(KeyCode::Back, true);
    touchDown(2, {20, 20});
    frames(1);

    const Log want = {"touch 1",     "key 6",       "touch 2",       "callfunc",        "timer second",
                      "timer first", "exit old @3", "enter next @3", "draw TitleLayer", "dead probe"};
    EXPECT_EQ(log_, want);
    EXPECT_EQ(director_->getRunningScene(), next);
}

TEST_F(FrameTest, FrameNRunsAtTimeNMinusOneSixtieths) {
    runScene();
    EXPECT_EQ(frameNo(), 0u);
    frames(1);
    EXPECT_EQ(director_->totalTime(), 0.0); // the first frame is the start of time
    frames(60);
    EXPECT_EQ(frameNo(), 61u);
    EXPECT_EQ(director_->totalTime(), 1.0);
}

TEST_F(FrameTest, PlainReplaceTracesTheGameLayerClassAtTheFrameTime) {
    recordTrace();
    Scene* plain = runScene();
    frames(30); // the replace takes effect in frame 31, which runs at 0.5 s
    Scene* titled = Scene::create();
    titled->addChild(Node::create()); // an engine node does not name the scene
    titled->addChild(TitleLayer::create());
    EXPECT_EQ(titled->sceneName(), "TitleLayer");
    director_->replaceScene(titled);
    EXPECT_EQ(director_->getRunningScene(), plain) << "a replace waits for the frame";
    frames(1);
    EXPECT_EQ(director_->getRunningScene(), titled);
    EXPECT_EQ(trace_, (Log{"0.000 scene Scene", "0.500 scene TitleLayer"}));
}

TEST_F(FrameTest, ResetStartsTheTraceClockAgain) {
    recordTrace();
    runScene();
    frames(61);
    Director::reset();
    director_ = Director::getInstance();
    runScene();
    ASSERT_EQ(trace_.size(), 2u);
    EXPECT_EQ(trace_[1], "0.000 scene Scene");
}

TEST_F(FrameTest, ObjectAddedNowhereDiesWhenTheFrameEnds) {
    runScene();
    frames(1);
    DyingNode::create(&log_, "loose");
    Node* kept = DyingNode::create(&log_, "kept");
    director_->getRunningScene()->addChild(kept);
    EXPECT_TRUE(log_.empty()) << "alive until the pool drains";
    frames(1);
    EXPECT_EQ(log_, (Log{"dead loose"}));
    kept->removeFromParent();
    EXPECT_EQ(log_, (Log{"dead loose", "dead kept"}));
}

// Outgoing scene, incoming scene, and what both log over a fade of `seconds`.
struct FadeCase {
    const char* name;
    double seconds;
    int frames; // the fade's length in 1/60 s frames
};

class FadeTest : public CoreTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadeTest, InputIsOffTheIncomingSceneCountsFromTheStartAndTheOutgoingExitsAtTheEnd) {
    const FadeCase c = GetParam();
    std::vector<DrawnFrame> drawn;
    director_->setRenderer(std::make_unique<RecordingRenderer>(nullptr, &drawn));
    Scene* old = Scene::create();
    old->addChild(LoggingLayer::create(&log_, "old"));
    director_->runWithScene(old);
    Node* oldHit = Node::create();
    old->addChild(oldHit);
    onTouch(oldHit, [&](Touch*) {
        log_.push_back("touch old @" + std::to_string(frameNo()));
        return false;
    });
    uint64_t oldTicked = 0; // the outgoing scene runs on under the fade
    oldHit->schedule([&](float) { oldTicked = frameNo(); }, "tick", 0);

    Scene* incoming = Scene::create();
    RefPtr<Scene> keepIncoming(incoming); // built ahead, kept over the frames before the replace
    auto* layer = LoggingLayer::create(&log_, "new");
    incoming->addChild(layer);
    onTouch(layer, [&](Touch*) {
        log_.push_back("touch new @" + std::to_string(frameNo()));
        return false;
    });
    // Set up before the scene enters: both wait for the enter.
    layer->runAction(Sequence::create(DelayTime::create(c.seconds), CallFunc::create([&] {
                                          log_.push_back("action @" + std::to_string(frameNo()));
                                      })));
    layer->scheduleOnce([&](float) { log_.push_back("timer @" + std::to_string(frameNo())); }, c.seconds,
                        "t");

    frames(10);
    log_.clear();
    director_->replaceScene(TransitionFade::create(c.seconds, incoming));
    const uint64_t start = frameNo() + 1; // the frame in which the fade starts
    for (int i = 0; i < c.frames + 4; ++i) {
        touchDown(1 + i);
        frames(1);
        if (frameNo() == start) {
            EXPECT_EQ(director_->getRunningScene(), incoming);
            EXPECT_TRUE(director_->isInTransition());
        }
    }
    const uint64_t end = start + static_cast<uint64_t>(c.frames);
    auto at = [](uint64_t f) { return " @" + std::to_string(f); };
    const Log want = {"touch old" + at(start),   "enter new" + at(start),  "action" + at(end),
                      "timer" + at(end),         "exit old" + at(end),     "touch new" + at(end + 1),
                      "touch new" + at(end + 2), "touch new" + at(end + 3)};
    EXPECT_EQ(log_, want);
    EXPECT_FALSE(director_->isInTransition());
    EXPECT_EQ(oldTicked, end) << "the outgoing scene's timers run until it exits";

    // The renderer sees both scenes under the fade, darkest at the middle.
    float deepest = 0;
    for (const DrawnFrame& d : drawn) {
        EXPECT_EQ(d.running, d.frame < start ? old : incoming) << "frame " << d.frame;
        if (d.frame >= start && d.frame < end) {
            EXPECT_EQ(d.outgoing, old) << "frame " << d.frame;
            EXPECT_GE(d.fade, 0.f);
            EXPECT_LE(d.fade, 1.f);
            deepest = std::max(deepest, d.fade);
        } else {
            EXPECT_EQ(d.outgoing, nullptr) << "frame " << d.frame;
            EXPECT_EQ(d.fade, 0.f);
        }
    }
    EXPECT_FLOAT_EQ(deepest, 1.f);
}

// A redraw draws what the last frame drew, as it stands (under a fade too),
// and nothing else happens: no time, no input, no timers, no actions.
TEST_F(FrameTest, ARedrawDrawsTheSceneAgainWithNothingElseOfAFrame) {
    std::vector<DrawnFrame> drawn;
    director_->setRenderer(std::make_unique<RecordingRenderer>(nullptr, &drawn));
    Scene* old = Scene::create();
    director_->runWithScene(old);
    director_->redraw();
    EXPECT_TRUE(drawn.empty()) << "nothing was drawn before the first frame";

    Scene* incoming = Scene::create();
    RefPtr<Scene> keepIncoming(incoming); // built ahead, kept over the frames before the replace
    Node* hit = Node::create();
    incoming->addChild(hit);
    int ticks = 0;
    hit->schedule([&](float) { ++ticks; }, "tick", 0);
    hit->runAction(MoveBy::create(10, Vec2(600, 0)));
    frames(2);
    director_->replaceScene(TransitionFade::create(0.5, incoming));
    frames(10); // a third of the way into the fade
    touchDown(1);
    const DrawnFrame last = drawn.back();
    const double time = director_->totalTime();
    const int ticked = ticks;
    const float moved = hit->getPositionX();
    const size_t queued = director_->queuedInput();
    ASSERT_GT(queued, 0u);

    director_->redraw();
    director_->stopAnimation(); // a stopped director still shows its frame
    director_->redraw();
    ASSERT_EQ(drawn.size(), 12u + 2u);
    for (size_t k = drawn.size() - 2; k < drawn.size(); ++k) {
        EXPECT_EQ(drawn[k].frame, last.frame);
        EXPECT_EQ(drawn[k].running, last.running);
        EXPECT_EQ(drawn[k].outgoing, old);
        EXPECT_EQ(drawn[k].fade, last.fade);
    }
    EXPECT_GT(last.fade, 0.f);
    EXPECT_EQ(director_->totalTime(), time);
    EXPECT_EQ(ticks, ticked);
    EXPECT_EQ(hit->getPositionX(), moved);
    EXPECT_GT(moved, 0.f);
    EXPECT_EQ(director_->queuedInput(), queued);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FadeTest,
                         ::testing::Values(FadeCase{"HalfSecond", 0.5, 30}, FadeCase{"OneSecond", 1.0, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace coretest
