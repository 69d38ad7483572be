/*
 * Checks how a widget's box, given by its centre and size in design units with y up, becomes a
 * rectangle in frame pixels with y down from the top. Each test sets the frame through the
 * director's view first, because the scale and flip come from there. The free function and the
 * widget's own method are held to the same numbers, and a parent's offset must count too.
 */
#include "engine/widget/UiWidget.h"

#include <gtest/gtest.h>

#include "engine/director/Director.h"

using namespace eng;

namespace {

class UiWidgetTest : public ::testing::Test {
  protected:
    // The view lives in the director, so it is reset on both sides of a test to keep one frame
    // size from leaking into the next.
    void SetUp() override { Director::reset(); }
    void TearDown() override { Director::reset(); }

    // The game's screen set-up: design 640 x 1136, fixed width.
    static void useFrame(Size frame) {
        View* view = Director::getInstance()->getOpenGLView();
        view->setFrameSize(frame);
        view->setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    }
};

void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-3);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-3);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3);
}

TEST_F(UiWidgetTest, BoxInFrameOnTheGamesFrames) {
    struct Case {
        const char* what;
        Size frame;
        Vec2 position;
        Size size;
        Rect expected; // left, top (down from the frame's top), width, height
    };
    // Tall frame: the scale is 1080 / 640 = 1.6875, so left is (320 - 50) * 1.6875 = 455.625 and
    // top is 2340 - (568 + 25) * 1.6875 = 1339.3125. Fixed width makes the design area about
    // 1386.7 high there, so y = 1300 is still on screen.
    const Case cases[] = {
        {"design frame", {640, 1136}, {320, 568}, {100, 50}, {270, 543, 100, 50}},
        {"design frame, top corner", {640, 1136}, {50, 1111}, {100, 50}, {0, 0, 100, 50}},
        {"tall frame", {1080, 2340}, {320, 568}, {100, 50}, {455.625f, 1339.3125f, 168.75f, 84.375f}},
        {"tall frame, above the design height",
         {1080, 2340},
         {320, 1300},
         {640, 100},
         {0, 2340 - 1350 * 1.6875f, 1080, 168.75f}},
        {"hidden ad: empty box at the origin", {1080, 2340}, {0, 0}, {0, 0}, {0, 2340, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useFrame(c.frame);
        expectRect(widgetBoxInFrame(c.position, c.size), c.expected);

        UiWidget* widget = UiWidget::create();
        widget->setPosition(c.position);
        widget->setContentSize(c.size);
        expectRect(widget->boxInFrame(), c.expected);
    }
}

TEST_F(UiWidgetTest, FixedWidthScaleOnTheTallFrame) {
    useFrame({1080, 2340});
    View* view = Director::getInstance()->getOpenGLView();
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.6875f);
    // The same box through an explicit view and through the director's.
    expectRect(widgetBoxInFrame(*view, {100, 200}, {20, 40}), widgetBoxInFrame({100, 200}, {20, 40}));
}

TEST_F(UiWidgetTest, WidgetIsACentredTransparentSwallowingNode) {
    UiWidget* widget = UiWidget::create();
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->kind(), "UiWidget");
    EXPECT_TRUE(widget->isTransparent());
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_TRUE(widget->isSwallowTouches());
    EXPECT_EQ(widget->getParent(), nullptr);
    widget->setPosition(200, 300);
    widget->setContentSize({80, 60});
    EXPECT_EQ(widget->getBoundingBox(), (Rect{160, 270, 80, 60}));

    useFrame({640, 1136});
    // The box's upper edge is at 300 + 30 = 330, so its top in the frame is 1136 - 330 = 806.
    EXPECT_EQ(widget->dumpExtra(), " frame=160,806,80,60");
}

TEST_F(UiWidgetTest, WidgetInATreeUsesItsWorldBox) {
    useFrame({640, 1136});
    Node* holder = Node::create();
    holder->setPosition(100, 0);
    UiWidget* widget = UiWidget::create();
    widget->setPosition(50, 50);
    widget->setContentSize({20, 20});
    holder->addChild(widget);
    // The holder's x adds in: 100 + 50 - 10 = 140. The upper edge is at 50 + 10 = 60.
    expectRect(widget->boxInFrame(), {140, 1136 - 60, 20, 20});
}

} // namespace
