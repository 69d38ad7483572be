/*
 * Builds a standing doll from stacked sprites and lets the player dress it by touch. init()
 * creates the doll, puts the thumb column and the item panel off screen, and hands the category
 * layers, the reveal moves and the view itself to the decoration frame. That frame keeps the input
 * lock and must be set up before the sprites, since their scale and content layer come from it.
 * The touch handlers turn a touch into the point the frame expects: thumbs are picked when a touch
 * begins, items when it ends. applyItem() then swaps a layer's picture and plays its effects.
 */
#include "makeover/DressupView.h"

#include "decoration/Effects.h"
#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "treatment/Names.h"
#include "treatment/Sounds.h"

using namespace eng;
using decoration::DecorationFrame;

namespace {

struct LayerPlace {
    int category; // 0: the hand
    Vec2 position;
};
// The doll's layers in drawing order, all at z 0.
constexpr LayerPlace kLayers[] = {{4, {231, 85}},  {1, {213, 447}}, {6, {215, 809}}, {2, {208, 875}},
                                  {0, {207, 472}}, {3, {83, 436}},  {5, {282, 611}}, {7, {212, 888}}};

// A negative number stands for the second particle of that category: -4 and -7 match the two
// categories for which extraParticle() returns a system. A second particle for another category
// also needs that getter widened.
constexpr decoration::ParticlePlace kParticles[] = {
    {1, "DressPartical_2.plist", {205, 308}},  {2, "DressupPartical4.plist", {205, 953}},
    {3, "DressPartical_4.plist", {82, 433}},   {4, "DressPartical_6.plist", {157, 93}},
    {5, "DressupPartical1.plist", {283, 607}}, {6, "DressupPartical4.plist", {212, 808}},
    {-4, "DressPartical_6.plist", {325, 79}},  {7, "DressPartical_3.plist", {165, 888}},
    {-7, "DressPartical_3.plist", {255, 888}},
};

// Where the column and the side panel wait off screen, where the column
// first stops, and where both stand once a list is shown.
constexpr float kColumnOffX = 1245, kColumnInX = 575, kColumnShownX = 445, kColumnY = 560;
// Showing a list moves the column 130 further left, from 575 to 445, while the panel comes in from
// 1375 to 568. GameLayerPositionX has to be added to these x values wherever they are used.
constexpr float kPanelOffX = 1375, kPanelShownX = 568, kPanelY = 555;

} // namespace

DressupView::DressupView() : frame(frameParams()) {}

decoration::DecorationParams DressupView::frameParams() {
    // The rest (start lock 1.2 s, every hit of an item scan, the done node's
    // tag 0, no cheer of its own) as the frame's defaults.
    return {.categories = kCategories,
            .itemCounts = decoration::sameItemCounts(kCategories, kItems),
            .backgroundPicture = "DressupViewBg.png",
            .thumbPulse = true,
            .itemLock = 0.7,
            .itemSound = "Other button.mp3",
            .selectionScaleTime = 0.2,
            .checkDelay = 0.5};
}

decoration::RowLayout DressupView::listLayout() {
    return {.horizontal = false, .first = 70, .gap = 20, .viewInset = {0, 25}, .position = {0, 12.5f}};
}

Scene* DressupView::createScene() {
    return createActivityScene<DressupView>();
}

bool DressupView::init() {
    if (!Layer::init()) return false;
    frame.setUp(this, currentScreenFit());
    const float mean = frame.scaleFactor();
    Sprite* background = frame.background();
    Layer* content = frame.content();

    bodySprite = Sprite::create("DressupViewBody.png");
    bodySprite->setPosition(207, 472);
    bodySprite->setScale(mean);
    // The level's done node: its tag 0 says the level is not ended yet (a
    // node's tag is -1 until it is given one).
    bodySprite->setTag(0);
    content->addChild(bodySprite);

    // The face and its make-up are not registered as category layers, so applyItem() cannot change
    // them. Being added before the category layers, the face is drawn under them.
    faceSprite = Sprite::create("DressupViewFace.png");
    faceSprite->setPosition(212, 915);
    faceSprite->setScale(mean);
    content->addChild(faceSprite);
    const Vec2 faceCentre{faceSprite->getContentSize().width / 2, faceSprite->getContentSize().height / 2};
    eyeWhiteSprite = Sprite::create("DressupViewEyeWhitePart.png");
    eyeWhiteSprite->setPosition(faceCentre);
    eyeWhiteSprite->setScale(mean);
    faceSprite->addChild(eyeWhiteSprite, -1);
    // Counting from 1 keeps the index equal to the number in the picture's name;
    // faceMakeupSprites[0] stays null.
    for (int k = 1; k <= 6; ++k) {
        Sprite* makeup = Sprite::create(decoration::pictureName("DVMakeupItem_%d_%d.png", k, 0));
        makeup->setPosition(faceCentre);
        makeup->setScale(mean);
        faceSprite->addChild(makeup);
        faceMakeupSprites[k] = makeup;
    }
    // The first make-up picture lies under the face, with the eye whites.
    faceMakeupSprites[1]->setLocalZOrder(-1);

    // Category layers start with their picture 0. With equal z orders the order of adding decides
    // what covers what, so the loop has to follow the table.
    for (const LayerPlace& place : kLayers) {
        Sprite* layer =
            place.category == 0
                ? Sprite::create("DressupCharcterHand.png")
                : Sprite::create(decoration::pictureName("DressupMainItem_%d_%d.png", place.category, 0));
        layer->setPosition(place.position);
        layer->setScale(mean);
        content->addChild(layer);
        // The hand takes its place in the drawing order but stays out of the frame's category
        // layers, so no item can replace its picture.
        if (place.category == 0)
            handSprite = layer;
        else
            frame.setCategoryLayer(place.category, layer);
    }
    // The first picture of category 3 stays over the whole doll, whatever
    // category 3 shows below it.
    topCategory3Sprite = Sprite::create(treatment::numbered("DressupMainItem_3_%d.png", 0));
    // The same point as the category 3 entry in kLayers; change both together or the two pictures
    // no longer line up.
    topCategory3Sprite->setPosition(83, 436);
    topCategory3Sprite->setScale(mean);
    content->addChild(topCategory3Sprite);

    thumbPanel = Sprite::create("DressupMainThumPenal.png");
    thumbPanel->setPosition(GameLayerPositionX + kColumnOffX, kColumnY);
    thumbPanel->setScale(mean);
    content->addChild(thumbPanel);

    itemPanel = Sprite::create("NailVIewSideSpenal.png");
    itemPanel->setPosition(GameLayerPositionX + kPanelOffX, kPanelY);
    itemPanel->setScale(mean);
    content->addChild(itemPanel);

    frame.buildThumbColumn(thumbPanel, "DressupMainThumb_%d.png", 60, 660, 5, 0);
    frame.buildItemLists(itemPanel, "DressupSubThumb_%d_%d.png", listLayout());
    frame.setRevealMoves({{itemPanel, true, false, {GameLayerPositionX + kPanelShownX, 0}},
                          {thumbPanel, true, false, {GameLayerPositionX + kColumnShownX, 0}}});

    background->runAction(
        Sequence::create(DelayTime::create(0.5), CallFunc::create([this] { startIntro(); })));

    frame.placeParticles(kParticles, categoryParticles, extraParticles);
    frame.buildStarParticle();

    frame.setDoneNode(bodySprite);
    frame.bindOperations(this);
    frame.bindTouchHandlers(this);
    return true;
}

void DressupView::startIntro() {
    thumbPanel->runAction(
        EaseElasticIn::create(MoveTo::create(0.5, {GameLayerPositionX + kColumnInX, kColumnY}), 0.3));
    // Thumbs start 0.2 s apart: thumb 1 at 0.7 s, after the column's slide of 0.5 s, and thumb 7
    // at 1.9 s, reaching full size at 2.1 s.
    for (int k = 1; k <= kCategories; ++k)
        frame.thumb(k)->runAction(
            Sequence::create(DelayTime::create(0.5 + 0.2 * k), ScaleTo::create(0.2, 1.0f)));
}

bool DressupView::onTouchBegan(Touch* touch, Event*) {
    if (frame.inputLocked()) return true;
    // pickAt() gets a point in the column's own space, so the hit test holds wherever the column
    // stands, at 575 or at 445.
    frame.trackBegan(touch);
    // Picked at the touch's begin; where two thumbs overlap both are picked
    // in turn and the lower one stays.
    frame.pickAt(thumbPanel->convertToNodeSpace(DecorationFrame::glPoint(touch)));
    return true;
}

void DressupView::onTouchMoved(Touch* touch, Event*) {
    frame.trackMoved(touch);
}

void DressupView::onTouchEnded(Touch* touch, Event*) {
    // If a pick at the touch's begin has locked the input, the release of that same touch stops
    // here and cannot also tap an item.
    if (frame.inputLocked()) return;
    frame.trackEnded(touch);
    frame.tapItemAt(DecorationFrame::glPoint(touch));
}

void DressupView::ThumbEnteryEffect() {
    frame.revealCurrentList();
}

void DressupView::ItemComplateChack() {
    frame.checkComplete();
}

// A category without a layer is left alone: no picture, particles or sound.
void DressupView::applyItem(int category, int item) {
    Sprite* layer = frame.categoryLayer(category);
    if (!layer) return;
    const float mean = frame.scaleFactor();
    layer->setTexture(decoration::pictureName("DressupMainItem_%d_%d.png", category, item));
    decoration::burst(categoryParticle(category));
    // The steps last 0.6 s in all, less than the item lock of 0.7 s. The stretched values 1.0 and
    // 1.1 are absolute, not multiples of the frame's scale, so the last step must bring the layer
    // back to it.
    decoration::squash(layer, {{0.3, mean, mean}, {0.1, 1.0f, 1.1f}, {0.1, 1.1f, 1.0f}, {0.1, mean, mean}});
    // For categories other than 4 and 7 this passes null, so burst() has to accept it.
    decoration::burst(extraParticle(category));
    treatment::playSound("sound_6.mp3");
}
