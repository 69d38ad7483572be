// The makeup's thumb bar by real touches: the 200-unit page turn and the
// 10-unit tap at their edges, swipes beyond either end, a drag left over from
// a release under the quit popup, and the level end on the ninth category.
#include <gtest/gtest.h>

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"
#include "shell/Globals.h"
#include "tests/makeover/DecorationRig.h"

namespace {

using Makeup = makeovertest::DecorationRig<MakeupView, makeovertest::MakeupPlayer, 8>;

struct Release {
    const char* name;
    int startPage;
    float moveLeft; // how far the finger moves left from where it went down (negative: right)
    int page;       // the page after the release
    bool closes;    // the category is closed and the item panel slides out
};

TEST(Makeup, BarReleasesTurnSnapBackOrCloseAtTheirEdges) {
    const Release cases[] = {
        {"exactly 200 left turns on", 0, 200, 1, true},
        {"199.9 left snaps back", 0, 199.9f, 0, true},
        {"9.9 is a tap", 0, 9.9f, 0, false},
        {"10 closes", 0, 10, 0, true},
        {"200 right on the first page stays", 0, -200, 0, true},
        {"200 left on the last page stays", 3, 250, 3, true},
        {"200 right turns back", 2, -200, 1, true},
    };
    for (const Release& r : cases) {
        SCOPED_TRACE(r.name);
        Makeup m;
        // A category of this page open, its list in.
        const int category = r.startPage == 0 ? 1 : r.startPage == 1 ? 3 : r.startPage == 2 ? 6 : 9;
        ASSERT_EQ(MakeupView::thumbPage(category), r.startPage);
        m.open(category);
        ASSERT_EQ(m.view->page(), r.startPage);
        ASSERT_FLOAT_EQ(m.view->itemPanelSprite()->getPositionX(), MakeupView::panelInX());
        // Down away from every thumb on the bar's hit area.
        const eng::Rect area = m.view->barArea()->getWorldBoundingBox();
        const float from = r.moveLeft > 0 ? area.maxX() - 10 : area.minX() + 10;
        m.player.swipe(from, from - r.moveLeft);
        m.h().advance(1.1);
        EXPECT_EQ(m.view->page(), r.page);
        EXPECT_FLOAT_EQ(m.view->bar()->getPositionX(), m.view->pageX(r.page));
        EXPECT_EQ(m.frame.currentCategory, r.closes ? 0 : category);
        EXPECT_FLOAT_EQ(m.view->itemPanelSprite()->getPositionX(),
                        r.closes ? MakeupView::panelOutX() : MakeupView::panelInX());
    }
}

TEST(Makeup, ItemTapsNeedAPickedCategory) {
    Makeup m;
    m.open(2);
    ASSERT_TRUE(m.player.choose(4));
    EXPECT_EQ(MakeupSelectedItem[2], 4);
    // A release of 50 units closes the category: the shown list takes no choice.
    const eng::Rect area = m.view->barArea()->getWorldBoundingBox();
    ASSERT_TRUE(m.player.bot.waitForInput(3));
    m.player.swipe(area.maxX() - 10, area.maxX() - 60);
    ASSERT_TRUE(m.player.bot.waitForInput(3));
    const size_t mark = m.h().mark();
    m.player.bot.tap(m.frame.item(2, 4 + 1));
    EXPECT_EQ(m.frame.currentItem, 4);
    EXPECT_EQ(MakeupSelectedItem[2], 4);
    EXPECT_EQ(m.h().count("effect", "play sound_30.mp3", mark), 0u);
}

TEST(Makeup, ADragReleasedUnderTheQuitPopupDoesNotTakeTheNextTouch) {
    Makeup m;
    m.open(1);
    SettingPanel* panel = m.frame.panel();
    ASSERT_NE(panel, nullptr);
    // The first finger goes down on the bar; the second opens the quit popup.
    const eng::Rect area = m.view->barArea()->getWorldBoundingBox();
    const eng::Vec2 start{area.maxX() - 10, area.maxY() - 10};
    m.h().down(start, 0);
    m.h().tap(testsupport::GameHarness::worldCenter(paneltest::settingsButton(m.game, panel)), 1);
    m.h().advance(1.0);
    m.h().tap(testsupport::GameHarness::worldCenter(paneltest::homeButton(m.game, panel)), 1);
    ASSERT_TRUE(IsQuitBool);
    m.h().up(start, 0);
    m.h().advance(1.5);
    m.h().tap(testsupport::GameHarness::worldCenter(m.h().findByPicture("QuitBtn_2.png")));
    ASSERT_TRUE(m.h().waitUntil([] { return !IsQuitBool; }, 2));
    ASSERT_TRUE(m.player.bot.waitForInput(3));
    // The next touch is an item tap, not a bar release from the old start.
    ASSERT_TRUE(m.player.choose(3));
    EXPECT_EQ(m.view->page(), 0);
    EXPECT_FALSE(m.view->barDragging());
    EXPECT_EQ(MakeupSelectedItem[1], 3);
}

TEST(Makeup, TheNinthCategoryEndsTheLevelWithTwoCheers) {
    Makeup m;
    // The portrait, the done node, starts at tag 0.
    EXPECT_EQ(m.view->portrait()->getTag(), 0);
    for (int c = 1; c <= 8; ++c) {
        ASSERT_TRUE(m.player.pick(c));
        ASSERT_TRUE(m.player.choose(2));
    }
    // A second choice in a chosen category ends nothing.
    ASSERT_TRUE(m.player.choose(5));
    m.h().advance(1.0);
    EXPECT_NE(m.view->portrait()->getTag(), decoration::kDoneTag);
    const size_t mark = m.h().mark();
    ASSERT_TRUE(m.player.pick(9));
    ASSERT_TRUE(m.player.choose(2));
    m.h().advance(1.0);
    EXPECT_EQ(m.view->portrait()->getTag(), decoration::kDoneTag);
    EXPECT_EQ(m.h().count("effect", "play Kids Cheering", mark), 2u);
    EXPECT_EQ(MakeupSelectedItem[8], 5);
    EXPECT_EQ(MakeupSelectedItem[0], 0);
}

} // namespace
