// The dinner through the real scene on the headless engine: its set-up, the
// thumb panel's rise, the pick by a tap in the strip, the item panel's rise,
// the wipes and hops per category, the flames over the candles, the items'
// shared edges (the level's end: tests/makeover/PlaythroughTest.cpp).
#include <gtest/gtest.h>

#include "engine/particle/ParticleSystem.h"
#include "engine/progress/ProgressTimer.h"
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

using makeovertest::Denner;

// Runs on a tall and a very wide frame, because the world position of the raised panel depends on
// GameLayerPositionY while its place on screen must not.
class DennerFrames : public ::testing::TestWithParam<eng::Size> {};

TEST_P(DennerFrames, SetUpLaysTheTableAndTheThumbPanelRises) {
    Denner d(GetParam());
    ASSERT_NE(d.view, nullptr);
    const DecorationFrame& f = d.frame;
    // Category 9 has no sprite of its own: its layer is the background itself, so applying one of
    // its items changes the picture behind the whole table.
    EXPECT_EQ(f.categoryLayer(9), f.background());
    EXPECT_EQ(f.background()->pictureName(), "DennerViewMainItem_9_0.png");
    EXPECT_EQ(d.view->boy()->getTag(), 0);
    EXPECT_EQ(f.doneNode(), d.view->boy());
    // Indexed by category from 1, so entry 0 is a filler that the loop never reads; the same holds
    // for the z orders below.
    const Vec2 places[] = {{},         {320, 568}, {335, 285}, {320, 462}, {320, 458},
                           {310, 540}, {315, 515}, {320, 935}, {310, 565}, {320, 568}};
    const int zs[] = {0, 2, 1, 2, 2, 4, 4, 2, 4, 0};
    for (int c = 1; c <= 9; ++c) {
        EXPECT_EQ(f.categoryLayer(c)->getPosition(), places[c]) << c;
        EXPECT_EQ(f.categoryLayer(c)->getLocalZOrder(), zs[c]) << c;
        EXPECT_EQ(f.categoryLayer(c)->getParent(), f.content()) << c;
        EXPECT_FALSE(d.view->categoryParticle(c)->isActive()) << c;
    }
    // Flame 1 over the first candles, flames 2 and 3 hidden, all burning.
    EXPECT_EQ(d.view->flame(1)->getPosition(), DennerView::flamePoint(0));
    EXPECT_TRUE(d.view->flame(1)->isVisible());
    EXPECT_FALSE(d.view->flame(2)->isVisible());
    EXPECT_FALSE(d.view->flame(3)->isVisible());
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(d.view->flame(k)->getParent(), f.categoryLayer(8));
        // One running action per flame, hidden or not: a flame shown later needs no restart, and a
        // second action would mean the burning had been started twice.
        EXPECT_EQ(d.view->flame(k)->getNumberOfRunningActions(), 1u);
    }

    // Both panels wait below the screen, the thumb panel over the item panel.
    const Vec2 below{320, -580 - GameLayerPositionY};
    EXPECT_EQ(d.view->itemPanelSprite()->getPosition(), below);
    EXPECT_EQ(d.view->thumbPanelSprite()->getPosition(), below);
    eng::ScrollView* strip = d.view->strip();
    const float panelWidth = d.view->thumbPanelSprite()->getContentSize().width;
    const float panelHeight = d.view->thumbPanelSprite()->getContentSize().height;
    // The strip is 25 narrower than the panel and starts at 12.5, which leaves an equal margin at
    // both ends.
    EXPECT_EQ(strip->getViewSize(), (eng::Size{panelWidth - 25, panelHeight}));
    EXPECT_EQ(strip->getPosition(), (Vec2{12.5f, 0}));
    // Both sums grow by a thumb's own width plus 20. With nine thumbs 100 wide, x runs 60, 180,
    // 300 and so on, and length ends at 1080.
    float x = 60, length = 0;
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(f.thumb(k)->getPosition(), (Vec2{x, panelHeight / 2 - 5})) << k;
        x += f.thumb(k)->getContentSize().width + 20;
        length += f.thumb(k)->getContentSize().width + 20;
    }
    EXPECT_EQ(strip->getContentSize().width, length);
    // The strip starts scrolled to its far end, which gives the opening scroll a distance to
    // cover. With a length of 1080 and a view of 615 the offset is -465.
    EXPECT_EQ(strip->getContentOffset(), (Vec2{-(length - (panelWidth - 25)), 0}));
    for (int c = 1; c <= 9; ++c) {
        eng::ScrollView* list = f.itemList(c);
        // An unpicked list is scaled to nothing and also refuses touches.
        EXPECT_EQ(list->getScale(), 0);
        EXPECT_FALSE(list->isTouchEnabled());
        EXPECT_EQ(list->getPosition(), (Vec2{15, 0}));
        // The first item stands at 70 and the content gets 10 in addition to the items. For
        // squares of 120 the positions are 70, 190, 310 up to 1150, and the row is 1210 long.
        float along = 70, rowLength = 10;
        for (int i = 1; i <= 10; ++i) {
            EXPECT_EQ(f.item(c, i)->getPositionX(), along);
            // Items step by their height: square pictures so they neither overlap nor gap.
            EXPECT_EQ(f.item(c, i)->getContentSize().width, f.item(c, i)->getContentSize().height);
            along += f.item(c, i)->getContentSize().height;
            rowLength += f.item(c, i)->getContentSize().height;
        }
        EXPECT_EQ(list->getContentSize().width, rowLength);
    }

    // The rise: the thumb panel in 0.4 s, the strip scrolled back to its
    // first thumbs in 1.0 s, and dragging it allowed once input opens.
    d.at(0.4 + kFrame);
    // The panel climbs 660, from -580 to 80, and the extra frame in the wait lets the move finish.
    // GameLayerPositionY is subtracted at both ends, so it does not alter the distance.
    EXPECT_EQ(d.view->thumbPanelSprite()->getPosition(), (Vec2{320, 80 - GameLayerPositionY}));
    // 80 above the frame's bottom edge.
    EXPECT_EQ(d.view->thumbPanelSprite()->getWorldBoundingBox().center().y, 80);
    // The panel has arrived, but the strip is still scrolling by itself; a drag now would compete
    // with that scroll.
    EXPECT_FALSE(strip->isTouchEnabled());
    d.at(1.0 + kFrame);
    EXPECT_EQ(strip->getContentOffset(), (Vec2{0, 0}));
    ASSERT_TRUE(d.player.bot.waitForInput(1));
    EXPECT_TRUE(strip->isTouchEnabled());
    // Input opens about 0.2 s after the strip's scroll ends; the two frames of tolerance cover the
    // stepping of the clock.
    EXPECT_NEAR(d.h().now() - d.level.t0, 1.2, 2 * kFrame);
    EXPECT_EQ(d.h().count("effect", "play Tool Entry & Exit 1.mp3", d.level.mark), 1u);
}

INSTANTIATE_TEST_SUITE_P(Frames, DennerFrames, ::testing::Values(eng::Size{640, 1136}, eng::Size{2340, 1080}),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return info.param.width < info.param.height ? "Portrait" : "Landscape";
                         });

TEST(Denner, AThumbIsPickedOnlyByATapInTheStrip) {
    Denner d;
    ASSERT_TRUE(d.player.bot.waitForInput(3));
    const DecorationFrame& f = d.frame;
    // A drag over thumb 2 scrolls the strip and picks nothing.
    const Vec2 on = testsupport::GameHarness::worldCenter(f.thumb(2));
    // This mark serves the whole test: the single click counted after the final tap also proves
    // that the drag and the tap in the gap made none.
    size_t mark = d.h().mark();
    d.player.bot.drag(on, on + Vec2{-12, 0}, 2);
    EXPECT_EQ(f.currentCategory, 0);
    EXPECT_EQ(d.h().count("effect", "play BtnSound_10.mp3", mark), 0u);
    // The boxes below are read in world coordinates, so the strip must have come to rest, or the
    // taps would aim at places the thumbs have already left.
    ASSERT_TRUE(d.player.bot.waitUntilStill(d.view->strip(), 2));
    // A tap between two thumbs, inside the strip, hits nothing.
    const eng::Rect a = f.thumb(1)->getWorldBoundingBox(), b = f.thumb(2)->getWorldBoundingBox();
    // The midpoint misses both thumbs only if there is a gap. Between equally wide thumbs it is
    // 20, so the tap lands 10 from either.
    ASSERT_LT(a.maxX(), b.minX());
    d.h().tap({(a.maxX() + b.minX()) / 2, a.center().y});
    EXPECT_EQ(f.currentCategory, 0);
    EXPECT_EQ(d.h().count("effect", "play BtnSound_10.mp3", mark), 0u);
    // A tap on thumb 2 picks it: the squash, then the pulse and the reveal.
    d.player.bot.tap(f.thumb(2));
    EXPECT_EQ(f.currentCategory, 2);
    EXPECT_EQ(d.h().count("effect", "play BtnSound_10.mp3", mark), 1u);
    d.h().advance(0.35);
    EXPECT_NE(f.thumb(2)->getActionByTag(decoration::kThumbPulseTag), nullptr);
    // Another pick ends the first thumb's pulse.
    ASSERT_TRUE(d.player.pick(5));
    EXPECT_EQ(f.thumb(2)->getActionByTag(decoration::kThumbPulseTag), nullptr);
}

TEST(Denner, TheFirstPickRaisesTheItemPanelAboveTheThumbPanel) {
    Denner d;
    d.open(3);
    eng::Sprite* itemPanel = d.view->itemPanelSprite();
    // The item panel stops 135 above the thumb panel's resting height of 80.
    EXPECT_EQ(itemPanel->getPosition(), (Vec2{320, 215 - GameLayerPositionY}));
    // The raised list lies wholly above the strip, so every item can be tapped.
    const eng::Rect listView = d.frame.itemList(3)->getViewRect();
    const eng::Rect stripView = d.view->strip()->getViewRect();
    EXPECT_GE(listView.minY(), stripView.maxY());
    EXPECT_EQ(d.frame.itemList(3)->getContentOffset(), (Vec2{0, 0}));
    EXPECT_EQ(d.frame.itemList(3)->getScale(), 1);
}

// One category's expected way of applying an item. A swap reads neither rate nor z, so those rows
// leave them at zero.
struct ApplyCase {
    int category;
    bool wipe;
    Vec2 rate; // wipes: the bar's direction
    // Local z of the temporary bar: the layer's own z for categories 2 and 9, one above it for 3
    // and 4.
    int z;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the category when a case
// fails, instead of the struct's raw bytes.
void PrintTo(const ApplyCase& c, std::ostream* os) {
    *os << "category " << c.category;
}

class DennerApply : public ::testing::TestWithParam<ApplyCase> {};

// Both ways share one timetable, counted from the choice: selection until 0.4 s, then a wipe or a
// hop until 0.9 s. They differ in when the layer takes the new picture: at the end of the wipe,
// but at the start of the hop.
TEST_P(DennerApply, AnItemWipesInOrSwapsAndHops) {
    const ApplyCase& c = GetParam();
    Denner d;
    d.open(c.category);
    eng::Sprite* layer = d.frame.categoryLayer(c.category);
    const Vec2 home = layer->getPosition();
    const std::string before = layer->pictureName();
    const std::string after = decoration::pictureName("DennerViewMainItem_%d_%d.png", c.category, 4);
    eng::ParticleSystem* particle = d.view->categoryParticle(c.category);
    eng::ParticleSystem* extra = d.view->extraParticle(c.category);
    // Reset counts accumulate over the scene's life, so the test compares against the value before
    // the tap. The extra particle may be null, and its checks are then skipped.
    const int resets = particle->resetCount();
    const int extraResets = extra ? extra->resetCount() : 0;
    size_t mark = d.h().mark();
    d.player.bot.tap(d.frame.item(c.category, 4));
    const double chosen = d.h().now() - kFrame;
    ASSERT_EQ(d.frame.currentItem, 4);
    EXPECT_EQ(d.h().count("effect", "play Other button.mp3", mark), 1u);

    // The apply follows the two 0.2 s selection scales.
    advanceTo(d.game, chosen + 0.4 + kFrame);
    auto* bar = d.h().findByType<eng::ProgressTimer>(d.frame.content());
    if (c.wipe) {
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getSprite()->pictureName(), after);
        EXPECT_EQ(bar->getPosition(), home);
        // The wipe grows from the upper left corner: rate {1, 0} uncovers the picture from left to
        // right, {0, 1} from the top down.
        EXPECT_EQ(bar->getMidpoint(), (Vec2{0, 1}));
        EXPECT_EQ(bar->getBarChangeRate(), c.rate);
        EXPECT_EQ(bar->getLocalZOrder(), c.z);
        // During the wipe the new picture exists only on the bar; the layer keeps the old one
        // until the bar is removed.
        EXPECT_EQ(layer->pictureName(), before);
        advanceTo(d.game, chosen + 0.9 + kFrame);
        EXPECT_EQ(d.h().findByType<eng::ProgressTimer>(d.frame.content()), nullptr);
    } else {
        EXPECT_EQ(bar, nullptr);
        EXPECT_EQ(layer->pictureName(), after);
        // 0.65 s is the middle of the hop between 0.4 and 0.9 s, when the layer is surely away
        // from home.
        advanceTo(d.game, chosen + 0.65);
        EXPECT_NE(layer->getPosition(), home); // in the air
        advanceTo(d.game, chosen + 0.9 + kFrame);
        EXPECT_EQ(layer->getPosition(), home);
    }
    EXPECT_EQ(layer->pictureName(), after);
    EXPECT_EQ(particle->resetCount(), resets + 1);
    if (extra) {
        EXPECT_EQ(extra->resetCount(), extraResets + 1);
    }
    EXPECT_EQ(d.h().count("effect", "play particle 1.mp3", mark), 1u);
    // The apply also tags the category's layer as done, whichever way the picture came in.
    EXPECT_EQ(layer->getTag(), decoration::kDoneTag);
}

INSTANTIATE_TEST_SUITE_P(Categories, DennerApply,
                         ::testing::Values(ApplyCase{1, false, {}, 0}, ApplyCase{2, true, {0, 1}, 1},
                                           ApplyCase{3, true, {1, 0}, 3}, ApplyCase{4, true, {1, 0}, 3},
                                           ApplyCase{5, false, {}, 0}, ApplyCase{6, false, {}, 0},
                                           ApplyCase{7, false, {}, 0}, ApplyCase{8, false, {}, 0},
                                           ApplyCase{9, true, {0, 1}, 0}));

TEST(Denner, TheFlamesFollowTheCandles) {
    Denner d;
    d.open(8);
    // Three outcomes occur: item 2 shows all three flames, items 1, 3 and 6 just the first, and
    // items 7, 9 and 10 none.
    struct FlameCase {
        int item;
        bool first, others;
    };
    // Items in an order that changes something at every step.
    const FlameCase cases[] = {{2, true, true},  {7, false, false}, {1, true, false}, {10, false, false},
                               {6, true, false}, {2, true, true},   {3, true, false}, {9, false, false}};
    for (const FlameCase& c : cases) {
        SCOPED_TRACE("candle item " + std::to_string(c.item));
        ASSERT_TRUE(d.player.choose(c.item));
        // Category 8 swaps its picture 0.4 s after the choice, so half a second is enough for
        // picture and flames to change.
        d.h().advance(0.5);
        EXPECT_EQ(d.view->flame(1)->isVisible(), c.first);
        EXPECT_EQ(d.view->flame(2)->isVisible(), c.others);
        EXPECT_EQ(d.view->flame(3)->isVisible(), c.others);
        // A hidden flame's position is left unchecked, since it has no candle to stand over.
        if (c.first) {
            EXPECT_EQ(d.view->flame(1)->getPosition(), DennerView::flamePoint(c.item));
        }
        EXPECT_EQ(d.frame.categoryLayer(8)->pictureName(),
                  decoration::pictureName("DennerViewMainItem_%d_%d.png", 8, c.item));
    }
}

TEST(Denner, ATapOnTheSharedEdgeOfTwoItemsChoosesBothAndTheLaterStays) {
    Denner d;
    d.open(6);
    const eng::Rect a = d.frame.item(6, 1)->getWorldBoundingBox(),
                    b = d.frame.item(6, 2)->getWorldBoundingBox();
    // The edges must be exactly equal, or one tap could not touch both items; square pictures
    // stepped by their height give that.
    ASSERT_EQ(a.maxX(), b.minX());
    const size_t mark = d.h().mark();
    d.h().tap({a.maxX(), a.center().y});
    // Two sounds show that both items handled the tap; item 2 came second and so remains the
    // current one.
    EXPECT_EQ(d.h().count("effect", "play Other button.mp3", mark), 2u);
    EXPECT_EQ(d.frame.currentItem, 2);
    d.h().advance(0.3);
    EXPECT_EQ(d.frame.item(6, 1)->getActionByTag(decoration::kSelectionPulseTag), nullptr);
    EXPECT_NE(d.frame.item(6, 2)->getActionByTag(decoration::kSelectionPulseTag), nullptr);
}

TEST(Denner, WhileTheQuitPopupIsOpenTouchesAreIgnored) {
    Denner d;
    // Category 2 is opened first so that its items would take a tap if the popup did not block it.
    d.open(2);
    // Home on the unfinished level opens the quit popup.
    SettingPanel* panel = d.frame.panel();
    ASSERT_NE(panel, nullptr);
    d.player.bot.tap(paneltest::settingsButton(d.game, panel));
    d.h().advance(1.0);
    d.player.bot.tap(paneltest::homeButton(d.game, panel));
    ASSERT_TRUE(IsQuitBool);
    d.h().advance(0.5);
    // Taken once the popup is up, so the click from picking category 2 is not counted.
    const size_t mark = d.h().mark();
    d.player.bot.tap(d.frame.item(2, 3));
    // Thumb 4 is brought into view first; otherwise its tap could be ignored merely for falling
    // outside the strip.
    ASSERT_TRUE(d.player.bot.scrollIntoView(d.view->strip(), d.frame.thumb(4)));
    d.player.bot.tap(d.frame.thumb(4));
    EXPECT_EQ(d.frame.currentCategory, 2);
    // 0 means that no item has been chosen.
    EXPECT_EQ(d.frame.currentItem, 0);
    EXPECT_EQ(d.h().count("effect", "play Other button.mp3", mark), 0u);
    EXPECT_EQ(d.h().count("effect", "play BtnSound_10.mp3", mark), 0u);
}

} // namespace
