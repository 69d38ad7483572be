// Draw order, the order in which touch listeners are served, swallowing,
// who gets events at all, and frame pixels to world points.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/DrawOrder.h"
#include "tests/engine/core/CoreTest.h"

namespace coretest {
namespace {

using namespace eng;

// Touches and keys are driven through the engine the way a frame sees them: a test builds nodes in
// a running scene, hooks listeners to them, queues events on the director and runs a frame. The
// handlers write names into log_, which is then compared with an expected list, so both the set of
// listeners served and their order are checked. Events must be queued before the frame that is to
// deliver them. Two parameterised suites build on the same fixture: one for handlers that clear or
// replace themselves while running, one for turning frame pixels into world points.
CORE_TEST_ROWS_PRINT_BY_NAME

class InputTest : public CoreTest {
  protected:
    // Nodes added without a local z all get 0, so they tie with each other and fall back on the
    // order of addition, which several tests rely on.
    Node* named(Node* parent, const std::string& name, int localZ = 0) {
        Node* n = Node::create();
        n->setName(name);
        parent->addChild(n, localZ);
        return n;
    }
    // A listener on `n` that logs its name at every began and does not claim.
    void logTouches(Node* n) {
        // The name is copied when the listener is made, so a later rename would not show in the
        // log. Returning false leaves the touch unclaimed, which lets one touch travel on through
        // the listeners below.
        onTouch(n, [this, name = n->getName()](Touch*) {
            log_.push_back(name);
            return false;
        });
    }
    // Flattens the draw list to names, bottom first, so that it can be compared with a Log. The
    // root itself is in the list, at the place where its own drawing falls among its children.
    Log drawn(Node* root) {
        Log names;
        for (const DrawItem& item : drawOrder(root))
            names.push_back(item.node->getName());
        return names;
    }
};

TEST_F(InputTest, DrawOrderIsGlobalZThenLocalZThenOrderOfAddition) {
    Scene* scene = runScene();
    scene->setName("scene");
    Node* a = named(scene, "a");
    named(scene, "behind", -1);
    named(scene, "front", 1);
    named(scene, "b"); // same z as a, added later
    named(a, "a-under", -5);
    named(a, "a-over", 2);
    named(a, "a-first", 0);
    // Local z ranks a node among its siblings only, and a negative one puts it before its own
    // parent. So behind (-1) precedes scene and a-under (-5) precedes a, while a-over (2) still
    // comes before b (0) and front (1) because a's whole subtree is laid out before b.
    EXPECT_EQ(drawn(scene), (Log{"behind", "scene", "a-under", "a", "a-first", "a-over", "b", "front"}));

    // Global z sorts the whole list; equal global z keeps the tree order.
    scene->getChildByName("front")->setGlobalZOrder(-1);
    // a-under and b now share global z 3 and go to the end, a-under first because the tree walk
    // meets it first. front at -1 drops below all nodes still at 0, even behind, whose -1 is only
    // a local z.
    a->getChildByName("a-under")->setGlobalZOrder(3);
    scene->getChildByName("b")->setGlobalZOrder(3);
    EXPECT_EQ(drawn(scene), (Log{"front", "behind", "scene", "a", "a-first", "a-over", "a-under", "b"}));

    // Changing a local z re-sorts the siblings.
    a->getChildByName("a-first")->setLocalZOrder(5);
    // a-first at 5 passes a-over at 2. The nodes with a global z of their own keep their places at
    // both ends.
    EXPECT_EQ(drawn(scene), (Log{"front", "behind", "scene", "a", "a-over", "a-first", "a-under", "b"}));
}

TEST_F(InputTest, ListenersOfNodesDrawnOnTopAreServedFirst) {
    Scene* scene = runScene();
    scene->setName("scene");
    Node* a = named(scene, "a");
    named(scene, "behind", -1);
    named(scene, "front", 1);
    named(scene, "b");
    named(a, "a-under", -5);
    named(a, "a-over", 2);
    // Global z -2 puts b under all the others, so its listener has to come last although b was
    // added after a.
    scene->getChildByName("b")->setGlobalZOrder(-2);
    // Drawn bottom to top this is b, behind, scene, a-under, a, a-over, front; the reverse is the
    // order in which listeners should be served.
    Log order = drawn(scene);
    std::reverse(order.begin(), order.end());
    // Listeners added in another order than the drawing.
    for (const char* name : {"a-over", "behind", "scene", "b", "front", "a-under", "a"}) {
        // The scene is not its own child, so it is picked by hand; names not found under the scene
        // are then looked up under a.
        Node* n = std::string(name) == "scene" ? scene : scene->getChildByName(name);
        if (!n) n = a->getChildByName(name);
        logTouches(n);
    }
    touchDown();
    frames(1);
    EXPECT_EQ(log_, order);
    // The expected order comes from drawOrder itself, so both ends are also pinned by name: front
    // has the highest local z among the scene's children, b the lowest global z.
    EXPECT_EQ(log_.front(), "front");
    EXPECT_EQ(log_.back(), "b");
}

TEST_F(InputTest, OneByOneListenersComeBeforeAllAtOnceOnesAndSwallowingStopsTheRest) {
    Scene* scene = runScene();
    Node* low = named(scene, "low");
    Node* top = named(scene, "top", 10);
    // This listener sits on the topmost node on purpose. If the draw order alone decided, it would
    // be served first; the expected logs show it after both one-by-one listeners.
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& t, Event*) {
        log_.push_back("all began " + std::to_string(t.size()));
    };
    all->onTouchesMoved = [&](const std::vector<Touch*>&, Event*) { log_.push_back("all moved"); };
    all->onTouchesEnded = [&](const std::vector<Touch*>&, Event*) { log_.push_back("all ended"); };
    director_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(all, top); // drawn on top

    // gesture reads this by reference at each call, so changing it between calls is enough to
    // change the next gesture.
    bool swallow = false;
    auto* claimer = EventListenerTouchOneByOne::create();
    claimer->onTouchBegan = [&](Touch* t, Event*) {
        log_.push_back("low began");
        // The touch id picks the path: gesture(1) is claimed, gesture(2) is not, with the same
        // listeners in place.
        return t->getId() == 1; // claims touch 1 only
    };
    claimer->onTouchMoved = [&](Touch*, Event*) { log_.push_back("low moved"); };
    claimer->onTouchEnded = [&](Touch*, Event*) { log_.push_back("low ended"); };
    director_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(claimer, low);
    // It sits on the scene, below low, so it is served after the claimer and shows whether a began
    // was passed on. It never claims, so its moved handler must stay silent in all three gestures.
    auto* lowest = EventListenerTouchOneByOne::create();
    lowest->onTouchBegan = [&](Touch*, Event*) {
        log_.push_back("scene began");
        return false;
    };
    lowest->onTouchMoved = [&](Touch*, Event*) { log_.push_back("scene moved"); };
    director_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(lowest, scene);

    // Plays one full touch and returns a copy of what it logged. The log is cleared first, so each
    // expectation sees its own gesture only, and the swallow flag is set before the began is
    // delivered.
    auto gesture = [&](int id) {
        log_.clear();
        claimer->setSwallowTouches(swallow);
        // All three phases wait in the queue for a single frame, so this also checks that they are
        // delivered one by one and in the order queued.
        director_->queueTouch(TouchPhase::Began, id, {10, 10});
        director_->queueTouch(TouchPhase::Moved, id, {12, 10});
        director_->queueTouch(TouchPhase::Ended, id, {12, 10});
        frames(1);
        return log_;
    };
    // Claimed, not swallowed: everyone sees the touch; moves and ends go to the claimer.
    EXPECT_EQ(gesture(1), (Log{"low began", "scene began", "all began 1", "low moved", "all moved",
                               "low ended", "all ended"}));
    // Claimed and swallowed: nobody after the claimer sees it.
    swallow = true;
    EXPECT_EQ(gesture(1), (Log{"low began", "low moved", "low ended"}));
    // Not claimed: swallowing does not apply.
    EXPECT_EQ(gesture(2), (Log{"low began", "scene began", "all began 1", "all moved", "all ended"}));
}

TEST_F(InputTest, ListenerGetsEventsOnlyWhileItsNodeIsInTheRunningSceneAndEnabled) {
    Scene* scene = runScene();
    Node* member = named(scene, "member");
    logTouches(member);
    Scene* other = Scene::create(); // never run
    // No running scene or parent holds this scene, so the test has to keep a reference while its
    // listener is being tried out.
    RefPtr<Scene> keepOther(other);
    logTouches(named(other, "elsewhere"));
    Node* loose = Node::create();
    RefPtr<Node> keepLoose(loose);
    loose->setName("loose");
    logTouches(loose);

    // Begins a touch and ends touch 1 in the same frame, so no touch is left open when the next
    // tap starts. The log is cleared first and a copy returned.
    auto tap = [&] {
        log_.clear();
        touchDown();
        director_->queueTouch(TouchPhase::Ended, 1, {100, 100});
        frames(1);
        return log_;
    };
    // Three listeners exist, but one node is in a scene that was never run and one has no parent,
    // so member alone answers.
    EXPECT_EQ(tap(), (Log{"member"}));

    // Without this reference the removal below could destroy the node, and there would be nothing
    // to add back.
    RefPtr<Node> keepMember(member);
    scene->removeChild(member, false); // kept, with its listener, but off the scene
    EXPECT_EQ(tap(), Log{});
    scene->addChild(member);
    // Adding the node back is enough to bring its listener into play again; it is not registered a
    // second time.
    EXPECT_EQ(tap(), (Log{"member"}));

    // This relies on member's listener being the first in the list; the empty tap after disabling
    // it bears that out.
    auto* listener = director_->getEventDispatcher()->listenersInOrder().front();
    listener->setEnabled(false);
    EXPECT_EQ(tap(), Log{});
    listener->setEnabled(true);
    // The dispatcher has a switch of its own, apart from the one on each listener. The listener is
    // enabled again first, so the silence that follows comes from this switch alone.
    director_->getEventDispatcher()->setEnabled(false);
    EXPECT_EQ(tap(), Log{});
    director_->getEventDispatcher()->setEnabled(true);
    EXPECT_EQ(tap(), (Log{"member"}));

    // Once the scene is replaced its listeners are out of play.
    Scene* next = Scene::create();
    logTouches(named(next, "next"));
    director_->replaceScene(next);
    // The swap is given a frame of its own, so the tap that follows meets the new scene already
    // running.
    frames(1);
    EXPECT_EQ(tap(), (Log{"next"}));

    // Removed with clean-up, a node's listeners are gone.
    Node* nextNode = next->getChildByName("next");
    // Passing true is the difference from the earlier removal with false, after which the listener
    // was still there when the node came back.
    next->removeChild(nextNode, true);
    EXPECT_EQ(tap(), Log{});
}

TEST_F(InputTest, KeysReachKeyboardListenersOutsideFades) {
    Scene* scene = runScene();
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode k, Event*) {
        log_.push_back("down " + std::to_string(static_cast<int>(k)));
    };
    keys->onKeyReleased = [&](KeyCode k, Event*) {
        log_.push_back("up " + std::to_string(static_cast<int>(k)));
    };
    director_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
    // Press and release are queued for the same frame and both must arrive, in that order, neither
    // cancelling the other.
    director_->queueKey(KeyCode::Back, true);
    director_->queueKey(KeyCode::Back, false);
    frames(1);
    // 6 is the numeric value of KeyCode::Back, which the handlers print.
    EXPECT_EQ(log_, (Log{"down 6", "up 6"}));
}

// A handler may clear or replace itself while it runs (a one-shot button);
// what it captured must outlive that call.
Log* g_handlerLog = nullptr;
// Logs the moment a handler's captures are destroyed. Each handler holds it through a shared_ptr,
// so copies of the std::function share one Witness and the line appears once, when the last copy
// goes. The null check covers a Witness that outlives the test's log.
struct Witness {
    ~Witness() {
        if (g_handlerLog) g_handlerLog->push_back("captures gone");
    }
};
// What the handler does after clearing itself touches nothing it captured.
void handlerDone() {
    // There is no null check here, unlike in the destructor above: this may run only while a test
    // has g_handlerLog set.
    g_handlerLog->push_back("handler done");
}

// One row per kind of handler. install makes the listener and registers it on the given node; it
// runs inside the test, so each run gets a Witness of its own.
struct SelfClearingCase {
    const char* name;
    std::function<void(EventDispatcher*, Node*)> install;
    std::vector<TouchPhase> touches; // queued for touch 1; none: the back key is pressed
};

using OneByOne = EventListenerTouchOneByOne;
// The moved and ended rows need this: a one-by-one listener gets the later phases only of a touch
// it has claimed.
auto claims = [](Touch*, Event*) { return true; };

// The names become part of the test names, so they have to be unique and made of letters and
// digits.
const SelfClearingCase kSelfClearing[] = {
    {"TouchBegan",
     [](EventDispatcher* d, Node* n) {
         auto* l = OneByOne::create();
         // The lambda is stored in the very member it clears. Once that is null, its captures live
         // only as long as whoever is calling it holds on to them, which is what the Witness makes
         // visible.
         l->onTouchBegan = [l, w = std::make_shared<Witness>()](Touch*, Event*) {
             l->onTouchBegan = nullptr;
             handlerDone();
             return true;
         };
         d->addEventListenerWithSceneGraphPriority(l, n);
     },
     {TouchPhase::Began}},
    {"TouchMoved",
     [](EventDispatcher* d, Node* n) {
         auto* l = OneByOne::create();
         l->onTouchBegan = claims;
         l->onTouchMoved = [l, w = std::make_shared<Witness>()](Touch*, Event*) {
             l->onTouchMoved = nullptr;
             handlerDone();
         };
         d->addEventListenerWithSceneGraphPriority(l, n);
     },
     {TouchPhase::Began, TouchPhase::Moved}},
    {"TouchEnded",
     [](EventDispatcher* d, Node* n) {
         auto* l = OneByOne::create();
         l->onTouchBegan = claims;
         l->onTouchEnded = [l, w = std::make_shared<Witness>()](Touch*, Event*) {
             // This row replaces the handler instead of clearing it. Assigning a new function lets
             // go of the old one just the same, so the captures need the same protection.
             l->onTouchEnded = [](Touch*, Event*) {};
             handlerDone();
         };
         d->addEventListenerWithSceneGraphPriority(l, n);
     },
     {TouchPhase::Began, TouchPhase::Ended}},
    {"TouchesBegan",
     [](EventDispatcher* d, Node* n) {
         auto* l = EventListenerTouchAllAtOnce::create();
         // No claim is needed here, because the began itself is the event under test.
         l->onTouchesBegan = [l, w = std::make_shared<Witness>()](const std::vector<Touch*>&, Event*) {
             l->onTouchesBegan = nullptr;
             handlerDone();
         };
         d->addEventListenerWithSceneGraphPriority(l, n);
     },
     {TouchPhase::Began}},
    {"KeyPressed",
     [](EventDispatcher* d, Node* n) {
         auto* l = EventListenerKeyboard::create();
         l->onKeyPressed = [l, w = std::make_shared<Witness>()](KeyCode, Event*) {
             l->onKeyPressed = nullptr;
             handlerDone();
         };
         d->addEventListenerWithSceneGraphPriority(l, n);
     },
     {}},
};

class SelfClearingTest : public InputTest, public ::testing::WithParamInterface<SelfClearingCase> {};

TEST_P(SelfClearingTest, AHandlerThatClearsItselfFinishesBeforeItsCapturesGo) {
    Log handlerLog;
    g_handlerLog = &handlerLog;
    Scene* scene = runScene();
    Node* n = named(scene, "n");
    frames(1);
    // g_handlerLog has to be set by now, since both the handler and its Witness write through it.
    GetParam().install(director_->getEventDispatcher(), n);
    if (GetParam().touches.empty()) director_->queueKey(KeyCode::Back, true);
    for (TouchPhase phase : GetParam().touches)
        director_->queueTouch(phase, 1, {100, 100});
    frames(1);
    // The order is the point: "captures gone" first would mean the lambda was destroyed while
    // still running. Both lines must also be there before the listeners are removed below, so it
    // is the handler's own clearing that frees the captures.
    EXPECT_EQ(handlerLog, (Log{"handler done", "captures gone"}));
    // Listeners go while g_handlerLog still points at a live log. It is then reset because
    // handlerLog ends with this function.
    director_->getEventDispatcher()->removeAllEventListeners();
    g_handlerLog = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Handlers, SelfClearingTest, ::testing::ValuesIn(kSelfClearing),
                         [](const auto& info) { return std::string(info.param.name); });

// The scale is frame width / 640 or frame height / 1136, depending on the policy, and visible is
// the frame divided by it. The world point is pixel.x / scale and visible.height - pixel.y /
// scale. TabletFixedHeight: 2048 / 1136 = 1.802817, visible width 1536 / 1.802817 = 852, and pixel
// (768, 2048) gives x = 426 and y = 1136 - 1136 = 0.
struct FrameCase {
    const char* name;
    Size frame;
    ResolutionPolicy policy;
    // One number serves both axes, because these policies scale x and y alike.
    float scale;
    Size visible;
    Vec2 pixel, world; // a touch at `pixel` lands on `world`
};

class TouchConversionTest : public InputTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(TouchConversionTest, FramePixelsTopLeftBecomeDesignUnitsBottomLeft) {
    const FrameCase& c = GetParam();
    // The policy is set before the view is moved into the director; after that the local pointer
    // is empty and the view is reached through getOpenGLView.
    auto view = std::make_unique<View>(c.frame);
    view->setDesignResolutionSize(640, 1136, c.policy);
    director_->setOpenGLView(std::move(view));
    EXPECT_NEAR(director_->getOpenGLView()->getScaleX(), c.scale, 1e-4);
    EXPECT_NEAR(director_->getOpenGLView()->getScaleY(), c.scale, 1e-4);
    EXPECT_NEAR(director_->getVisibleSize().width, c.visible.width, 1e-2);
    EXPECT_NEAR(director_->getVisibleSize().height, c.visible.height, 1e-2);
    // This holds for every row, even where less than the design height is visible, as in
    // LandscapeFixedWidth with 295.38 of 1136.
    EXPECT_EQ(director_->getVisibleOrigin(), Vec2(0, 0));

    Scene* scene = runScene();
    std::vector<std::pair<Vec2, Vec2>> seen; // world, in view
    onTouch(scene, [&](Touch* t) {
        seen.emplace_back(t->getLocation(), t->getLocationInView());
        return false;
    });
    // The row's own pixel comes first, then two opposite corners; seen is filled in the same
    // order, which the indexes below depend on.
    const Vec2 pixels[] = {c.pixel, {0, 0}, {c.frame.width, c.frame.height}};
    int id = 0;
    // Each began gets a fresh id, 1 to 3, so they count as three separate touches within one
    // frame.
    for (Vec2 p : pixels)
        director_->queueTouch(TouchPhase::Began, ++id, p);
    frames(1);
    // A fatal check, because the lines below index seen up to 2.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0].first.x, c.world.x, 1e-2);
    EXPECT_NEAR(seen[0].first.y, c.world.y, 1e-2);
    // Compared exactly: the location in view is the queued pixel itself, with neither scaling nor
    // flipping.
    EXPECT_EQ(seen[0].second, c.pixel);
    // The frame's top-left corner is the visible area's top-left; its bottom-right the bottom-right.
    EXPECT_NEAR(seen[1].first.x, 0, 1e-2);
    // The y axis flips: pixel y 0 is the top of the frame, while world y 0 is the bottom, so this
    // corner lands at the full visible height.
    EXPECT_NEAR(seen[1].first.y, c.visible.height, 1e-2);
    EXPECT_NEAR(seen[2].first.x, c.visible.width, 1e-2);
    EXPECT_NEAR(seen[2].first.y, 0, 1e-2);
}

// Scale factors: fixed width 1080 / 640 = 1.6875; fixed height 2048 / 1136 and 1080 / 1136.
INSTANTIATE_TEST_SUITE_P(Frames, TouchConversionTest,
                         ::testing::Values(FrameCase{"DesignFixedWidth",
                                                     {640, 1136},
                                                     ResolutionPolicy::FixedWidth,
                                                     1,
                                                     {640, 1136},
                                                     {100, 36},
                                                     {100, 1100}},
                                           FrameCase{"DesignFixedHeight",
                                                     {640, 1136},
                                                     ResolutionPolicy::FixedHeight,
                                                     1,
                                                     {640, 1136},
                                                     {100, 36},
                                                     {100, 1100}},
                                           FrameCase{"TallPhoneFixedWidth",
                                                     {1080, 2340},
                                                     ResolutionPolicy::FixedWidth,
                                                     1.6875f,
                                                     {640, 1386.67f},
                                                     {540, 1170},
                                                     {320, 693.33f}},
                                           FrameCase{"TallPhoneFixedHeight",
                                                     {1080, 2340},
                                                     ResolutionPolicy::FixedHeight,
                                                     2.059859f,
                                                     {524.31f, 1136},
                                                     {540, 1170},
                                                     {262.15f, 568}},
                                           FrameCase{"TabletFixedHeight",
                                                     {1536, 2048},
                                                     ResolutionPolicy::FixedHeight,
                                                     1.802817f,
                                                     {852, 1136},
                                                     {768, 2048},
                                                     {426, 0}},
                                           FrameCase{"TabletFixedWidth",
                                                     {1536, 2048},
                                                     ResolutionPolicy::FixedWidth,
                                                     2.4f,
                                                     {640, 853.33f},
                                                     {768, 1024},
                                                     {320, 426.67f}},
                                           FrameCase{"LandscapeFixedHeight",
                                                     {2340, 1080},
                                                     ResolutionPolicy::FixedHeight,
                                                     0.950704f,
                                                     {2461.33f, 1136},
                                                     {1170, 270},
                                                     {1230.67f, 852}},
                                           FrameCase{"LandscapeFixedWidth",
                                                     {2340, 1080},
                                                     ResolutionPolicy::FixedWidth,
                                                     3.65625f,
                                                     {640, 295.38f},
                                                     {1170, 540},
                                                     {320, 147.69f}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace coretest
