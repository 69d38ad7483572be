/*
 * Checks a node that clips its children by a stencil: who owns the stencil, when it runs, where it
 * is drawn, and what the dump says about it. The stencil is a node held beside the children, so
 * the clipping node itself has to pass on entering, leaving and clean-up. Each test starts from a
 * fresh director with a running scene and puts its nodes under one content layer. Time passes only
 * through mainLoop calls with explicit seconds.
 */
#include "engine/clipping/ClippingNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

class ClippingNodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Director::reset();
        director = Director::getInstance();
        scene = Scene::create();
        content = Layer::create();
        scene->addChild(content);
        director->runWithScene(scene);
        // A first frame without time, so the scene is running before a test adds anything.
        director->mainLoop(0);
    }
    void TearDown() override { Director::reset(); }

    Director* director = nullptr;
    Scene* scene = nullptr;
    Layer* content = nullptr;
};

TEST_F(ClippingNodeTest, StencilIsHeldButIsNoChild) {
    Sprite* stencil = Sprite::create("NailViewWhiteNail_0.png");
    // The count is compared with its value before create, so the test depends only on the one
    // reference the clipping node adds.
    uint32_t before = stencil->referenceCount();
    ClippingNode* clip = ClippingNode::create(stencil);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getStencil(), stencil);
    EXPECT_EQ(stencil->referenceCount(), before + 1);
    EXPECT_EQ(stencil->getParent(), nullptr);
    EXPECT_EQ(clip->getChildrenCount(), 0u);

    // The stencil dies with the clipping node.
    int64_t alive = Ref::liveCount();
    // Our own reference keeps the clipping node alive while the drain drops the pool's references.
    // The stencil's one remaining reference is then the clipping node's.
    clip->retain();
    AutoreleasePool::instance().drain();
    EXPECT_EQ(stencil->referenceCount(), 1u);
    clip->release();
    // Releasing the last reference destroys the clipping node, and the stencil goes with it.
    EXPECT_LT(Ref::liveCount(), alive);
}

TEST_F(ClippingNodeTest, InvertedAndAlphaThresholdState) {
    ClippingNode* clip = ClippingNode::create();
    EXPECT_EQ(clip->getStencil(), nullptr);
    EXPECT_FALSE(clip->isInverted());
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 1);
    EXPECT_STREQ(clip->kind(), "ClippingNode");
    EXPECT_EQ(clip->dumpExtra(), " inverted=0 alpha=1 stencil=-");

    clip->setInverted(true);
    clip->setAlphaThreshold(0);
    clip->setStencil(Sprite::create("NailViewWhiteNail_3.png"));
    EXPECT_EQ(clip->dumpExtra(), " inverted=1 alpha=0 stencil=NailViewWhiteNail_3.png");
    // A name containing a space is quoted in the dump, so the fields stay separable. The name
    // before it has none and is written bare.
    clip->setStencil(Sprite::create("Nail Shape.png"));
    EXPECT_EQ(clip->dumpExtra(), " inverted=1 alpha=0 stencil=\"Nail Shape.png\"");

    struct Case {
        float in, out;
    };
    // Values outside 0 to 1 are clamped, and NaN falls back to 1.
    const Case cases[] = {{0.05f, 0.05f}, {-1, 0}, {2, 1}, {std::nanf(""), 1}};
    for (const Case& c : cases) {
        clip->setAlphaThreshold(c.in);
        EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), c.out) << c.in;
    }
}

TEST_F(ClippingNodeTest, ChildrenAreOrdinaryChildren) {
    ClippingNode* clip = ClippingNode::create(Sprite::create("NailViewWhiteNail_0.png"));
    Sprite* background = Sprite::create("NailViewBG.png");
    Sprite* hand = Sprite::create("NailViewHand.png");
    clip->addChild(background);
    clip->addChild(hand);
    content->addChild(clip, 2);
    EXPECT_EQ(clip->getChildrenCount(), 2u);
    EXPECT_EQ(background->getParent(), clip);
    EXPECT_TRUE(hand->isRunning());
    EXPECT_EQ(clip->getLocalZOrder(), 2);
}

TEST_F(ClippingNodeTest, StencilRunsWhileTheClippingNodeRuns) {
    Sprite* stencil = Sprite::create("Shape.png");
    stencil->setPosition(0, 0);
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->retain(); // kept over a frame outside the scene
    // The action is accepted before the stencil runs, but its clock stands still: the half second
    // that follows moves nothing.
    stencil->runAction(MoveBy::create(1.0, {100, 0}));
    EXPECT_FALSE(stencil->isRunning());
    director->mainLoop(0.5);
    EXPECT_FLOAT_EQ(stencil->getPositionX(), 0); // not running yet: paused

    content->addChild(clip);
    // The content layer holds the node from here on.
    clip->release();
    EXPECT_TRUE(stencil->isRunning());
    // Twelve steps make 1.2 s, past the end of the one-second move, so the stencil must stand
    // exactly at its target.
    for (int i = 0; i < 12; ++i)
        director->mainLoop(0.1);
    EXPECT_FLOAT_EQ(stencil->getPositionX(), 100);

    // Replacing the stencil: the old one leaves, the new one enters.
    Sprite* next = Sprite::create("Shape2.png");
    // Keeps the old stencil alive after the clipping node lets go of it, so its state can still be
    // read.
    stencil->retain();
    clip->setStencil(next);
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_TRUE(next->isRunning());
    stencil->release();

    // Removal with clean-up stops the stencil's actions.
    next->runAction(MoveBy::create(5.0, {0, 50}));
    // Without this reference the removal could destroy the node, and its stencil, before the
    // checks.
    clip->retain();
    clip->removeFromParent();
    EXPECT_FALSE(next->isRunning());
    EXPECT_EQ(next->getNumberOfRunningActions(), 0u);
    clip->release();
}

TEST_F(ClippingNodeTest, StencilIsDrawnInTheClippingNodesSpace) {
    Sprite* stencil = Sprite::create("Shape.png");
    stencil->setContentSize({40, 20});
    stencil->setPosition(10, 10); // centre, in the clipping node's space
    Sprite* inner = Sprite::create("Dot.png");
    inner->setContentSize({2, 2});
    stencil->addChild(inner);
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setPosition(100, 50);
    clip->setScale(2);
    content->addChild(clip);

    // The stencil comes first and its child after it, each with its transform to world space.
    auto order = clip->stencilDrawOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].node, stencil);
    EXPECT_EQ(order[1].node, inner);
    // The stencil's centre (20, 10) in its own space lands at 100 + 2 x 10, 50 + 2 x 10.
    Vec2 centre = order[0].world.apply({20, 10});
    EXPECT_FLOAT_EQ(centre.x, 120);
    EXPECT_FLOAT_EQ(centre.y, 70);
    Rect box = order[0].world.apply(Rect(0, 0, 40, 20));
    // The width of 40 is doubled by the clipping node's scale.
    EXPECT_FLOAT_EQ(box.size.width, 80);

    // Hiding the stencil also leaves out its visible child, so the list is empty instead of
    // holding just the inner sprite.
    stencil->setVisible(false);
    EXPECT_TRUE(clip->stencilDrawOrder().empty());
    clip->setStencil(nullptr);
    EXPECT_TRUE(clip->stencilDrawOrder().empty());
}

TEST_F(ClippingNodeTest, RebuildingTheMaskKeepsOneClippingNode) {
    // Each shape choice replaces the mask: remove the old, add a new one at z 2.
    ClippingNode* mask = nullptr;
    for (int shape = 0; shape < 4; ++shape) {
        // The layer gives up its hold on the old mask here, so the pointer is replaced before it
        // is used again.
        if (mask) mask->removeFromParent();
        mask = ClippingNode::create();
        mask->setInverted(true);
        mask->setAlphaThreshold(0);
        mask->addChild(Sprite::create("NailViewBG.png"));
        mask->addChild(Sprite::create("NailViewHand.png"));
        // The stencil is set after the children, and still the child count below stays 2.
        mask->setStencil(Sprite::create("NailViewWhiteNail_" + std::to_string(shape) + ".png"));
        content->addChild(mask, 2);
        director->mainLoop(1.0 / 60);
    }
    int clippers = 0;
    for (Node* child : content->getChildren())
        if (dynamic_cast<ClippingNode*>(child)) ++clippers;
    // Four masks were made and three removed. The survivor carries shape 3, the last one chosen.
    EXPECT_EQ(clippers, 1);
    EXPECT_EQ(mask->getChildrenCount(), 2u);
    EXPECT_EQ(mask->dumpExtra(), " inverted=1 alpha=0 stencil=NailViewWhiteNail_3.png");
}

} // namespace
