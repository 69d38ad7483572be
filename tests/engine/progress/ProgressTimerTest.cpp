/*
 * Checks a timer that shows part of a sprite's picture according to a percentage, either as a bar
 * or as a radial sweep. The fixture gives each test a fresh director with a running scene, and
 * bar() builds a timer whose shown part is then read back through visibleRect() or the dump text.
 * The action tests add the timer to the scene and step the director by hand, so the results depend
 * on the step lengths and not on real time.
 */
#include "engine/progress/ProgressTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/director/Director.h"

using namespace eng;

namespace {

class ProgressTimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The director is a shared instance. Resetting it has to come before getInstance(), or the
        // fixture would hold a pointer to the one being dropped.
        Director::reset();
        director = Director::getInstance();
        scene = Scene::create();
        director->runWithScene(scene);
        // A frame of zero length gets the scene's first frame over before a test takes its own
        // steps.
        director->mainLoop(0);
    }
    void TearDown() override { Director::reset(); }

    // A bar timer over a 100 x 200 picture.
    ProgressTimer* bar(Vec2 midpoint, Vec2 rate, float percent) {
        Sprite* sprite = Sprite::create("LodingScreenIcon_1.png");
        // Sized before the timer is made, because the timer takes its content size from the
        // sprite. With 100 x 200, one percent is 1 unit of width or 2 of height.
        sprite->setContentSize({100, 200});
        ProgressTimer* t = ProgressTimer::createWithSprite(sprite);
        // A new timer is radial, so the bar type has to be set.
        t->setType(ProgressTimer::Type::Bar);
        t->setMidpoint(midpoint);
        t->setBarChangeRate(rate);
        t->setPercentage(percent);
        return t;
    }

    Director* director = nullptr;
    Scene* scene = nullptr;
};

TEST_F(ProgressTimerTest, TakesItsSpritesPictureAndSize) {
    Sprite* sprite = Sprite::create("LodingScreenIcon_1.png");
    sprite->setContentSize({48, 96});
    sprite->setPosition(500, 500);
    ProgressTimer* t = ProgressTimer::createWithSprite(sprite);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getSprite(), sprite);
    EXPECT_EQ(sprite->getParent(), nullptr); // held, not a child
    EXPECT_EQ(t->getChildrenCount(), 0u);
    EXPECT_EQ(t->getContentSize(), (Size{48, 96}));
    EXPECT_EQ(t->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    // Defaults.
    EXPECT_EQ(t->getType(), ProgressTimer::Type::Radial);
    EXPECT_EQ(t->getMidpoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(t->getBarChangeRate(), (Vec2{1, 1}));
    EXPECT_FLOAT_EQ(t->getPercentage(), 0);
    EXPECT_FALSE(t->isReverseDirection());

    EXPECT_STREQ(t->kind(), "ProgressTimer");
    EXPECT_EQ(t->dumpName(), "LodingScreenIcon_1.png");
    EXPECT_EQ(t->dumpExtra(), " percent=0 type=radial midpoint=0.5,0.5 rate=1,1 reverse=0");
    EXPECT_EQ(t->dumpTint(), (Color3B{255, 255, 255}));
    t->setType(ProgressTimer::Type::Bar);
    t->setPercentage(37.5f);
    EXPECT_EQ(t->dumpExtra(), " percent=37.5 type=bar midpoint=0.5,0.5 rate=1,1 reverse=0");

    // The sprite lives as long as the timer holds it.
    sprite->retain();
    uint32_t held = sprite->referenceCount();
    t->setSprite(nullptr);
    EXPECT_EQ(sprite->referenceCount(), held - 1);
    EXPECT_EQ(t->getContentSize(), (Size{}));
    sprite->release();
}

TEST_F(ProgressTimerTest, PercentageIsClamped) {
    struct Case {
        float in, out;
    };
    // NaN stands last, after a row that leaves 100, so reading 0 shows that NaN sets the
    // percentage and does not just leave the old value.
    const Case cases[] = {{-5, 0},           {0, 0},     {42.5f, 42.5f},
                          {100, 100},        {150, 100}, {std::numeric_limits<float>::infinity(), 100},
                          {std::nanf(""), 0}};
    ProgressTimer* t = bar({0, 0}, {0, 1}, 0);
    for (const Case& c : cases) {
        t->setPercentage(c.in);
        EXPECT_FLOAT_EQ(t->getPercentage(), c.out) << c.in;
    }
}

TEST_F(ProgressTimerTest, ProgressToDrivesThePercentage) {
    ProgressTimer* t = bar({0, 0}, {0, 1}, 0);
    scene->addChild(t);
    t->runAction(ProgressTo::create(2.0, 100));
    director->mainLoop(0.5);
    director->mainLoop(0.5);
    // One of two seconds has passed: 50 percent, which is 100 of the 200 units of height.
    EXPECT_NEAR(t->getPercentage(), 50, 1e-3);
    EXPECT_NEAR(t->visibleRect().size.height, 100, 1e-2);
    director->mainLoop(1.0);
    EXPECT_FLOAT_EQ(t->getPercentage(), 100);
    // A finished action is taken off its node.
    EXPECT_EQ(t->getNumberOfRunningActions(), 0u);

    // From a given start, and back to 0 at once.
    t->runAction(ProgressTo::create(1.0, 80, 20));
    director->mainLoop(0.25);
    director->mainLoop(0.25);
    // Halfway from 20 to 80 is 20 + 0.5 * 60 = 50. Starting from the timer's own 100 would give 90
    // here.
    EXPECT_NEAR(t->getPercentage(), 50, 1e-3);
    // Nothing here stops the previous action, which has half a second left. The 0 has to hold
    // against it in the same frame.
    t->runAction(ProgressTo::create(0, 0));
    director->mainLoop(0.1);
    EXPECT_FLOAT_EQ(t->getPercentage(), 0);
}

TEST_F(ProgressTimerTest, LoadingIconLoopFillsAndEmpties) {
    // Fill to 100 in 2 s, wait 1 s, back to 0 at once, wait 1 s; forever.
    ProgressTimer* t = bar({0, 0}, {0, 1}, 0);
    scene->addChild(t);
    // One round lasts 2 + 1 + 0 + 1 = 4 seconds. The checks at 2.5 s and 3.5 s fall in the middle
    // of a wait, so the small error of adding up 0.1 steps cannot move them into another part of
    // the round.
    t->runAction(RepeatForever::create(Sequence::create(ProgressTo::create(2, 100), DelayTime::create(1),
                                                        ProgressTo::create(0, 0), DelayTime::create(1))));
    for (int i = 0; i < 10; ++i)
        director->mainLoop(0.1);
    EXPECT_NEAR(t->getPercentage(), 50, 1e-2);
    for (int i = 0; i < 15; ++i)
        director->mainLoop(0.1);
    EXPECT_FLOAT_EQ(t->getPercentage(), 100); // 2.5 s: waiting full
    for (int i = 0; i < 10; ++i)
        director->mainLoop(0.1);
    EXPECT_FLOAT_EQ(t->getPercentage(), 0); // 3.5 s: emptied, waiting
    for (int i = 0; i < 10; ++i)
        director->mainLoop(0.1);
    // 0.5 of 2 seconds gives 25. The narrow tolerance also shows that time left over at the end of
    // one action is carried into the next.
    EXPECT_NEAR(t->getPercentage(), 25, 1e-2); // 4.5 s: half a second into the next fill
}

TEST_F(ProgressTimerTest, BarShowsThePartGivenByMidpointAndRate) {
    struct Case {
        const char* what;
        Vec2 midpoint, rate;
        float percent;
        bool reverse;
        Rect shown;
    };
    // On each axis the shown share is 1 - rate + rate * percent / 100, and the origin is midpoint
    // * (size - shown). For "right to left" the width is 30 and x is 1 * (100 - 30) = 70. For
    // "half rate" the height share at 0 percent is already 0.5, so 100 of 200 units show. A rate
    // of 0 leaves that axis at full size.
    const Case cases[] = {
        {"bottom up, half", {0, 0}, {0, 1}, 50, false, {0, 0, 100, 100}},
        {"bottom up, quarter", {0, 0}, {0, 1}, 25, false, {0, 0, 100, 50}},
        {"top down, quarter", {0, 1}, {0, 1}, 25, false, {0, 150, 100, 50}},
        {"left to right", {0, 0}, {1, 0}, 30, false, {0, 0, 30, 200}},
        {"right to left", {1, 0}, {1, 0}, 30, false, {70, 0, 30, 200}},
        {"from the middle out", {0.5f, 0.5f}, {1, 1}, 50, false, {25, 50, 50, 100}},
        {"half rate", {0, 0}, {0, 0.5f}, 0, false, {0, 0, 100, 100}},
        {"full", {0, 0}, {0, 1}, 100, false, {0, 0, 100, 200}},
        {"reversed bottom up grows down", {0, 0}, {0, 1}, 50, true, {0, 100, 100, 100}},
        {"out of range midpoint clamps", {-3, 7}, {0, 1}, 50, false, {0, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressTimer* t = bar(c.midpoint, c.rate, c.percent);
        // Reversing makes a bar grow from the opposite edge: the bottom-up bar at 50 percent
        // starts at y 100, as it would with a midpoint y of 1.
        t->setReverseDirection(c.reverse);
        Rect r = t->visibleRect();
        EXPECT_NEAR(r.origin.x, c.shown.origin.x, 1e-3);
        EXPECT_NEAR(r.origin.y, c.shown.origin.y, 1e-3);
        EXPECT_NEAR(r.size.width, c.shown.size.width, 1e-3);
        EXPECT_NEAR(r.size.height, c.shown.size.height, 1e-3);
    }
}

TEST_F(ProgressTimerTest, NothingShowsAtZero) {
    ProgressTimer* t = bar({0, 0}, {0, 1}, 0);
    EXPECT_TRUE(t->visibleRect().isEmpty());
    t->setType(ProgressTimer::Type::Radial);
    EXPECT_TRUE(t->visibleRect().isEmpty());
    EXPECT_FLOAT_EQ(t->radialSweepDegrees(), 0);
    t->setPercentage(25);
    // A radial timer above 0 reports the whole picture as its rectangle. The part shown is told by
    // the sweep alone: 25 percent of 360 is 90 degrees, with the sign giving the direction.
    EXPECT_EQ(t->visibleRect(), (Rect{0, 0, 100, 200}));
    EXPECT_FLOAT_EQ(t->radialSweepDegrees(), 90);
    t->setReverseDirection(true);
    EXPECT_FLOAT_EQ(t->radialSweepDegrees(), -90);
}

TEST_F(ProgressTimerTest, DumpShowsHowTheBarGrows) {
    // Each field by itself, so that no two can be swapped unseen.
    struct Case {
        const char* what;
        Vec2 midpoint, rate;
        bool reverse;
        const char* extra;
    };
    // The last row clamps one part of each pair and keeps the other: midpoint x goes from -3 to 0
    // while y stays 0.25, and rate y goes from 7 to 1 while x stays 0.5.
    const Case cases[] = {
        {"top down", {0, 1}, {0, 1}, false, " percent=20 type=bar midpoint=0,1 rate=0,1 reverse=0"},
        {"left to right", {0, 1}, {1, 0}, false, " percent=20 type=bar midpoint=0,1 rate=1,0 reverse=0"},
        {"bottom up", {0, 0}, {0, 1}, false, " percent=20 type=bar midpoint=0,0 rate=0,1 reverse=0"},
        {"reversed", {0, 0}, {0, 1}, true, " percent=20 type=bar midpoint=0,0 rate=0,1 reverse=1"},
        {"clamped, in between",
         {-3, 0.25f},
         {0.5f, 7},
         false,
         " percent=20 type=bar midpoint=0,0.25 rate=0.5,1 reverse=0"},
    };
    for (const Case& c : cases) {
        ProgressTimer* t = bar(c.midpoint, c.rate, 20);
        t->setReverseDirection(c.reverse);
        EXPECT_EQ(t->dumpExtra(), c.extra) << c.what;
    }
}

TEST_F(ProgressTimerTest, TintReachesTheSprite) {
    ProgressTimer* t = bar({0, 0}, {0, 1}, 0);
    t->setColor({252, 0, 20});
    t->setOpacity(128);
    EXPECT_EQ(t->getColor(), (Color3B{252, 0, 20}));
    EXPECT_EQ(t->dumpTint(), (Color3B{252, 0, 20}));
    EXPECT_EQ(t->getSprite()->getColor(), (Color3B{252, 0, 20}));
    EXPECT_EQ(t->getSprite()->getOpacity(), 128);
    // This sprite arrives after the tint was set, so setSprite() itself has to pass the colour on.
    Sprite* other = Sprite::create("WhiteNail_0.png");
    t->setSprite(other);
    EXPECT_EQ(other->getColor(), (Color3B{252, 0, 20}));
}

} // namespace
