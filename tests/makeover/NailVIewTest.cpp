// The nail art by real touches: the strip's buttons and their states, the
// shape mask rebuilt a frame after a shape choice, the tap hints at a
// category's first choice only, painting that removes glitter, and a level
// that ends only once nails were tapped in categories 2 to 5.
#include <gtest/gtest.h>

#include "engine/clipping/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "tests/makeover/DecorationRig.h"
#include "treatment/Names.h"

namespace {

using Nails = makeovertest::DecorationRig<NailVIew, makeovertest::NailPlayer, 6>;

int masksIn(const eng::Node* content) {
    int n = 0;
    for (const eng::Node* child : content->getChildren())
        if (dynamic_cast<const eng::ClippingNode*>(child)) ++n;
    return n;
}

TEST(Nails, StripButtonsScrollToEitherEndAndSwapTheirStates) {
    Nails n;
    ASSERT_TRUE(n.player.bot.waitForInput(3));
    n.h().advance(0.6); // the buttons slide in
    EXPECT_EQ(n.view->prevButton()->getOpacity(), NailVIew::kInactive);
    EXPECT_EQ(n.view->nextButton()->getOpacity(), NailVIew::kActive);
    // The inactive one does nothing.
    size_t mark = n.h().mark();
    n.player.bot.tap(n.view->prevButton());
    EXPECT_EQ(n.h().count("effect", "play particle 1.mp3", mark), 0u);
    EXPECT_FALSE(testsupport::wellInView(n.view->strip(), n.frame.thumb(8)));

    n.player.bot.tap(n.view->nextButton());
    EXPECT_EQ(n.h().count("effect", "play particle 1.mp3", mark), 1u);
    EXPECT_EQ(n.view->prevButton()->getOpacity(), NailVIew::kActive);
    EXPECT_EQ(n.view->nextButton()->getOpacity(), NailVIew::kActive); // during its press
    n.h().advance(0.25);
    EXPECT_EQ(n.view->nextButton()->getOpacity(), NailVIew::kInactive);
    ASSERT_TRUE(n.player.bot.waitForInput(2));
    EXPECT_TRUE(testsupport::wellInView(n.view->strip(), n.frame.thumb(8)));
    EXPECT_FALSE(testsupport::wellInView(n.view->strip(), n.frame.thumb(1)));

    n.player.bot.tap(n.view->prevButton());
    ASSERT_TRUE(n.player.bot.waitForInput(2));
    EXPECT_TRUE(testsupport::wellInView(n.view->strip(), n.frame.thumb(1)));
    EXPECT_EQ(n.view->prevButton()->getOpacity(), NailVIew::kInactive);
    EXPECT_EQ(n.view->nextButton()->getOpacity(), NailVIew::kActive);
}

TEST(Nails, AShapeMarksAtOnceAndRebuildsTheOneMaskAFrameLater) {
    Nails n;
    EXPECT_EQ(masksIn(n.frame.content()), 1);
    n.open(NailVIew::kShape);
    for (int item : {3, 5}) {
        ASSERT_TRUE(n.player.choose(item));
        EXPECT_EQ(n.view->overlay()->getTag(), decoration::kDoneTag);
        n.h().frames(2);
        eng::ClippingNode* mask = n.view->mask();
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(masksIn(n.frame.content()), 1);
        EXPECT_EQ(mask->getLocalZOrder(), 2);
        EXPECT_TRUE(mask->isInverted());
        EXPECT_EQ(mask->getChildren().size(), 2u);
        auto* stencil = dynamic_cast<eng::Sprite*>(mask->getStencil());
        ASSERT_NE(stencil, nullptr);
        EXPECT_EQ(stencil->pictureName(), treatment::numbered("NailViewWhiteNail_%d.png", item));
    }
}

TEST(Nails, HintsAtTheFirstChoiceOnlyAndPaintingRemovesGlitter) {
    Nails n;
    n.open(NailVIew::kGlitter);
    ASSERT_TRUE(n.player.choose(4));
    for (int k = 1; k <= NailVIew::kNails; ++k)
        EXPECT_TRUE(n.view->tapHint(k)->isVisible()) << k;
    ASSERT_TRUE(n.player.tapNail(2));
    EXPECT_FALSE(n.view->tapHint(2)->isVisible());
    EXPECT_TRUE(n.view->tapHint(3)->isVisible());
    EXPECT_EQ(n.view->nailLayer(NailVIew::kGlitter, 2)->pictureName(), "NailViewGillter_4.png");
    // Another glitter: no hints again.
    ASSERT_TRUE(n.player.choose(6));
    EXPECT_FALSE(n.view->tapHint(2)->isVisible());

    // A pick hides every hint and disarms the nails; the colour's first
    // choice shows them; painting nail 2 takes its glitter off.
    ASSERT_TRUE(n.player.pick(NailVIew::kColour));
    ASSERT_TRUE(n.player.bot.waitForInput(3));
    for (int k = 1; k <= NailVIew::kNails; ++k)
        EXPECT_FALSE(n.view->tapHint(k)->isVisible()) << k;
    size_t mark = n.h().mark();
    n.player.bot.tap(n.view->nailLayer(NailVIew::kColour, 2));
    EXPECT_EQ(n.h().count("effect", "play cream.mp3", mark), 0u);
    ASSERT_TRUE(n.player.choose(5));
    EXPECT_TRUE(n.view->tapHint(1)->isVisible());
    mark = n.h().mark();
    ASSERT_TRUE(n.player.tapNail(2));
    EXPECT_EQ(n.h().count("effect", "play cream.mp3", mark), 1u);
    const eng::Color3B paint = NailVIew::paletteColour(5),
                       got = n.view->nailLayer(NailVIew::kColour, 2)->getColor();
    EXPECT_EQ(std::tie(got.r, got.g, got.b), std::tie(paint.r, paint.g, paint.b));
    EXPECT_EQ(n.view->nailLayer(NailVIew::kGlitter, 2)->pictureName(), "NailViewGillter_0.png");
}

TEST(Nails, ChoicesWithoutNailTapsNeverEndTheLevel) {
    Nails n;
    // The hand, the done node, is built with no tag of its own.
    EXPECT_EQ(n.view->hand()->getTag(), eng::Node::kInvalidTag);
    for (int c = 1; c <= NailVIew::kCategories; ++c) {
        ASSERT_TRUE(n.player.pick(c));
        ASSERT_TRUE(n.player.choose(2));
    }
    n.h().advance(2);
    EXPECT_NE(n.view->hand()->getTag(), decoration::kDoneTag);
    for (int c = NailVIew::kColour; c <= NailVIew::kStones; ++c)
        EXPECT_NE(n.view->marker(c)->getTag(), decoration::kDoneTag) << c;
    // The stones' category is open: one stone on a nail ends the level.
    ASSERT_TRUE(n.player.pick(NailVIew::kStones));
    ASSERT_TRUE(n.player.choose(3));
    EXPECT_TRUE(n.player.tapNail(5));
    EXPECT_NE(n.view->hand()->getTag(), decoration::kDoneTag); // colour, glitter, pattern still untapped
}

} // namespace
