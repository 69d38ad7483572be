/*
 * Decorates a hand in eight categories: the nail shape, four nail families put on nail by nail,
 * and three accessories. The decoration frame tracks the touches, and a finished choice comes back
 * through onTouchEnded to afterChoice, which changes the shape mask, arms the five nails for
 * tapping or swaps an accessory's picture. Taps on armed nails are handled in onTouchBegan. The
 * done tag has two meanings: on the layer of nails 1 to 5 it says that the nail may be tapped, on
 * a category's marker that the category is complete. Every step that tags a marker calls
 * ItemComplateChack afterwards, so that the frame can end the level.
 */
#include "makeover/NailVIew.h"

#include "decoration/Effects.h"
#include "engine/action/Actions.h"
#include "engine/clipping/ClippingNode.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "shell/SceneFactory.h"
#include "treatment/Names.h"
#include "treatment/Sounds.h"

using namespace eng;
using decoration::kDoneTag;

namespace {

// Indexed by the item number of the colour category: item 5 paints {0, 36, 247}. Entry 0 is the
// white of a nail not yet painted and is not offered as an item, so a new colour goes at the end,
// or the items after it change their colour.
constexpr Color3B kPalette[] = {
    {255, 255, 255}, {252, 0, 20},    {252, 10, 125},  {227, 32, 249},  {131, 34, 248},  {0, 36, 247},
    {16, 178, 251},  {32, 254, 199},  {34, 253, 86},   {155, 253, 54},  {255, 235, 53},  {253, 125, 33},
    {255, 60, 0},    {127, 0, 0},     {140, 0, 76},    {119, 0, 130},   {87, 10, 146},   {3, 1, 128},
    {0, 76, 104},    {24, 121, 102},  {0, 149, 46},    {88, 138, 0},    {156, 147, 0},   {122, 66, 0},
    {114, 27, 0},    {255, 157, 157}, {220, 158, 255}, {145, 173, 255}, {246, 255, 188}, {255, 221, 188},
    {0, 0, 0},       {79, 79, 79},    {129, 149, 79},
};
constexpr int kPaletteEntries = sizeof kPalette / sizeof kPalette[0];

// The four nail families, by category 2..5.
enum Family { kColourFamily, kGlitterFamily, kPatternFamily, kStoneFamily };
// Turns a category into the first index of nailLayers and the index of kFamilyPictures: category 2
// gives 0, category 5 gives 3. Valid only where armsNails() holds; anything else falls outside
// both arrays.
constexpr int familyOf(int category) {
    return category - NailVIew::kColour;
}
constexpr bool armsNails(int category) {
    return category >= NailVIew::kColour && category <= NailVIew::kStones;
}

// Where nail k's layers stand on the hand (index 0: the family's marker, far
// off screen).
constexpr Vec2 kOff{100000, 100000};
constexpr Vec2 kColourPoints[] = {kOff, {60, 982}, {195, 1087}, {308, 1102}, {409, 1040}, {492, 814}};
constexpr Vec2 kGlitterPoints[] = {kOff, {53, 996}, {202, 1096}, {306, 1110}, {412, 1047}, {496, 815}};
constexpr Vec2 kStonePoints[] = {kOff, {53, 973}, {196, 1063}, {297, 1080}, {403, 1017}, {476, 786}};
constexpr float kNail5Turn = 30;
constexpr Vec2 kNailParticlePoints[] = {{}, {45, 815}, {191, 909}, {295, 929}, {402, 860}, {478, 634}};
// In panelLayer's space, unlike the colour, glitter and stone points, which are in the hand
// picture's space. Index 0 is padding, so that nails count from 1.
constexpr Vec2 kHintPoints[] = {{}, {63, 809}, {205, 898}, {307, 922}, {414, 850}, {488, 622}};

constexpr Vec2 kHandPoint{255, 415};
constexpr Vec2 kBackgroundPoint{320, 568};
// The item panel waits 800 units to the right of its open place (1368 - 568) until the reveal move
// brings it in.
constexpr float kItemPanelY = 607, kPanelIn = 568, kPanelOut = 1368;
constexpr float kButtonY = 185, kThumbPanelY = 80, kThumbPanelOffY = -580;
constexpr float kButtonScale = 0.7f;

// Indexed by Family. The colour family has one picture and no number in its name, because its
// items differ by tint alone.
const char* const kFamilyPictures[] = {"WhiteNail_0.png", "NailViewGillter_%d.png", "NailViewPattern_%d.png",
                                       "NaliViewStone_%d.png"};

} // namespace

NailVIew::NailVIew() : frame(frameParams()) {}

decoration::DecorationParams NailVIew::frameParams() {
    // The rest (start lock 1.2 s, the pick's sound and lock, the reveal) as
    // the frame's defaults. The scene goes on after a choice itself and sets
    // its markers as each category is applied.
    std::vector<int> counts = decoration::sameItemCounts(kCategories, 10);
    // Entry 0 is left out: 33 palette entries give items 1 to 32.
    counts[kColour] = kPaletteEntries - 1;
    // A choice in the colour, glitter or pattern category only arms the nails, so 0.3 s is enough
    // there. The 0.8 s of the rest outlasts an accessory's pop, which takes 0.3 + 0.1 + 0.1 + 0.1
    // = 0.6 s.
    return {.categories = kCategories,
            .itemCounts = counts,
            .backgroundPicture = "NailViewBG.png",
            .itemScan = decoration::ItemScan::FirstHit,
            .itemLock = 0.8,
            .itemLockByCategory = {{kColour, 0.3}, {kGlitter, 0.3}, {kPattern, 0.3}},
            .itemSound = "tap_alpha.mp3",
            .selectionScaleTime = 0.1,
            .selectionApplies = false,
            .markOnChoice = false,
            .doneTest = decoration::DoneTest::TagNotDone};
}

decoration::RowLayout NailVIew::stripLayout() {
    return decoration::bottomPanelStrip();
}

decoration::RowLayout NailVIew::listLayout() {
    return {.horizontal = false, .first = 70, .gap = 20};
}

Color3B NailVIew::paletteColour(int entry) {
    return entry >= 0 && entry < kPaletteEntries ? kPalette[entry] : Color3B{255, 255, 255};
}

// Nail 0 is a valid argument and gives the family's marker; nails 1 to 5 are the visible ones. Any
// other nail, or a category outside the four families, gives null.
Sprite* NailVIew::nailLayer(int category, int nail) const {
    if (!armsNails(category) || nail < 0 || nail > kNails) return nullptr;
    return nailLayers[static_cast<size_t>(familyOf(category))][static_cast<size_t>(nail)];
}

Sprite* NailVIew::accessory(int category) const {
    switch (category) {
    case kMehndi:
        return mehndiSprite;
    case kRing:
        return ringSprite;
    case kBracelet:
        return braceletSprite;
    default:
        return nullptr;
    }
}

// The node whose done tag says that the category is complete. The shape uses the overlay, a nail
// family its layer 0 and an accessory its own sprite; an unknown category gives null.
Sprite* NailVIew::marker(int category) const {
    if (category == kShape) return nailOverlay;
    if (armsNails(category)) return nailLayer(category, 0);
    return accessory(category);
}

Scene* NailVIew::createScene() {
    return createActivityScene<NailVIew>();
}

bool NailVIew::init() {
    if (!Layer::init()) return false;
    // Has to come first: the scale, the content layer and the fit used below are all taken from
    // the frame.
    frame.setUp(this, currentScreenFit());
    const float mean = frame.scaleFactor();
    Layer* content = frame.content();

    handSprite = Sprite::create("NailViewHand.png");
    handSprite->setPosition(kHandPoint);
    handSprite->setScale(mean);
    // The level's done node: it keeps the default tag until the level ends.
    content->addChild(handSprite);

    // Each round makes one layer per family, round 0 making the four off-screen markers. The
    // layers are children of the hand, so they take its scale and their points stay in the hand
    // picture's space. Stones get order 3 to lie above the nail overlay at order 2, while the
    // other families stay below it.
    for (int k = 0; k <= kNails; ++k) {
        for (int f = kColourFamily; f <= kStoneFamily; ++f) {
            Sprite* layer = Sprite::create(treatment::numbered(kFamilyPictures[f], 0));
            handSprite->addChild(layer, f == kStoneFamily ? 3 : 0);
            nailLayers[static_cast<size_t>(f)][static_cast<size_t>(k)] = layer;
        }
        nailLayers[kColourFamily][static_cast<size_t>(k)]->setPosition(kColourPoints[k]);
        nailLayers[kGlitterFamily][static_cast<size_t>(k)]->setPosition(kGlitterPoints[k]);
        // Patterns share the glitter points, so moving one of these points shifts both families.
        nailLayers[kPatternFamily][static_cast<size_t>(k)]->setPosition(kGlitterPoints[k]);
        nailLayers[kStoneFamily][static_cast<size_t>(k)]->setPosition(kStonePoints[k]);
    }
    nailLayers[kGlitterFamily][kNails]->setRotation(kNail5Turn);
    nailLayers[kPatternFamily][kNails]->setRotation(kNail5Turn);

    nailOverlay = Sprite::create("NailViewWhiteNail_00.png");
    const Size handSize = handSprite->getContentSize();
    nailOverlay->setPosition(handSize.width / 2, handSize.height / 2);
    handSprite->addChild(nailOverlay, 2);

    MaskSprite("NailViewWhiteNail_0.png", kHandPoint, "NailViewBG.png", kBackgroundPoint);

    // Order 5 puts these sprites above the shape mask, which sits at order 2 in the same layer and
    // would otherwise cover them with its copy of the hand.
    auto addOver = [&](const char* picture, Vec2 position) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        sprite->setScale(mean);
        content->addChild(sprite, 5);
        return sprite;
    };
    nailFrontOverlay = addOver("NailViewWhiteNailfrent.png", kHandPoint);
    mehndiSprite = addOver("NaliViewMahndi_0.png", {206, 495});
    ringSprite = addOver("NaliViewRing_0.png", {246, 673});
    braceletSprite = addOver("NaliViewBraslate_0.png", {191, 280});

    panelLayer = addContentLayer(this, frame.fit());

    auto addButton = [&](const char* picture, float x, int opacity) {
        Sprite* button = Sprite::create(picture);
        button->setPosition(x, kButtonY - GameLayerPositionY);
        button->setScale(kButtonScale * mean);
        button->setOpacity(static_cast<uint8_t>(opacity));
        panelLayer->addChild(button);
        return button;
    };
    // A strip button's opacity is also its state: onTouchBegan accepts a press only at kActive.
    // The strip comes to rest at its first thumbs, so the button leading back starts inactive.
    // Both wait off screen until the intro slides them in.
    stripPrevButton = addButton("SettingPPrvBtn.png", -445, kInactive);
    stripNextButton = addButton("SettingPNextBtn.png", 1080, kActive);

    thumbPanel = Sprite::create("NailVIewDownSpenal.png");
    thumbPanel->setPosition(320, kThumbPanelOffY);
    thumbPanel->setScale(mean);
    panelLayer->addChild(thumbPanel);
    thumbStrip = frame.buildThumbStrip(thumbPanel, "NailViewMainThumb_%d.png", stripLayout());

    itemPanel = Sprite::create("NailVIewSideSpenal.png");
    itemPanel->setPosition(GameLayerPositionX + kPanelOut, kItemPanelY);
    itemPanel->setScale(mean);
    panelLayer->addChild(itemPanel);
    frame.buildItemLists(itemPanel, "NailViewSubThumb_%d_%d.png", listLayout());
    frame.setRevealMoves({{itemPanel, true, false, {GameLayerPositionX + kPanelIn, 0}}});

    for (int k = 1; k <= kNails; ++k) {
        Sprite* hint = Sprite::create("head_click2.png");
        hint->setScale(0.6f * mean);
        hint->setVisible(false);
        panelLayer->addChild(hint);
        tapHints[k] = hint;
        nailParticles[k] = frame.addParticle("nailpartical.plist", kNailParticlePoints[k]);
    }
    for (int k = 1; k <= kNails; ++k)
        tapHints[k]->setPosition(kHintPoints[k]);

    // The intro: the thumb panel rises while the strip runs from its last
    // thumbs to its first; the strip buttons slide in as input opens.
    frame.background()->runAction(Sequence::create(
        CallFunc::create([] { treatment::playSound("Tool Entry & Exit 1.mp3"); }),
        CallFunc::create([this, mean] {
            thumbPanel->runAction(
                MoveTo::create(0.4, {thumbPanel->getPositionX(), kThumbPanelY - GameLayerPositionY}));
            thumbStrip->runAction(Sequence::create(DelayTime::create(0.5), ScaleTo::create(0.1, mean)));
            // The jump to the far end must precede the timed scroll, which starts from wherever
            // the strip stands. The scroll takes 1.0 s and so ends before the buttons arrive at
            // 1.2 s.
            thumbStrip->setContentOffset(decoration::DecorationFrame::farEndOffset(thumbStrip));
            thumbStrip->setContentOffsetInDuration({0, 0}, 1.0);
        }),
        DelayTime::create(1.2), CallFunc::create([this] {
            stripPrevButton->runAction(MoveTo::create(0.5, {55, kButtonY - GameLayerPositionY}));
            stripNextButton->runAction(MoveTo::create(0.5, {580, kButtonY - GameLayerPositionY}));
            // From here the strip view takes no touches of its own; the two buttons move it
            // through scrollStripTo.
            thumbStrip->setTouchEnabled(false);
        })));

    ringParticle = frame.addParticle("RingPartical.plist", ringSprite->getPosition());
    braceletParticle = frame.addParticle("BarstaltePartical.plist", braceletSprite->getPosition());
    mehndiParticle = frame.addParticle("BarstaltePartical.plist", mehndiSprite->getPosition());

    // One marker per category, the same nodes that marker() returns. For the nail families it is
    // layer 0, so the tags that arm and disarm nails 1 to 5 never touch the record of what is
    // done.
    frame.setMarkers({nailOverlay, nailLayer(kColour, 0), nailLayer(kGlitter, 0), nailLayer(kPattern, 0),
                      nailLayer(kStones, 0), mehndiSprite, ringSprite, braceletSprite});
    frame.setDoneNode(handSprite);
    // The hand carries the 3 s to the stars' stop.
    frame.setDelayNode(handSprite);
    frame.onThumbEntry = [this] { ThumbEnteryEffect(); };
    frame.onCheck = [this] { ItemComplateChack(); };
    frame.bindTouchHandlers(this);
    return true;
}

// Builds a second background and hand that lie over the real hand, with holes where the stencil
// picture has any opacity. Paint, glitter, patterns and stones therefore show only through the
// nail shape, and whatever spills past its edge is covered. Choosing another shape replaces just
// this cover; the nail layers beneath keep what was put on them.
void NailVIew::MaskSprite(const std::string& maskPicture, Vec2 maskPosition,
                          const std::string& backgroundPicture, Vec2 backgroundPosition) {
    Sprite* stencil = Sprite::create(maskPicture);
    stencil->setPosition(maskPosition);
    Sprite* background = Sprite::create(backgroundPicture);
    background->setPosition(backgroundPosition);
    Sprite* hand = Sprite::create("NailViewHand.png");
    hand->setPosition(kHandPoint);
    // The old cover has to go, since its hand would fill the places where the new shape has its
    // holes.
    if (shapeMask) {
        shapeMask->removeFromParentAndCleanup(true);
        shapeMask = nullptr;
    }
    shapeMask = ClippingNode::create();
    // Inverted, the node draws its children outside the stencil instead of inside it; without this
    // the cover would hide the nails and leave the rest open.
    shapeMask->setInverted(true);
    shapeMask->setAlphaThreshold(0);
    shapeMask->addChild(background);
    shapeMask->addChild(hand);
    shapeMask->setStencil(stencil);
    frame.content()->addChild(shapeMask, 2);
}

bool NailVIew::onTouchBegan(Touch* touch, Event*) {
    if (frame.inputLocked()) return true;
    frame.trackBegan(touch);
    const Vec2 gl = decoration::DecorationFrame::glPoint(touch);

    // The buttons live in panelLayer and the nails in the hand, so the same touch is converted
    // separately for each of the two tests.
    const Vec2 inPanel = panelLayer->convertToNodeSpace(gl);
    if (stripPrevButton->getOpacity() == kActive && stripPrevButton->getBoundingBox().containsPoint(inPanel))
        return pressStripButton(stripPrevButton, stripNextButton, false);
    if (stripNextButton->getOpacity() == kActive && stripNextButton->getBoundingBox().containsPoint(inPanel))
        return pressStripButton(stripNextButton, stripPrevButton, true);

    // Nails react only in a nail family and after some item was chosen; item 0 stands for no
    // choice.
    const int c = frame.currentCategory;
    if (!armsNails(c) || frame.currentItem == 0) return true;
    const Vec2 onHand = handSprite->convertToNodeSpace(gl);
    for (int k = 1; k <= kNails; ++k) {
        // Stones are tested on the nail itself, not on the stone picture.
        Sprite* hit = c == kStones ? nailLayer(kColour, k) : nailLayer(c, k);
        // The second test keeps a nail from reacting between the pick of a category and the choice
        // of an item: ThumbEnteryEffect clears these tags and HandAnimation sets them again. The
        // tag stays after a tap, so a nail can be done again with another item.
        if (!hit->getBoundingBox().containsPoint(onHand) || nailLayer(c, k)->getTag() != kDoneTag) continue;
        if (c == kStones)
            squashStone(k);
        else
            revealNail(k);
        // One touch changes one nail, even where the boxes of two neighbours overlap.
        break;
    }
    return true;
}

// Makes the opposite button active at once and the pressed one inactive after its bounce. The
// bounce (0.1 + 0.1 s) and the scroll (0.7 s) take 0.9 s, which fits in the 1.0 s input lock;
// lengthen the lock along with either.
bool NailVIew::pressStripButton(Sprite* pressed, Sprite* other, bool toEnd) {
    frame.lockInput(1.0);
    other->setOpacity(kActive);
    treatment::playSound("particle 1.mp3");
    const float mean = frame.scaleFactor();
    pressed->runAction(Sequence::create(ScaleTo::create(0.1, 0.6f * mean),
                                        ScaleTo::create(0.1, kButtonScale * mean),
                                        CallFunc::create([this, pressed, toEnd] {
                                            pressed->setOpacity(kInactive);
                                            frame.scrollStripTo(toEnd, 0.7);
                                        })));
    return true;
}

void NailVIew::hideHint(int nail) {
    tapHints[nail]->stopAllActions();
    tapHints[nail]->setVisible(false);
}

// Wipes the chosen picture over the nail and gives it to the nail's own layer when the wipe ends.
// Category and item are read once at the tap and captured, so the end of the wipe uses the same
// pair as its start. The 1.3 s lock outlasts the 1.0 s wipe.
void NailVIew::revealNail(int nail) {
    const int c = frame.currentCategory, i = frame.currentItem;
    hideHint(nail);
    frame.lockInput(1.3);
    Sprite* layer = nailLayer(c, nail);
    decoration::WipeParams wipe;
    wipe.picture =
        c == kColour ? std::string("WhiteNail_0.png") : treatment::numbered(kFamilyPictures[familyOf(c)], i);
    wipe.position = layer->getPosition();
    wipe.rate = {0, 1};
    // A colour grows from the nail's root up, glitter and patterns from its tip down.
    wipe.midpoint = c == kColour ? Vec2{0, 0} : Vec2{0, 1};
    if (c == kColour) wipe.color = paletteColour(i);
    wipe.time = 1.0;
    wipe.atStart = [] { treatment::playSound("cream.mp3", true); };
    decoration::barWipe(handSprite, wipe, [this, c, i, nail, layer] {
        // Must precede the put sound below, which it would otherwise cut off as well.
        treatment::stopAllSounds();
        if (c == kColour) {
            layer->setColor(paletteColour(i));
            // Painting a nail removes its glitter.
            nailLayer(kGlitter, nail)->setTexture(treatment::numbered(kFamilyPictures[kGlitterFamily], 0));
        } else {
            layer->setTexture(treatment::numbered(kFamilyPictures[familyOf(c)], i));
        }
        treatment::playSound("NailPutSound.mp3");
        decoration::burst(nailParticles[nail]);
        // One finished nail is enough to complete the category; the other four may stay bare.
        // Removing the glitter above leaves the glitter marker tagged, so that category still
        // counts as done.
        nailLayer(c, 0)->setTag(kDoneTag);
        ItemComplateChack();
    });
}

// The stone counterpart of revealNail: no wipe, but a 0.3 s squash, after which the new picture,
// the burst and the marker's tag come together.
void NailVIew::squashStone(int nail) {
    const int i = frame.currentItem;
    hideHint(nail);
    frame.lockInput(1.3);
    Sprite* stone = nailLayer(kStones, nail);
    decoration::squash(stone, {{0.1, 1.0f, 0.9f}, {0.1, 0.9f, 1.0f}, {0.1, 1.0f, 1.0f}},
                       [this, stone, nail, i] {
                           decoration::burst(nailParticles[nail]);
                           treatment::playSound("RingSound.mp3");
                           stone->setTexture(treatment::numbered(kFamilyPictures[kStoneFamily], i));
                           nailLayer(kStones, 0)->setTag(kDoneTag);
                           ItemComplateChack();
                       });
}

void NailVIew::onTouchMoved(Touch* touch, Event*) {
    frame.trackMoved(touch);
}

void NailVIew::onTouchEnded(Touch* touch, Event*) {
    // The frame reports true when the touch ended in an item choice, with the current category and
    // item already set.
    if (frame.endTouchOnStrip(touch)) afterChoice(frame.currentCategory, frame.currentItem);
}

void NailVIew::afterChoice(int category, int item) {
    if (category == kShape) {
        nailOverlay->setTag(kDoneTag);
        // The category counts as done at the choice itself, before the new mask is in place.
        ItemComplateChack();
        // The new mask comes a frame later.
        nailOverlay->runAction(Sequence::create(CallFunc::create([this, item] {
            MaskSprite(treatment::numbered("NailViewWhiteNail_%d.png", item), kHandPoint, "NailViewBG.png",
                       kBackgroundPoint);
            for (int k = 1; k <= kNails; ++k)
                decoration::burst(nailParticles[k]);
            treatment::playSound("NailPutSound.mp3");
        })));
        return;
    }
    if (armsNails(category)) {
        // Runs before the flag is set, because HandAnimation shows the hints only while the flag
        // is 0. Each family thus shows them at its first choice and not again.
        HandAnimation();
        tapHintShown[category] = 1;
        return;
    }
    chooseAccessory(category, item);
}

// Takes the mehndi, ring or bracelet category only: any other would be treated as a bracelet here,
// while accessory() would return null for it.
void NailVIew::chooseAccessory(int category, int item) {
    struct Accessory {
        const char* pictures;
        ParticleSystem* particle;
        const char* sound;
    };
    const Accessory a =
        category == kMehndi ? Accessory{"NaliViewMahndi_%d.png", mehndiParticle, "Sparkle_4.mp3"}
        : category == kRing ? Accessory{"NaliViewRing_%d.png", ringParticle, "RingSound.mp3"}
                            : Accessory{"NaliViewBraslate_%d.png", braceletParticle, "BraslateSound.mp3"};
    Sprite* sprite = accessory(category);
    sprite->setTag(kDoneTag);
    ItemComplateChack();
    sprite->setTexture(treatment::numbered(a.pictures, item));
    const float mean = frame.scaleFactor();
    // The lambda copies the struct, since the pop ends long after this function has returned.
    decoration::pop(
        sprite, 2.0f * mean,
        {{0.3, mean, mean}, {0.1, mean, 0.9f * mean}, {0.1, 0.9f * mean, mean}, {0.1, mean, mean}}, [a] {
            decoration::burst(a.particle);
            treatment::playSound(a.sound);
        });
}

// Arms the five nails for tapping at every choice, and at a family's first choice also blinks the
// hints. A hint blinks until hideHint stops it, either by a tap on its nail or by the pick of
// another thumb.
void NailVIew::HandAnimation() {
    const int c = frame.currentCategory;
    if (!armsNails(c)) return;
    if (tapHintShown[c] == 0) {
        for (int k = 1; k <= kNails; ++k) {
            tapHints[k]->setVisible(true);
            tapHints[k]->runAction(Repeat::create(
                Animate::create({"head_click2.png", "head_click1.png"}, 0.3), decoration::kEndlessRounds));
        }
    }
    for (int k = 1; k <= kNails; ++k)
        nailLayer(c, k)->setTag(kDoneTag);
}

// Runs when a category thumb is picked: hides leftover hints and disarms the nails of all four
// families, so that a tap does nothing until an item of the new list is chosen. The loop starts at
// 1 on purpose; clearing layer 0 would undo completed categories.
void NailVIew::ThumbEnteryEffect() {
    for (int k = 1; k <= kNails; ++k) {
        hideHint(k);
        for (int f = kColour; f <= kStones; ++f)
            nailLayer(f, k)->setTag(0);
    }
    frame.revealCurrentList();
}

void NailVIew::ItemComplateChack() {
    frame.checkComplete();
}
