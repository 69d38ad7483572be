/*
 * Drives a ScrollView through a director, a running scene and queued touches, and checks where its
 * content ends up. A touch is queued in frame coordinates and delivered by the mainLoop call that
 * follows, so input and time advance in whole frames. The offset is the position of the view's
 * container: a drag moves it, a release can start a glide or a bounce, and a new touch or a newly
 * set offset stops an animation. Tests run a chosen number of frames and read the offset back. The
 * director is shared by the process, so a Stage resets it at both ends of its life.
 */
#include "engine/scrollview/ScrollView.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/director/Director.h"

using namespace eng;

namespace {

// Length of one frame in seconds. Durations divide by it to give frame counts: 0.5 s is 30 frames.
constexpr double kFrame = 1.0 / 60;

// A running scene with one layer; touches go in through the director.
class Stage {
  public:
    // The reset comes first so that nothing from an earlier test is left in the director. The last
    // call runs one frame of zero length, so the scene has been through the loop before a test
    // adds its view, yet no time has passed.
    Stage() {
        Director::reset();
        director = Director::getInstance();
        Scene* scene = Scene::create();
        layer = Layer::create();
        scene->addChild(layer);
        director->runWithScene(scene);
        director->mainLoop(0);
    }
    // Both pointers below are stale after this, so a Stage must outlive the views and listeners a
    // test hangs on its layer.
    ~Stage() { Director::reset(); }

    void frame(double dt = kFrame) { director->mainLoop(dt); }
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i)
            frame(dt);
    }
    // Queues a touch at a world point and runs the frame that delivers it.
    void touch(TouchPhase phase, Vec2 world, int id = 1, double dt = kFrame) {
        // The queue takes positions as the window reports them, so the world point is converted
        // here and the dispatcher converts it back. Tests can then give points in the same space
        // as the view's position.
        director->queueTouch(phase, id, director->getOpenGLView()->worldToFrame(world));
        frame(dt);
    }
    // A scroll view added to the layer.
    ScrollView* addView(Size view, Size content, Vec2 position, Vec2 offset = {}) {
        // The layer keeps the view alive, so callers hold a plain pointer. A test that takes the
        // view out and still needs it must retain it first. The offset is set while the view still
        // has its default bounce, so it is not clamped even if it lies outside the range.
        ScrollView* sv = ScrollView::create(view);
        sv->setContentSize(content);
        sv->setPosition(position);
        sv->setContentOffset(offset);
        layer->addChild(sv);
        return sv;
    }

    Director* director = nullptr;
    Layer* layer = nullptr;
};

// Compares each axis with a tolerance, because offsets and touch points go through float
// arithmetic and coordinate conversions. Tests use EXPECT_EQ instead where a value should come
// back exactly as it was set.
void expectVec(Vec2 actual, Vec2 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class ScrollViewTest : public ::testing::Test {
  protected:
    Stage stage;
};

// --- geometry and offsets ---

TEST_F(ScrollViewTest, ViewContentAndContainer) {
    ScrollView* sv = ScrollView::create(Size{200, 100});
    ASSERT_NE(sv, nullptr);
    stage.layer->addChild(sv);
    EXPECT_EQ(sv->getViewSize(), (Size{200, 100}));
    // A new container is a plain layer as large as the view, at offset 0.
    ASSERT_NE(sv->getContainer(), nullptr);
    EXPECT_STREQ(sv->getContainer()->kind(), "Layer");
    EXPECT_EQ(sv->getContainer()->getParent(), sv);
    EXPECT_EQ(sv->getContentSize(), (Size{200, 100}));

    sv->setContentSize({600, 400});
    EXPECT_EQ(sv->getContentSize(), (Size{600, 400}));
    EXPECT_EQ(sv->getContainer()->getContentSize(), (Size{600, 400}));
    // The node's own box stays the view.
    const Node* asNode = sv;
    // Through a Node pointer the call reaches Node's version, so the same object answers 600x400
    // as a ScrollView and 200x100 as a Node. Code that holds a Node pointer to a scroll view
    // therefore gets the view's size, not the content's.
    EXPECT_EQ(asNode->getContentSize(), (Size{200, 100}));
    sv->setPosition(30, 40);
    EXPECT_EQ(sv->getBoundingBox(), (Rect{30, 40, 200, 100}));

    // Children go into the container, in every form of addChild.
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    sv->addChild(a);
    sv->addChild(b, 3, 77);
    sv->addChild(c, 1, std::string("thumb"));
    for (Node* n : {a, b, c})
        EXPECT_EQ(n->getParent(), sv->getContainer());
    EXPECT_EQ(sv->getContainer()->getChildByTag(77), b);
    EXPECT_EQ(sv->getContainer()->getChildByName("thumb"), c);
    // The three nodes went one level down, so the view's own child list still holds just the
    // container.
    EXPECT_EQ(sv->getChildrenCount(), 1u);
}

// Removing the scroll view's own children takes its container out of the tree,
// but the scroll view still holds it: scrolling afterwards is safe.
TEST_F(ScrollViewTest, ContainerOutlivesARemovalOfTheViewsChildren) {
    ScrollView* sv = ScrollView::create(Size{200, 100});
    stage.layer->addChild(sv);
    sv->setContentSize({600, 100});
    Node* container = sv->getContainer();
    // The cast picks Node's version, which works on the view's direct children, here the container
    // itself.
    static_cast<Node*>(sv)->removeAllChildren();
    // Pending releases are carried out now. If the view held no reference of its own, the
    // container would be destroyed here and the calls below would use freed memory.
    AutoreleasePool::instance().drain();
    EXPECT_EQ(sv->getContainer(), container);
    sv->setContentOffset({-50, 0});
    EXPECT_EQ(sv->getContentOffset(), (Vec2{-50, 0}));
}

TEST_F(ScrollViewTest, GivenContainerIsUsedAsIs) {
    Node* content = Node::create();
    content->setContentSize({900, 50});
    // A position other than the origin, so that the offset of 0 expected below proves that create
    // moves the container rather than leaving it where it was.
    content->setPosition(5, 5);
    ScrollView* sv = ScrollView::create({300, 50}, content);
    ASSERT_NE(sv, nullptr);
    EXPECT_EQ(sv->getContainer(), content);
    EXPECT_EQ(sv->getContentSize(), (Size{900, 50}));
    EXPECT_EQ(content->getAnchorPoint(), (Vec2{0, 0}));
    expectVec(sv->getContentOffset(), {0, 0});
    // A container that already has a parent cannot be taken.
    Node* owned = Node::create();
    stage.layer->addChild(owned);
    // Refusal is a null result, so a caller that passes its own container has to check for it.
    EXPECT_EQ(ScrollView::create({10, 10}, owned), nullptr);
}

TEST_F(ScrollViewTest, MinAndMaxOffsets) {
    ScrollView* sv = stage.addView({200, 100}, {600, 400}, {0, 0});
    expectVec(sv->maxContainerOffset(), {0, 0});
    // The smallest offset is the view minus the content: 200 - 600 = -400 and 100 - 400 = -300.
    // There the content's far edges meet the view's far edges.
    expectVec(sv->minContainerOffset(), {-400, -300});
    // The scaled size counts: at scale 2 the content covers 1200x800, which moves the smallest
    // offset to -1000, -700 while the content size itself stays 600x400.
    sv->getContainer()->setScale(2);
    expectVec(sv->minContainerOffset(), {200 - 1200, 100 - 800});
}

// Content smaller than the view has no room to scroll, so one offset is left per axis whatever
// comes in. With y pointing up, content 40 high in a view 100 high sits at the top at 100 - 40 =
// 60, and x stays 0. Using the plain minimum and maximum there would give a range whose ends are
// the wrong way round.
TEST_F(ScrollViewTest, ClampOffsetKeepsContentInView) {
    struct Case {
        Size content;
        Vec2 in, out;
    };
    const Case cases[] = {
        {{600, 400}, {-100, -50}, {-100, -50}},   // inside
        {{600, 400}, {50, 20}, {0, 0}},           // beyond the largest
        {{600, 400}, {-900, -999}, {-400, -300}}, // beyond the smallest
        {{600, 400}, {-400, 0}, {-400, 0}},       // the ends themselves
        {{100, 40}, {-30, -30}, {0, 60}},         // short content: left and top
        {{100, 40}, {30, 90}, {0, 60}},
    };
    for (const Case& c : cases) {
        // The same input is checked twice: by asking clampOffset directly, and by setting it with
        // bounce off, which has to give the same result.
        ScrollView* sv = stage.addView({200, 100}, c.content, {0, 0});
        expectVec(sv->clampOffset(c.in), c.out);
        sv->setBounceable(false);
        sv->setContentOffset(c.in);
        expectVec(sv->getContentOffset(), c.out);
    }
}

TEST_F(ScrollViewTest, BounceableOffsetsAreTakenAsGiven) {
    ScrollView* sv = stage.addView({200, 100}, {600, 400}, {0, 0});
    ASSERT_TRUE(sv->isBounceable());
    // Out of range on both axes: 120 is above the largest x of 0 and -700 is below the smallest y
    // of -300. With bounce on, the caller is responsible for such values, and nothing pulls them
    // back here.
    sv->setContentOffset({120, -700});
    expectVec(sv->getContentOffset(), {120, -700});
    sv->setContentOffset({-150, -25});
    expectVec(sv->getContentOffset(), {-150, -25});
    // The offset and the container's position are the same value, so moving the container directly
    // also scrolls.
    expectVec(sv->getContainer()->getPosition(), {-150, -25});
}

TEST_F(ScrollViewTest, DumpShowsOffsetAndView) {
    // The fractions can be held exactly by a float, so the text shows the number format and no
    // rounding. Whole numbers print without a decimal point.
    ScrollView* sv = stage.addView({200, 100.5f}, {600, 400}, {0, 0}, {-12.25f, -3});
    EXPECT_STREQ(sv->kind(), "ScrollView");
    EXPECT_EQ(sv->dumpExtra(), " offset=-12.25,-3 view=200,100.5");
}

// --- animated offsets ---

TEST_F(ScrollViewTest, AnimatedOffsetReachesTargetAfterItsDuration) {
    ScrollView* sv = stage.addView({200, 100}, {600, 400}, {0, 0});
    sv->setContentOffsetInDuration({-300, -200}, 1.0);
    EXPECT_TRUE(sv->isAnimatingOffset());
    // Half of the 60 frames. The window around the midpoint of -150 leaves room for a frame's
    // difference at the start, but rules out a jump to either end.
    stage.frames(30);
    Vec2 half = sv->getContentOffset();
    EXPECT_LT(half.x, -100);
    EXPECT_GT(half.x, -200);
    EXPECT_TRUE(sv->isAnimatingOffset());
    // Makes 61 frames in all, one more than 1.0 s needs, so small errors in the summed 1/60 steps
    // cannot leave the animation just short of its end.
    stage.frames(31);
    expectVec(sv->getContentOffset(), {-300, -200});
    EXPECT_FALSE(sv->isAnimatingOffset());
}

TEST_F(ScrollViewTest, AnimatedFlagUsesTheShortAnimation) {
    ScrollView* sv = stage.addView({200, 100}, {600, 400}, {0, 0});
    sv->setContentOffset({-50, -60}, true);
    stage.frame();
    // After a single frame the content must still be on its way, which tells the animated form
    // from a plain jump.
    EXPECT_NE(sv->getContentOffset(), (Vec2{-50, -60}));
    // The cast drops a part of a frame, and the two extra frames make up for that and for
    // rounding.
    stage.frames(static_cast<int>(ScrollView::kAnimatedSeconds / kFrame) + 2);
    expectVec(sv->getContentOffset(), {-50, -60});
}

TEST_F(ScrollViewTest, AnimatedTargetIsClampedWithoutBounce) {
    ScrollView* sv = stage.addView({200, 100}, {600, 400}, {0, 0});
    sv->setBounceable(false);
    // Both axes are out of range: -5000 is cut to -400 and 40 to 0. The 40 frames that follow last
    // longer than the 0.5 s animation.
    sv->setContentOffsetInDuration({-5000, 40}, 0.5);
    stage.frames(40);
    expectVec(sv->getContentOffset(), {-400, 0});
}

TEST_F(ScrollViewTest, SettingAnOffsetCancelsARunningAnimation) {
    ScrollView* sv = stage.addView({200, 100}, {600, 400}, {0, 0});
    // Shown at the far end at once, then rolled back: the reveal of a list.
    sv->setContentOffset({-400, 0});
    sv->setContentOffsetInDuration({0, 0}, 1.0);
    stage.frames(10);
    sv->setContentOffset({-100, -100});
    // The animation had about 50 frames left when it was cancelled. Waiting 70 would let it carry
    // the content back to 0, 0 if it were still running.
    stage.frames(70);
    expectVec(sv->getContentOffset(), {-100, -100});
    EXPECT_FALSE(sv->isAnimatingOffset());
}

// --- touch ---

TEST_F(ScrollViewTest, DragMovesContentOneToOne) {
    struct Case {
        ScrollView::Direction direction;
        Vec2 expected;
    };
    // From first to last point the finger goes from 200, 350 to 150, 380, that is -50, +30. Added
    // to the start of -200, -300 this gives -250, -270, and a direction limit leaves the other
    // axis at its start value. The points between overshoot and turn back, so a lost or doubled
    // move would show in the sum.
    const Case cases[] = {
        {ScrollView::Direction::Both, {-250, -270}},
        {ScrollView::Direction::Horizontal, {-250, -300}},
        {ScrollView::Direction::Vertical, {-200, -270}},
    };
    for (const Case& c : cases) {
        ScrollView* sv = stage.addView({200, 300}, {600, 900}, {100, 200}, {-200, -300});
        sv->setDirection(c.direction);
        stage.touch(TouchPhase::Began, {200, 350});
        EXPECT_TRUE(sv->isDragging());
        stage.touch(TouchPhase::Moved, {170, 390});
        stage.touch(TouchPhase::Moved, {150, 330});
        stage.touch(TouchPhase::Moved, {150, 380});
        expectVec(sv->getContentOffset(), c.expected);
        stage.frame(); // finger still: no inertia
        stage.touch(TouchPhase::Ended, {150, 380});
        EXPECT_FALSE(sv->isDragging());
        stage.frames(5);
        expectVec(sv->getContentOffset(), c.expected);
        // The next case puts its view at the same place, and this one would otherwise still be
        // there to take the touch.
        sv->removeFromParent();
    }
}

// The offset is in the view's own units, while the finger moves in world units. Under a parent
// scaled by 2, a finger moving 40 has to change the offset by 20, from -300 to -280, for the
// content to stay under it on screen.
TEST_F(ScrollViewTest, DragFollowsTheFingerOnScreenUnderAScaledParent) {
    Node* holder = Node::create();
    holder->setScale(2);
    stage.layer->addChild(holder);
    ScrollView* sv = ScrollView::create({100, 100});
    sv->setContentSize({1000, 100});
    sv->setPosition(50, 50); // world box (100, 100) to (300, 300)
    sv->setContentOffset({-300, 0});
    holder->addChild(sv);
    Vec2 before = sv->getContainer()->convertToWorldSpace({0, 0});
    stage.touch(TouchPhase::Began, {200, 200});
    stage.touch(TouchPhase::Moved, {240, 200});
    Vec2 after = sv->getContainer()->convertToWorldSpace({0, 0});
    EXPECT_NEAR(after.x - before.x, 40, 1e-3);
    expectVec(sv->getContentOffset(), {-280, 0});
}

TEST_F(ScrollViewTest, ClaimsOnlyTouchesThatBeginInsideAShownTouchableView) {
    struct Case {
        const char* what;
        std::function<void(ScrollView*, Node*)> prepare;
        Vec2 start;
    };
    // The view covers 100, 100 to 300, 300 in the world, so 150, 150 lies inside it and the other
    // cases fail for their own reason, not for their position. A scale of 0 squeezes the view to a
    // point and leaves no way to convert a touch back into its space.
    const Case cases[] = {
        {"outside the view", [](ScrollView*, Node*) {}, {50, 50}},
        {"view hidden", [](ScrollView* sv, Node*) { sv->setVisible(false); }, {150, 150}},
        {"parent hidden", [](ScrollView*, Node* parent) { parent->setVisible(false); }, {150, 150}},
        {"touch off", [](ScrollView* sv, Node*) { sv->setTouchEnabled(false); }, {150, 150}},
        {"scaled to 0", [](ScrollView* sv, Node*) { sv->setScale(0); }, {150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* parent = Node::create();
        stage.layer->addChild(parent);
        ScrollView* sv = ScrollView::create({200, 200});
        sv->setContentSize({800, 800});
        sv->setPosition(100, 100);
        sv->setContentOffset({-300, -300});
        parent->addChild(sv);
        // Runs once the view is in the tree, so a change to the parent is also seen by a view that
        // is itself visible.
        c.prepare(sv, parent);
        stage.touch(TouchPhase::Began, c.start);
        EXPECT_FALSE(sv->isDragging());
        // Made touchable again mid-touch, the touch it did not claim still does nothing.
        sv->setVisible(true);
        parent->setVisible(true);
        sv->setTouchEnabled(true);
        sv->setScale(1);
        // Had the view claimed the touch late, this move of 30 would show as an offset of -270,
        // -270.
        stage.touch(TouchPhase::Moved, c.start + Vec2{30, 30});
        stage.touch(TouchPhase::Ended, c.start + Vec2{30, 30});
        expectVec(sv->getContentOffset(), {-300, -300});
        // Takes the view out along with its parent, so that the next case meets just its own view.
        parent->removeFromParent();
    }
}

TEST_F(ScrollViewTest, TracksOneTouchAtATime) {
    ScrollView* sv = stage.addView({200, 200}, {800, 800}, {100, 100}, {-300, -300});
    stage.touch(TouchPhase::Began, {150, 150}, 1);
    stage.touch(TouchPhase::Began, {200, 200}, 2);
    stage.touch(TouchPhase::Moved, {260, 200}, 2); // second finger: ignored
    expectVec(sv->getContentOffset(), {-300, -300});
    // Finger 1 moved by 10, 20 since it began, and the offset follows exactly that. The 60 units
    // covered by finger 2 leave no trace, not even as a changed reference point.
    stage.touch(TouchPhase::Moved, {160, 170}, 1);
    expectVec(sv->getContentOffset(), {-290, -280});
}

TEST_F(ScrollViewTest, TouchSwitchedOffMidTouchStopsThatTouch) {
    ScrollView* sv = stage.addView({200, 200}, {800, 800}, {100, 100}, {-300, -300});
    stage.touch(TouchPhase::Began, {150, 150});
    stage.touch(TouchPhase::Moved, {140, 150});
    expectVec(sv->getContentOffset(), {-310, -300});
    // Switching touch off ends the drag at once, without waiting for an Ended event, and leaves
    // the offset where the drag had taken it.
    sv->setTouchEnabled(false);
    EXPECT_FALSE(sv->isDragging());
    stage.touch(TouchPhase::Moved, {100, 150});
    expectVec(sv->getContentOffset(), {-310, -300});
    // On again while the same finger is down: that touch stays stopped.
    sv->setTouchEnabled(true);
    stage.touch(TouchPhase::Moved, {60, 150});
    stage.touch(TouchPhase::Ended, {60, 150});
    // Time for a glide to show, in case the release of the stopped touch had started one.
    stage.frames(30);
    expectVec(sv->getContentOffset(), {-310, -300});
    // The next touch scrolls.
    stage.touch(TouchPhase::Began, {150, 150});
    stage.touch(TouchPhase::Moved, {150, 130});
    expectVec(sv->getContentOffset(), {-310, -320});
}

TEST_F(ScrollViewTest, SceneHandlerCanSwitchTouchOffAtTheBeginOfATouch) {
    // As a scene does when a touch begins on another panel: its own
    // all-at-once handler turns the scroll view's touch off at once.
    ScrollView* sv = stage.addView({400, 400}, {2000, 400}, {0, 0}, {-800, 0});
    auto* listener = EventListenerTouchAllAtOnce::create();
    // The handler runs in the frame that delivers the Began, so touch is already off when the
    // Moved is queued. Otherwise that move of -100 would take the offset to -900.
    listener->onTouchesBegan = [sv](const std::vector<Touch*>&, Event*) { sv->setTouchEnabled(false); };
    stage.director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, stage.layer);
    stage.touch(TouchPhase::Began, {200, 200});
    stage.touch(TouchPhase::Moved, {100, 200});
    expectVec(sv->getContentOffset(), {-800, 0});
}

// The scroll view claims a touch without swallowing it, so a listener on the layer behind still
// gets its Began and Ended. If the view swallowed touches, began would stay 0 and buttons drawn
// under or inside a scroll view's area could not react to a tap through this listener.
TEST_F(ScrollViewTest, TapPassesThroughToTheScenesOwnListener) {
    ScrollView* sv = stage.addView({200, 200}, {800, 800}, {100, 100}, {-300, -300});
    int began = 0, ended = 0;
    Vec2 endPoint;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The handlers write to locals of this test by reference, so no touch may be delivered after
    // the test body ends.
    listener->onTouchBegan = [&](Touch*, Event*) {
        ++began;
        return true;
    };
    listener->onTouchEnded = [&](Touch* t, Event*) {
        ++ended;
        endPoint = t->getLocation();
    };
    stage.director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, stage.layer);

    stage.touch(TouchPhase::Began, {180, 220});
    EXPECT_TRUE(sv->isDragging()); // the scroll view had it first and claimed it
    EXPECT_EQ(began, 1);
    stage.touch(TouchPhase::Ended, {180, 220});
    EXPECT_EQ(ended, 1);
    expectVec(endPoint, {180, 220});
    expectVec(sv->getContentOffset(), {-300, -300});

    // A drag reaches the scene as well, and scrolls.
    stage.touch(TouchPhase::Began, {180, 220});
    stage.touch(TouchPhase::Moved, {150, 220});
    stage.touch(TouchPhase::Ended, {150, 220});
    EXPECT_EQ(began, 2);
    EXPECT_EQ(ended, 2);
    // The drag alone gives -330, and the release right after it may add a glide, so just the
    // direction is checked.
    EXPECT_LT(sv->getContentOffset().x, -300);
}

TEST_F(ScrollViewTest, StillScrollsAfterBeingRemovedAndAddedAgain) {
    ScrollView* sv = stage.addView({200, 200}, {800, 800}, {100, 100}, {-300, -300});
    // Removal drops the layer's hold on the view. This extra reference keeps it alive until the
    // layer holds it again, and is then given back.
    sv->retain();
    sv->removeFromParent(); // with clean-up
    // One frame passes without the view in the scene, so that the removal has taken full effect
    // before it is added again.
    stage.frame();
    stage.layer->addChild(sv);
    sv->release();
    stage.frame();
    stage.touch(TouchPhase::Began, {150, 150});
    stage.touch(TouchPhase::Moved, {130, 150});
    expectVec(sv->getContentOffset(), {-320, -300});
}

TEST_F(ScrollViewTest, ATouchStopsARunningAnimation) {
    ScrollView* sv = stage.addView({200, 200}, {800, 800}, {100, 100}, {-300, -300});
    sv->setContentOffsetInDuration({0, 0}, 1.0);
    stage.frames(10);
    stage.touch(TouchPhase::Began, {150, 150});
    EXPECT_FALSE(sv->isAnimatingOffset());
    Vec2 held = sv->getContentOffset();
    // Longer than the 50 or so frames the animation had left, with the finger still down and not
    // moving.
    stage.frames(60);
    expectVec(sv->getContentOffset(), held);
}

// --- bounce ---

TEST_F(ScrollViewTest, BounceGoesBeyondWhileDraggingAndReturnsAfterRelease) {
    ScrollView* sv = stage.addView({200, 200}, {600, 600}, {0, 0}, {0, -100});
    stage.touch(TouchPhase::Began, {100, 100});
    // The largest x is 0, so this move takes the content 80 beyond it. The drag stays one to one
    // out there, without resistance.
    stage.touch(TouchPhase::Moved, {180, 100});
    expectVec(sv->getContentOffset(), {80, -100});
    // A frame with the finger still brings its speed to zero, so the release starts the bounce
    // directly instead of a glide.
    stage.frame();
    stage.touch(TouchPhase::Ended, {180, 100});
    EXPECT_TRUE(sv->isAnimatingOffset());
    stage.frames(3);
    float x = sv->getContentOffset().x;
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 80);
    stage.frames(static_cast<int>(ScrollView::kBounceSeconds / kFrame) + 2);
    // The bounce ends at the nearest offset in range. The y of -100 was in range already and stays
    // as it was.
    expectVec(sv->getContentOffset(), {0, -100});
}

TEST_F(ScrollViewTest, FlingBeyondTheEndBouncesBack) {
    ScrollView* sv = stage.addView({200, 200}, {600, 600}, {0, 0}, {-380, -100});
    stage.touch(TouchPhase::Began, {100, 100});
    // Leaves the offset at -395, just 5 short of the end at 200 - 600 = -400. The finger's 15
    // units a frame are then enough to carry the content beyond it on release.
    stage.touch(TouchPhase::Moved, {85, 100});
    stage.touch(TouchPhase::Ended, {70, 100});
    stage.frames(60);
    expectVec(sv->getContentOffset(), {-400, -100});
}

TEST_F(ScrollViewTest, WithoutBounceEveryMoveIsClamped) {
    ScrollView* sv = stage.addView({200, 200}, {600, 600}, {0, 0}, {-20, -100});
    sv->setBounceable(false);
    stage.touch(TouchPhase::Began, {100, 100});
    stage.touch(TouchPhase::Moved, {110, 100});
    expectVec(sv->getContentOffset(), {-10, -100});
    stage.touch(TouchPhase::Moved, {180, 100});
    expectVec(sv->getContentOffset(), {0, -100});
    // The drag works from the last clamped offset, not from where the finger began. The move to
    // 180 asked for 60 and was cut to 0, so going back 30 gives -30 at once. Measured from the
    // start, the finger would be 50 to the right and the content would still stick at 0.
    stage.touch(TouchPhase::Moved, {150, 100}); // back the other way at once
    expectVec(sv->getContentOffset(), {-30, -100});
    stage.touch(TouchPhase::Ended, {150, 100});
    stage.frames(60);
    // The release follows a move directly, so a glide may have run. Its end point is not pinned
    // down here, just that it stayed in range.
    Vec2 end = sv->getContentOffset();
    EXPECT_GE(end.x, -400);
    EXPECT_LE(end.x, 0);
}

// --- inertia ---

// Drags left 10 units a frame for two frames, lets go and records the offset
// of every frame that follows.
std::vector<Vec2> flingRun(double dt) {
    // A Stage of its own per run, so that two runs start from the same state. Since its
    // constructor resets the director, callers are plain TESTs: a fixture's Stage would be left
    // with stale pointers.
    Stage stage;
    // The content is 5000 wide and starts at -2000 of a possible -4800, so no end is near enough
    // to clamp or bounce the glide.
    ScrollView* sv = stage.addView({200, 200}, {5000, 200}, {0, 0}, {-2000, 0});
    sv->setDirection(ScrollView::Direction::Horizontal);
    stage.touch(TouchPhase::Began, {100, 100}, 1, dt);
    stage.touch(TouchPhase::Moved, {90, 100}, 1, dt);
    stage.touch(TouchPhase::Moved, {80, 100}, 1, dt);
    std::vector<Vec2> offsets;
    // Sent in the very next frame after the last move, with no still frame between, so the
    // finger's speed is kept.
    stage.touch(TouchPhase::Ended, {80, 100}, 1, dt);
    offsets.push_back(sv->getContentOffset());
    for (int i = 0; i < 120; ++i) {
        stage.frame(dt);
        offsets.push_back(sv->getContentOffset());
    }
    EXPECT_FALSE(sv->isDecelerating());
    return offsets;
}

TEST(ScrollViewInertia, DeceleratesFrameByFrame) {
    std::vector<Vec2> run = flingRun(kFrame);
    // The release frame already moves by the finger's last speed.
    EXPECT_NEAR(run[0].x, -2030, 1e-3);
    EXPECT_NEAR(run[1].x, -2030 - 10 * ScrollView::kDeceleration, 1e-3);
    // Each step must be the one before it times the same factor. Later steps are left out, as they
    // get small and the glide comes to a stop.
    for (size_t i = 2; i < 10; ++i) {
        float step = run[i].x - run[i - 1].x, previous = run[i - 1].x - run[i - 2].x;
        EXPECT_NEAR(step / previous, ScrollView::kDeceleration, 1e-3);
        EXPECT_FLOAT_EQ(run[i].y, 0);
    }
    // It comes to rest short of where an endless glide would end (20 x 10 units).
    float travelled = -2020 - run.back().x;
    EXPECT_GT(travelled, 150);
    EXPECT_LT(travelled, 200);
    EXPECT_EQ(run.back(), run[run.size() - 2]);
}

TEST(ScrollViewInertia, IsDeterministicAndFrameBased) {
    std::vector<Vec2> first = flingRun(kFrame);
    std::vector<Vec2> second = flingRun(kFrame);
    // An exact comparison of floats on purpose: the same input has to give the same values to the
    // last bit.
    EXPECT_EQ(first, second);
    // Frames, not seconds: a slower frame rate glides the same path.
    EXPECT_EQ(first, flingRun(1.0 / 20));
}

TEST_F(ScrollViewTest, NoInertiaWhenTheFingerRestsBeforeLifting) {
    ScrollView* sv = stage.addView({200, 200}, {5000, 200}, {0, 0}, {-2000, 0});
    stage.touch(TouchPhase::Began, {100, 100});
    stage.touch(TouchPhase::Moved, {60, 100});
    // One frame without movement is enough to forget the 40 units of the frame before.
    stage.frame();
    stage.touch(TouchPhase::Ended, {60, 100});
    EXPECT_FALSE(sv->isDecelerating());
    stage.frames(20);
    expectVec(sv->getContentOffset(), {-2040, 0});
}

// The end lies at 200 - 600 = -400, 50 from the start, and a glide of about 10 units a frame gets
// there in a few frames. Meeting it has to drop the remaining speed as well, or the view would go
// on reporting a glide while standing still.
TEST_F(ScrollViewTest, InertiaWithoutBounceStopsAtTheEnd) {
    ScrollView* sv = stage.addView({200, 200}, {600, 200}, {0, 0}, {-350, 0});
    sv->setBounceable(false);
    stage.touch(TouchPhase::Began, {100, 100});
    stage.touch(TouchPhase::Moved, {90, 100});
    stage.touch(TouchPhase::Ended, {80, 100});
    stage.frames(3);
    expectVec(sv->getContentOffset(), {-400, 0});
    EXPECT_FALSE(sv->isDecelerating());
}

TEST_F(ScrollViewTest, TouchOffStopsInertia) {
    ScrollView* sv = stage.addView({200, 200}, {5000, 200}, {0, 0}, {-2000, 0});
    stage.touch(TouchPhase::Began, {100, 100});
    stage.touch(TouchPhase::Moved, {90, 100});
    stage.touch(TouchPhase::Ended, {80, 100});
    // Without a glide under way the rest of the test would pass without proving anything.
    ASSERT_TRUE(sv->isDecelerating());
    sv->setTouchEnabled(false);
    Vec2 at = sv->getContentOffset();
    stage.frames(10);
    expectVec(sv->getContentOffset(), at);
}

} // namespace
