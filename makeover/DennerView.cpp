/*
 * Builds a dinner scene in which the player changes nine categories of decoration, and shows each
 * pick with its own transition. init() has the DecorationFrame set up the background and content,
 * registers one layer per category with it, then adds the girl, the boy, the candle flames and two
 * bottom panels with the thumb strip and item lists. Touches go straight to the frame, which owns
 * the category layers that applyItem looks up. applyItem takes the category's row in
 * kCategoryPlaces and either swaps the picture and hops the layer or wipes the new picture in;
 * both ways end in the same particle bursts and sound. The flames are children of the candle layer
 * and have to be updated with its picture.
 */
#include "makeover/DennerView.h"

#include <string>
#include <vector>

#include "decoration/Effects.h"
#include "engine/action/Actions.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "shell/SceneFactory.h"
#include "treatment/Names.h"
#include "treatment/Sounds.h"

using namespace eng;
using decoration::DecorationFrame;

namespace {

// SwapAndHop changes the layer's picture at once and then hops it. The two wipes uncover the new
// picture over the old one and change the layer's own picture only at the end.
enum class Apply { SwapAndHop, WipeDown, WipeRight };

// position places both the category's layer and its wipe, so the two line up. wipeZ is read only
// for the wipe rows: category 3, for example, has its layer at z 2 and wipes at z 3. Row 9 serves
// the wipe alone, because its layer is the frame's background.
struct CategoryPlace {
    Vec2 position;
    int z;
    Apply apply;
    int wipeZ;
};
// Index 1..9; category 9 is the background.
const CategoryPlace kCategoryPlaces[] = {
    {},
    {{320, 568}, 2, Apply::SwapAndHop, 0},
    {{335, 285}, 1, Apply::WipeDown, 1},
    {{320, 462}, 2, Apply::WipeRight, 3},
    {{320, 458}, 2, Apply::WipeRight, 3},
    {{310, 540}, 4, Apply::SwapAndHop, 0},
    {{315, 515}, 4, Apply::SwapAndHop, 0},
    {{320, 935}, 2, Apply::SwapAndHop, 0},
    {{310, 565}, 4, Apply::SwapAndHop, 0},
    {{320, 568}, 0, Apply::WipeDown, 0},
};

// In the order the set-up adds them (category 9's comes with the background).
constexpr decoration::ParticlePlace kParticles[] = {
    {1, "DineerPartical1.plist", {181, 658}},  {-1, "DineerPartical1.plist", {461, 648}},
    {3, "DineerPartical2.plist", {310, 487}},  {2, "DineerPartical2.plist", {315, 256}},
    {4, "DineerPartical2.plist", {310, 487}},  {5, "DressPartical_3.plist", {177, 530}},
    {-5, "DressPartical_3.plist", {433, 530}}, {6, "DressPartical_3.plist", {80, 513}},
    {7, "DineerPartical7.plist", {320, 1005}}, {-6, "DressPartical_3.plist", {550, 524}},
    {8, "DineerPartical8.plist", {320, 440}},
};

// The first flame's place for candle items 0 to 6, in the candle layer's own coordinates.
// kLastBurningCandle must not go past 6, the last index here.
constexpr Vec2 kFlamePoints[] = {{85, 107}, {74, 116}, {59, 140}, {82, 68}, {83, 84}, {86, 72}, {82, 50}};
constexpr Vec2 kFlame2{93, 116}, kFlame3{74, 95};
constexpr int kFlameFrames = 14;

// Both bottom panels wait below the screen; the thumb panel rises to 80
// above the bottom edge and the item panel, at the first pick, to 215.
constexpr float kPanelX = 320, kPanelOffY = -580, kThumbPanelY = 80, kItemPanelY = 215;

} // namespace

DennerView::DennerView() : frame(frameParams()) {}

// Keep itemLock (0.9) above the 0.5 s wipe in applyItem: a second pick during a wipe would leave
// two closing picture changes pending on one layer.
decoration::DecorationParams DennerView::frameParams() {
    // The rest (start lock 1.2 s, every hit of an item scan, the done node's
    // tag 0) as the frame's defaults.
    return {.categories = kCategories,
            .itemCounts = decoration::sameItemCounts(kCategories, kItems),
            .backgroundPicture = "DennerViewMainItem_9_0.png",
            .thumbPulse = true,
            .itemLock = 0.9,
            .itemSound = "Other button.mp3",
            .selectionScaleTime = 0.2,
            .checkDelay = 0.7,
            .ownCheer = true};
}

decoration::RowLayout DennerView::stripLayout() {
    return decoration::bottomPanelStrip();
}

decoration::RowLayout DennerView::listLayout() {
    // Items follow each other by their height with no gap; the row is 10
    // longer than the items.
    return {.horizontal = true,
            .first = 70,
            .gap = 0,
            .stepAcross = true,
            .extra = 10,
            .acrossShift = -5,
            .viewInset = {30, 0},
            .position = {15, 0}};
}

// Negative items and those past the last burning candle give the zero point instead of reading
// outside the table.
Vec2 DennerView::flamePoint(int item) {
    return item >= 0 && item <= kLastBurningCandle ? kFlamePoints[item] : Vec2{};
}

// Only categories 1, 5 and 6 have a second particle, the negative entries of kParticles. The
// others get null, which applyItem passes on to burst as it is.
ParticleSystem* DennerView::extraParticle(int c) const {
    return c == 1 || c == 5 || c == 6 ? extraParticles[c] : nullptr;
}

Scene* DennerView::createScene() {
    return createActivityScene<DennerView>();
}

bool DennerView::init() {
    if (!Layer::init()) return false;
    // Comes first, since the scale, background and content used below are all read from the frame.
    frame.setUp(this, currentScreenFit());
    const float mean = frame.scaleFactor();
    // The background is category 9's layer.
    Sprite* background = frame.background();
    frame.setCategoryLayer(9, background);
    Layer* content = frame.content();
    categoryParticles[9] = frame.addParticle("DineerPartical9.plist", {320, 568}, 0);

    // Starts a category on its item 0 picture: category 3 opens with DennerViewMainItem_3_0.png at
    // {320, 462}, z 2.
    auto addCategoryLayer = [&](int c) {
        const CategoryPlace& place = kCategoryPlaces[c];
        Sprite* layer = Sprite::create(decoration::pictureName("DennerViewMainItem_%d_%d.png", c, 0));
        layer->setPosition(place.position);
        layer->setScale(mean);
        content->addChild(layer, place.z);
        frame.setCategoryLayer(c, layer);
    };
    // Category 1 shares z 2 with the girl and the boy, so only the order of adding sets it apart
    // from them. That is why it is not part of the loop over 2 to 8 below.
    addCategoryLayer(1);

    girlSprite = Sprite::create("DennerViewGirl.png");
    girlSprite->setPosition(453, 474);
    girlSprite->setScale(mean);
    content->addChild(girlSprite, 2);

    boySprite = Sprite::create("DennerViewBoy.png");
    boySprite->setPosition(163, 709);
    boySprite->setScale(mean);
    // The level's done node: its tag 0 says the level is not ended yet (a
    // node's tag is -1 until it is given one).
    boySprite->setTag(0);
    content->addChild(boySprite, 2);

    for (int c = 2; c <= 8; ++c)
        addCategoryLayer(c);

    // The flames: the first one over the chosen candles, two more over the
    // second candle item.
    std::vector<std::string> flameFrames;
    for (int f = 1; f <= kFlameFrames; ++f)
        flameFrames.push_back(treatment::numbered("DennerCandelAnim_%d.png", f));
    // Needs the candle layer to be registered already, so the flames come after the category loop.
    // As its children they move along when the layer hops.
    Sprite* candles = frame.categoryLayer(kCandleCategory);
    const Vec2 flamePlaces[] = {{}, kFlamePoints[0], kFlame2, kFlame3};
    for (int k = 1; k <= 3; ++k) {
        Sprite* flame = Sprite::create(flameFrames.front());
        flame->setPosition(flamePlaces[k]);
        flame->setScale(mean);
        // The scene opens on candle item 0, which has a single flame; the other two wait hidden
        // for item 2.
        flame->setVisible(k == 1);
        candles->addChild(flame, 4);
        flame->runAction(Repeat::create(Animate::create(flameFrames, 0.1), decoration::kEndlessRounds));
        flameSprites[k] = flame;
    }

    panelLayer = addContentLayer(this, frame.fit());

    itemPanel = Sprite::create("NailVIewDownSpenal.png");
    // The panel constants are screen heights, so the content layer's own offset is taken off here
    // and in each later panel move.
    itemPanel->setPosition(kPanelX, kPanelOffY - GameLayerPositionY);
    itemPanel->setScale(mean);
    panelLayer->addChild(itemPanel);
    thumbPanel = Sprite::create("NailVIewDownSpenal.png");
    thumbPanel->setPosition(kPanelX, kPanelOffY - GameLayerPositionY);
    thumbPanel->setScale(mean);
    panelLayer->addChild(thumbPanel);

    thumbStrip = frame.buildThumbStrip(thumbPanel, "DennerMainThumb_%d.png", stripLayout());
    frame.buildItemLists(itemPanel, "DennerSubThumb_%d_%d.png", listLayout());
    frame.setRevealMoves({{itemPanel, true, true, {kPanelX, kItemPanelY - GameLayerPositionY}}});

    // The intro: the thumb panel rises while the strip scrolls from its last
    // thumbs to its first; the strip takes touches once input opens.
    background->runAction(Sequence::create(
        CallFunc::create([] { treatment::playSound("Tool Entry & Exit 1.mp3"); }), CallFunc::create([this] {
            // The 0.4 s rise and the 1.0 s scroll both finish inside the 1.2 s delay that follows,
            // so the strip is at rest before it takes touches.
            thumbPanel->runAction(MoveTo::create(0.4, {kPanelX, kThumbPanelY - GameLayerPositionY}));
            thumbStrip->setContentOffset(DecorationFrame::farEndOffset(thumbStrip));
            thumbStrip->setContentOffsetInDuration({0, 0}, 1.0);
        }),
        DelayTime::create(1.2), CallFunc::create([this] { thumbStrip->setTouchEnabled(true); })));

    frame.buildStarParticle();
    frame.placeParticles(kParticles, categoryParticles, extraParticles);

    frame.setDoneNode(boySprite);
    frame.bindOperations(this);
    frame.bindTouchHandlers(this);
    return true;
}

// Returns true for every touch, whatever the frame makes of it.
bool DennerView::onTouchBegan(Touch* touch, Event*) {
    frame.trackBegan(touch);
    return true;
}

void DennerView::onTouchMoved(Touch* touch, Event*) {
    frame.trackMoved(touch);
}

void DennerView::onTouchEnded(Touch* touch, Event*) {
    frame.endTouchOnStrip(touch);
}

void DennerView::ThumbEnteryEffect() {
    frame.revealCurrentList();
}

void DennerView::ItemComplateChack() {
    frame.checkComplete();
}

// Item 0 puts the first flame at {85, 107}. Item 2 puts it at {59, 140} and also shows the other
// two, whose places are fixed in init(). Items past kLastBurningCandle hide all three. The item
// must not be negative, as it indexes the table directly.
void DennerView::moveFlames(int item) {
    if (item <= kLastBurningCandle) {
        flameSprites[1]->setPosition(kFlamePoints[item]);
        flameSprites[1]->setVisible(true);
        flameSprites[2]->setVisible(item == 2);
        flameSprites[3]->setVisible(item == 2);
    } else {
        for (int k = 1; k <= 3; ++k)
            flameSprites[k]->setVisible(false);
    }
}

void DennerView::applyItem(int category, int item) {
    Sprite* layer = frame.categoryLayer(category);
    // A category without a layer stops here, before its number is used as an index into
    // kCategoryPlaces.
    if (!layer) return;
    const std::string picture = decoration::pictureName("DennerViewMainItem_%d_%d.png", category, item);
    const CategoryPlace& place = kCategoryPlaces[category];
    // Runs after applyItem has returned, when the hop or wipe is over, so it holds the category by
    // value.
    auto settle = [this, category] {
        decoration::burst(categoryParticle(category));
        decoration::burst(extraParticle(category));
        treatment::playSound("particle 1.mp3");
    };
    if (place.apply != Apply::SwapAndHop) {
        decoration::WipeParams wipe;
        wipe.picture = picture;
        wipe.position = place.position;
        wipe.midpoint = {0, 1};
        // The rate picks the axis that grows: {0, 1} opens the picture in height, {1, 0} in width.
        // With the midpoint at the top left, that means downwards or to the right.
        wipe.rate = place.apply == Apply::WipeDown ? Vec2{0, 1} : Vec2{1, 0};
        wipe.z = place.wipeZ;
        wipe.time = 0.5;
        // The layer keeps its old picture until the wipe has covered it; changing it earlier would
        // show the new item at once and spoil the wipe.
        decoration::barWipe(frame.content(), wipe, [layer, picture, settle] {
            layer->setTexture(picture);
            settle();
        });
        return;
    }
    layer->setTexture(picture);
    // The flames change together with the picture, before the hop, so they don't stay at the old
    // candles' places. The wipes have returned above, so the candle category has to stay a
    // SwapAndHop row for this to run.
    if (category == kCandleCategory) moveFlames(item);
    decoration::hop(layer, 0.5, 10, 2, settle);
}
