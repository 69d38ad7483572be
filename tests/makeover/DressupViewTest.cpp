// The dress-up through the real scene on the headless engine: its set-up,
// the column's intro, the pick at the touch's begin (also in the overlap of
// two thumbs), the reveal, the tap rule's edge, the item lock, dressing the
// doll (the level's end: tests/makeover/PlaythroughTest.cpp).
#include <gtest/gtest.h>

#include "engine/particle/ParticleSystem.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "tests/makeover/DecorationRig.h"
#include "tests/support/TreatmentBot.h"

using decoration::DecorationFrame;
using eng::Vec2;
using gametest::advanceTo;
using gametest::Game;
using gametest::kFrame;
using gametest::kTimeTolerance;

namespace {

using makeovertest::Dressup;

int drawIndex(const std::vector<eng::DrawItem>& order, const eng::Node* node) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i].node == node) return static_cast<int>(i);
    return -1;
}

class DressupFrames : public ::testing::TestWithParam<eng::Size> {};

TEST_P(DressupFrames, SetUpBuildsTheDollAndWaitsWithItsPanelsOffScreen) {
    Dressup d(GetParam());
    ASSERT_NE(d.view, nullptr);
    const DecorationFrame& f = d.frame;
    EXPECT_EQ(d.view->body()->getTag(), 0);
    EXPECT_EQ(f.doneNode(), d.view->body());

    // The doll's layers in drawing order, the first category-3 picture over all of them.
    const std::vector<eng::DrawItem> order = eng::drawOrder(d.h().scene());
    const int layers[] = {4, 1, 6, 2, 3, 5, 7};
    const Vec2 places[] = {{231, 85}, {213, 447}, {215, 809}, {208, 875}, {83, 436}, {282, 611}, {212, 888}};
    int last = drawIndex(order, d.view->body());
    for (size_t n = 0; n < 7; ++n) {
        eng::Sprite* layer = f.categoryLayer(layers[n]);
        EXPECT_EQ(layer->pictureName(), decoration::pictureName("DressupMainItem_%d_%d.png", layers[n], 0));
        EXPECT_EQ(layer->getPosition(), places[n]);
        EXPECT_GT(drawIndex(order, layer), last) << layers[n];
        last = drawIndex(order, layer);
    }
    EXPECT_GT(drawIndex(order, d.view->topCategory3()), last);
    EXPECT_EQ(d.view->topCategory3()->pictureName(), "DressupMainItem_3_0.png");

    // The column and the side panel wait 800 to the right of their places.
    EXPECT_EQ(d.view->thumbColumn()->getPosition(), (Vec2{GameLayerPositionX + 1245, 560}));
    EXPECT_EQ(f.itemPanel()->getPosition(), (Vec2{GameLayerPositionX + 1375, 555}));
    int y = 660;
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(f.thumb(k)->getPosition(), (Vec2{60, static_cast<float>(y)})) << k;
        EXPECT_EQ(f.thumb(k)->getScale(), 0) << k;
        y -= static_cast<int>(f.thumb(k)->getContentSize().height) - 5;

        eng::ScrollView* list = f.itemList(k);
        EXPECT_EQ(list->getScale(), 0);
        EXPECT_FALSE(list->isTouchEnabled());
        EXPECT_EQ(list->getContentOffset().y, -(list->getContentSize().height - list->getViewSize().height));
        EXPECT_EQ(f.item(k, 1)->getPosition().y, 70);
        EXPECT_EQ(f.item(k, 2)->getPosition().y, 70 + f.item(k, 1)->getContentSize().height + 20);
        EXPECT_FALSE(d.view->categoryParticle(k)->isActive()) << k;
    }
    EXPECT_FALSE(d.view->extraParticle(4)->isActive());
    EXPECT_FALSE(d.view->extraParticle(7)->isActive());
    EXPECT_FALSE(f.starParticle()->isActive());
    EXPECT_EQ(f.starParticle()->getGlobalZOrder(), 1);
}

TEST_P(DressupFrames, TheColumnSlidesInAndTheThumbsPopInOneAfterAnother) {
    Dressup d(GetParam());
    const DecorationFrame& f = d.frame;
    // A touch on the column's place during the start lock does nothing.
    d.at(1.1);
    size_t mark = d.h().mark();
    d.h().tap(d.view->thumbColumn()->getWorldBoundingBox().center());
    EXPECT_EQ(d.h().count("effect", "play BtnSound_10.mp3", mark), 0u);
    EXPECT_EQ(d.view->thumbColumn()->getPositionX(), GameLayerPositionX + 575);
    // Thumb k starts at 1.0 + 0.2 k s and takes 0.2 s.
    for (int k = 1; k <= 7; ++k) {
        d.at(1.0 + 0.2 * k - 2 * kFrame);
        EXPECT_EQ(f.thumb(k)->getScale(), 0) << k;
        if (k > 1) {
            EXPECT_GT(f.thumb(k - 1)->getScale(), 0) << k;
        }
    }
    d.at(2.6 + kFrame);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(f.thumb(k)->getScale(), 1) << k;
    EXPECT_EQ(f.currentCategory, 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, DressupFrames,
                         ::testing::Values(eng::Size{640, 1136}, eng::Size{2340, 1080}),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return info.param.width < info.param.height ? "Portrait" : "Landscape";
                         });

TEST(Dressup, AThumbIsPickedAtTheTouchsBeginEvenWhenTheFingerSlidesAway) {
    Dressup d;
    d.at(3);
    const Vec2 on = testsupport::GameHarness::worldCenter(d.frame.thumb(2));
    size_t mark = d.h().mark();
    d.h().down(on);
    EXPECT_EQ(d.frame.currentCategory, 2);
    EXPECT_EQ(d.h().count("effect", "play BtnSound_10.mp3", mark), 1u);
    d.h().move(on + Vec2{-150, 0});
    d.h().up(on + Vec2{-150, 0});
    EXPECT_EQ(d.frame.currentCategory, 2);
    EXPECT_EQ(d.frame.currentItem, 0);
    EXPECT_EQ(d.h().count("effect", "play Other button.mp3", mark), 0u);

    // Touching the current category's thumb again does nothing.
    d.player.bot.waitForInput(3);
    mark = d.h().mark();
    d.player.bot.tap(d.frame.thumb(2));
    EXPECT_EQ(d.h().count("effect", "play BtnSound_10.mp3", mark), 0u);
    EXPECT_TRUE(testsupport::inputOpen(d.frame.background()));
}

TEST(Dressup, ATouchInTheOverlapOfTwoThumbsEndsOnTheLowerOne) {
    Dressup d;
    d.at(3);
    eng::Sprite* upper = d.frame.thumb(2);
    eng::Sprite* lower = d.frame.thumb(3);
    const eng::Rect a = upper->getWorldBoundingBox(), b = lower->getWorldBoundingBox();
    ASSERT_LT(a.minY(), b.maxY()); // they overlap
    const Vec2 overlap{a.center().x, (a.minY() + b.maxY()) / 2};
    const size_t mark = d.h().mark();
    d.h().tap(overlap);
    EXPECT_EQ(d.h().count("effect", "play BtnSound_10.mp3", mark), 2u);
    EXPECT_EQ(d.frame.currentCategory, 3);
    // Only the lower thumb squashed and pulses.
    EXPECT_EQ(upper->getActionByTag(decoration::kThumbSquashTag), nullptr);
    d.h().advance(0.35);
    EXPECT_EQ(upper->getActionByTag(decoration::kThumbPulseTag), nullptr);
    EXPECT_NE(lower->getActionByTag(decoration::kThumbPulseTag), nullptr);
    EXPECT_EQ(d.h().count("effect", "play Tool Entry & Exit 1.mp3", mark), 1u);
}

TEST(Dressup, AnEarlyPickLetsTheLowerThumbsFinishPoppingIn) {
    Dressup d;
    d.at(1.2 + 2 * kFrame);
    ASSERT_TRUE(d.player.bot.waitForInput(1));
    d.h().advance(0.2);
    ASSERT_EQ(d.frame.thumb(1)->getScale(), 1);
    d.player.bot.tap(d.frame.thumb(1));
    ASSERT_EQ(d.frame.currentCategory, 1);
    d.at(2.6 + kFrame);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(d.frame.thumb(k)->getScale(), 1) << k;
}

TEST(Dressup, ThePickRevealsTheListBesideTheColumn) {
    Dressup d;
    d.at(3);
    const DecorationFrame& f = d.frame;
    eng::ScrollView* list = f.itemList(5);
    const size_t mark = d.h().mark();
    d.player.bot.tap(f.thumb(5));
    const double picked = d.h().now() - kFrame; // the touch's begin
    // The squash takes 0.3 s; then the entry sound and the panel motion.
    ASSERT_TRUE(
        d.h().waitUntil([&] { return d.h().count("effect", "play Tool Entry & Exit 1.mp3", mark) > 0; }, 1));
    EXPECT_NEAR(d.game.timeOf("effect", "play Tool Entry & Exit 1.mp3", mark) - picked, 0.3, kTimeTolerance);
    const double reveal = d.game.timeOf("effect", "play Tool Entry & Exit 1.mp3", mark);
    EXPECT_EQ(list->getContentOffset(), DecorationFrame::farEndOffset(list));
    advanceTo(d.game, reveal + 0.4 + kFrame);
    EXPECT_EQ(f.itemPanel()->getPositionX(), GameLayerPositionX + 568);
    EXPECT_EQ(d.view->thumbColumn()->getPositionX(), GameLayerPositionX + 445);
    advanceTo(d.game, reveal + 0.5 - kFrame);
    EXPECT_EQ(list->getScale(), 0);
    advanceTo(d.game, reveal + 0.6 + kFrame);
    EXPECT_EQ(list->getScale(), 1);
    EXPECT_FALSE(list->isTouchEnabled());
    advanceTo(d.game, reveal + 1.0 + kFrame);
    EXPECT_EQ(list->getContentOffset(), (Vec2{0, 0}));
    advanceTo(d.game, reveal + 1.2 + kFrame);
    EXPECT_TRUE(list->isTouchEnabled());
    // Input stays locked for 1.5 s after the pick.
    ASSERT_TRUE(d.player.bot.waitForInput(1));
    EXPECT_NEAR(d.h().now() - picked, 1.5, 2 * kFrame);
    for (int k = 1; k <= 7; ++k)
        if (k != 5) {
            EXPECT_EQ(f.itemList(k)->getScale(), 0) << k;
        }
}

// A touch on item 2 that moves `distance` along the row's cross axis before it ends.
struct TapCase {
    float distance;
    bool chosen;
};

class DressupTapRule : public ::testing::TestWithParam<TapCase> {};

TEST_P(DressupTapRule, ATouchChoosesOnlyWhenItEndsLessThanTenUnitsFromItsStart) {
    Dressup d;
    d.at(3);
    d.open(6);
    const Vec2 start = testsupport::GameHarness::worldCenter(d.frame.item(6, 2));
    const Vec2 end = start + Vec2{GetParam().distance, 0};
    const size_t mark = d.h().mark();
    d.h().down(start);
    d.h().move(end);
    d.h().up(end);
    EXPECT_EQ(d.frame.currentItem, GetParam().chosen ? 2 : 0);
    EXPECT_EQ(d.h().count("effect", "play Other button.mp3", mark), GetParam().chosen ? 1u : 0u);
    EXPECT_EQ(d.frame.categoryLayer(6)->getTag(), GetParam().chosen ? decoration::kDoneTag : -1);
}

INSTANTIATE_TEST_SUITE_P(Distances, DressupTapRule,
                         ::testing::Values(TapCase{0, true}, TapCase{9.9f, true}, TapCase{-9.9f, true},
                                           TapCase{10, false}, TapCase{-10, false}, TapCase{30, false}));

TEST(Dressup, AnItemDressesTheDollAfterItsSelectionAndLocksInputFor0_7s) {
    Dressup d;
    d.at(3);
    const DecorationFrame& f = d.frame;
    d.open(4);
    const int resets = d.view->categoryParticle(4)->resetCount();
    const int extraResets = d.view->extraParticle(4)->resetCount();
    size_t mark = d.h().mark();
    d.player.bot.tap(f.item(4, 3));
    const double chosen = d.h().now() - kFrame; // the touch's end
    ASSERT_EQ(f.currentItem, 3);
    EXPECT_EQ(d.h().count("effect", "play Other button.mp3", mark), 1u);
    EXPECT_EQ(f.categoryLayer(4)->getTag(), decoration::kDoneTag);
    EXPECT_EQ(f.categoryLayer(4)->pictureName(), "DressupMainItem_4_0.png");

    // Applied after the two 0.2 s selection scales.
    advanceTo(d.game, chosen + 0.4 - kFrame);
    EXPECT_EQ(f.categoryLayer(4)->pictureName(), "DressupMainItem_4_0.png");
    advanceTo(d.game, chosen + 0.4 + kFrame);
    EXPECT_EQ(f.categoryLayer(4)->pictureName(), "DressupMainItem_4_3.png");
    EXPECT_EQ(d.view->categoryParticle(4)->resetCount(), resets + 1);
    EXPECT_EQ(d.view->extraParticle(4)->resetCount(), extraResets + 1);
    EXPECT_EQ(d.h().count("effect", "play sound_6.mp3", mark), 1u);
    EXPECT_NE(f.item(4, 3)->getActionByTag(decoration::kSelectionPulseTag), nullptr);

    // The item lock: a tap on another item 0.65 s after the choice is ignored.
    advanceTo(d.game, chosen + 0.65);
    mark = d.h().mark();
    d.player.bot.tap(f.item(4, 4));
    EXPECT_EQ(f.currentItem, 3);
    advanceTo(d.game, chosen + 0.7 + 2 * kFrame);
    d.player.bot.tap(f.item(4, 4));
    EXPECT_EQ(f.currentItem, 4);
    EXPECT_EQ(d.h().count("effect", "play Other button.mp3", mark), 1u);
    // Choosing another item ends the first one's pulse.
    EXPECT_EQ(f.item(4, 3)->getNumberOfRunningActions(), 0u);

    // The squash of the layer ends on its own scale 1.1 s after the apply.
    d.h().advance(1.2);
    EXPECT_EQ(f.categoryLayer(4)->getScaleX(), 1);
    EXPECT_EQ(f.categoryLayer(4)->getScaleY(), 1);

    // The current item again does nothing; after a new pick of the same
    // category it can be chosen again.
    mark = d.h().mark();
    d.player.bot.tap(f.item(4, 4));
    EXPECT_EQ(d.h().count("effect", "play Other button.mp3", mark), 0u);
    ASSERT_TRUE(d.player.pick(1));
    ASSERT_TRUE(d.player.pick(4));
    // The chosen item's pulse ran on while its list was hidden.
    EXPECT_NE(f.item(4, 4)->getActionByTag(decoration::kSelectionPulseTag), nullptr);
    ASSERT_TRUE(d.player.choose(4));
    EXPECT_EQ(d.h().count("effect", "play Other button.mp3", mark), 1u);
}

} // namespace
