/*
 * Shows a portrait whose category layers change with the chosen items, and runs a paged thumb bar
 * by hand on top of the decoration frame. A touch that begins on the bar's area becomes a drag;
 * its release in releaseBar() either turns a page, picks a thumb or closes the category. Other
 * releases go to the frame as item taps, and applyItem() changes the layer and moves shared
 * particle systems to the right spot. The bar lies on the view itself while the panels lie on the
 * content layer, so the handlers work with points in different spaces.
 */
#include "makeover/MakeupView.h"

#include <cmath>

#include "decoration/Effects.h"
#include "engine/action/Actions.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "navigation/ActivityScene.h"
#include "shell/Globals.h"
#include "treatment/Names.h"
#include "treatment/Sounds.h"

using namespace eng;

namespace {

// Positive categories are registered with the frame as layers that items can change. The entry
// with -1 is the portrait itself, which init() keeps as characterSprite and uses as the done node.
struct PortraitPart {
    const char* picture;
    Vec2 position;
    int category; // 0: not a category layer
};
// In drawing order, after the background; category layer 1 lies between
// the eye part and the portrait itself.
constexpr PortraitPart kPortrait[] = {
    {"MakeupViewChacracter_EyewhitPart.png", {285, 658}, 0},
    {"MakeupViewMainItem_1_0.png", {284, 658}, 1},
    {"MakeupViewChacracter.png", {285, 360}, -1},
    {"MakeupViewMainItem_3_1.png", {284, 673}, 3},
    {"MakeupViewMainItem_4_0.png", {284, 666}, 4},
    {"MakeupViewMainItem_5_0.png", {284, 708}, 5},
    {"MakeupViewMainItem_2_1.png", {281, 574}, 2},
    {"MakeupViewMainItem_6_0.png", {282, 526}, 6},
    {"MakeupViewMainItem_7_1.png", {285, 320}, 7},
    {"MakeupViewMainItem_9_0.png", {272, 544}, 9},
    {"MakeupViewMainItem_8_1.png", {288, 586}, 8},
};

// Thumb k: its page and its point on that page (index 1..9).
struct ThumbPlace {
    int page;
    Vec2 point;
};
// The empty entry 0 lets a category number serve directly as the index.
constexpr ThumbPlace kThumbs[] = {
    {},
    {0, {170, 105}},
    {0, {440, 145}},
    {1, {102, 140}},
    {1, {317, 175}},
    {1, {532, 93}},
    {2, {80, 140}},
    {2, {317, 148}},
    {2, {530, 150}},
    {3, {300, 145}},
};

constexpr Vec2 kBarPanelPoint{320, 0};
constexpr float kItemPanelY = 607;
constexpr float kPanelIn = 568, kPanelOut = 1368;
// The release lock lasts as long as the bar's move, so a new drag cannot begin while the bar is
// still gliding to its page.
constexpr double kBarReleaseLock = 1.0, kBarMoveTime = 1.0, kPanelMoveTime = 0.4;
constexpr double kPathLeg = 0.2;

// The two categories whose sparkle runs a path from its start.
constexpr Vec2 kLashPath[] = {{193, 412}, {211, 283}, {352, 287}, {375, 403}};
// The sparkle bursts at the first point and then runs three legs of 0.2 s, 0.6 s in all.
constexpr Vec2 kCheekPath[] = {{116, 703}, {148, 931}, {406, 940}, {450, 687}};

} // namespace

MakeupView::MakeupView() : frame(frameParams()) {}

decoration::DecorationParams MakeupView::frameParams() {
    // The rest (the pick's sound and 1.3 s lock, the reveal's timing) as the
    // frame's defaults.
    return {.categories = kCategories,
            .itemCounts = decoration::sameItemCounts(kCategories, kItems),
            .backgroundPicture = "MakeupViewBG.png",
            .startLock = 3.2,
            .itemScan = decoration::ItemScan::FirstHit,
            .itemLock = 0.5,
            .itemSound = "sound_30.mp3",
            .selectionScaleTime = 0.1,
            .checkDelay = 0.5,
            .doneTest = decoration::DoneTest::TagNotDone,
            .ownCheer = true};
}

decoration::RowLayout MakeupView::listLayout() {
    // Items stand under each other by their height and 5 between.
    return {.horizontal = false, .first = 70, .gap = 5};
}

// Pages lie side by side on the bar. With a page width of 640, thumb 4 on page 1 stands at x = 640
// + 317 = 957. A category outside 1..9 gives the zero point.
Vec2 MakeupView::thumbPoint(int category, float pageWidth) {
    if (category < 1 || category > kCategories) return {};
    const ThumbPlace& place = kThumbs[category];
    return {static_cast<float>(place.page) * pageWidth + place.point.x, place.point.y};
}

int MakeupView::thumbPage(int category) {
    return category >= 1 && category <= kCategories ? kThumbs[category].page : 0;
}

float MakeupView::panelInX() {
    return GameLayerPositionX + kPanelIn;
}

float MakeupView::panelOutX() {
    return GameLayerPositionX + kPanelOut;
}

// Gives 0 until init() has created the bar, which would put all pages at the same x.
float MakeupView::pageWidth() const {
    return thumbBar ? thumbBar->getContentSize().width : 0;
}

// Higher pages put the bar further left: with a page width of 640, page 2 rests 1280 left of
// GameLayerPositionX.
float MakeupView::pageX(int page) const {
    // Pages are counted from the bar's rest at the content layer's x, so
    // that on a frame wider than the design the thumbs stay over the bar.
    return GameLayerPositionX - static_cast<float>(page) * pageWidth();
}

Scene* MakeupView::createScene() {
    return createActivityScene<MakeupView>();
}

bool MakeupView::init() {
    if (!Layer::init()) return false;
    frame.setUp(this, currentScreenFit());
    const float mean = frame.scaleFactor();
    Layer* content = frame.content();

    auto addSprite = [&](const char* picture, Vec2 position) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(position);
        sprite->setScale(mean);
        content->addChild(sprite, 0);
        return sprite;
    };
    for (const PortraitPart& part : kPortrait) {
        Sprite* sprite = addSprite(part.picture, part.position);
        if (part.category > 0) frame.setCategoryLayer(part.category, sprite);
        // The done node's tag is set through this pointer right after the loop, so the table must
        // keep its entry with a negative category.
        if (part.category < 0) characterSprite = sprite;
    }
    // The level's done node: its tag says whether the level has ended.
    characterSprite->setTag(0);
    addSprite("ManicureToolPenal.png", kBarPanelPoint);
    // The sprite kept here serves as the touch area for drags. It stays in place while the thumbs
    // move, so a drag can begin anywhere on the panel, whatever page is shown.
    barHitArea = addSprite("ManicureToolPenal.png", kBarPanelPoint);

    // The bar slides in from the left across pages 3, 2 and 1 to page 0,
    // before the start lock ends.
    thumbBar = Layer::create();
    // Being a child of the view and not of the content layer, the bar needs the game layer's
    // offset in its own position. It must exist before pageX() and thumbPoint() are used below, as
    // both depend on its width.
    addChild(thumbBar, 10);
    thumbBar->setScale(mean);
    thumbBar->setPosition(pageX(kLastPage), GameLayerPositionY);
    for (int k = 1; k <= kCategories; ++k) {
        Sprite* thumb = Sprite::create(treatment::numbered("MakeupViewMainThum_%d.png", k));
        thumb->setPosition(thumbPoint(k, pageWidth()));
        thumbBar->addChild(thumb);
        frame.setThumb(k, thumb);
    }
    // The slide ends after 1.0 + 2.0 = 3.0 s, just inside the start lock of 3.2 s. Lengthen the
    // lock too if this gets longer, or a drag could compete with the slide.
    thumbBar->runAction(
        Sequence::create(DelayTime::create(1.0), MoveTo::create(2.0, {pageX(0), thumbBar->getPositionY()})));

    itemPanel = Sprite::create("MakeupSideSpenal.png");
    itemPanel->setPosition(panelOutX(), kItemPanelY);
    itemPanel->setScale(mean);
    content->addChild(itemPanel);
    frame.buildItemLists(itemPanel, "MakeupViewSubItem_%d_%d.png", listLayout());
    frame.setRevealMoves({{itemPanel, true, false, {panelInX(), 0}}});

    // The systems need no position yet, because spark() sets one before each burst.
    particleOne = frame.addParticle("Makeup_Paritcal_1.plist", {});
    particleTwo = frame.addParticle("Makeup_Paritcal_2.plist", {});
    particleSixRight = frame.addParticle("Makeup_Paritcal_6.plist", {});
    particleEightLeft = frame.addParticle("Makeup_Paritcal_8.plist", {});
    particleSixLeft = frame.addParticle("Makeup_Paritcal_6.plist", {});
    particleEightRight = frame.addParticle("Makeup_Paritcal_8.plist", {});
    frame.buildStarParticle();

    frame.setDoneNode(characterSprite);
    frame.bindOperations(this);
    // Every choice is recorded by its category, also after the level end.
    frame.onChoose = [](int category, int item) { MakeupSelectedItem[category] = item; };
    frame.bindTouches(decoration::AllAtOnceHandlers{
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); },
        [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); },
    });
    return true;
}

void MakeupView::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    const Touch* touch = touches.back();
    const Vec2 p = frame.contentPoint(touch);
    frame.touchStartPoint = frame.layerPoint(touch);
    if (frame.inputLocked()) return;
    // A touch that begins with input open starts afresh: a drag whose
    // release came while input was locked is over.
    isBarDragging = false;
    // The bounding box is in the content layer's space, so it is tested against the content point
    // and not the layer point.
    if (barHitArea->getBoundingBox().containsPoint(p)) {
        isBarDragging = true;
        // The start stays fixed to measure the whole swipe at release; the last point follows the
        // finger to give the size of each step.
        barDragStart = barDragLast = p;
    }
}

void MakeupView::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    const Vec2 p = frame.contentPoint(touches.back());
    if (frame.inputLocked() || !isBarDragging) return;
    // The bar follows the finger step by step: from 300 to 280 it moves 20 left. Nothing stops it
    // at the first or last page; the release brings it back to a page's rest.
    thumbBar->setPositionX(thumbBar->getPositionX() + (p.x - barDragLast.x));
    barDragLast = p;
}

void MakeupView::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    const Touch* touch = touches.back();
    const Vec2 p = frame.contentPoint(touch);
    // Thumbs are hit-tested in the bar's own space. The point is taken before the release starts
    // to move the bar, so it names the thumb that was under the finger.
    const Vec2 q = thumbBar->convertToNodeSpace(touch->getLocation());
    if (frame.inputLocked()) return;
    // A drag's release ends here, so a touch that began on the bar never taps an item as well.
    if (isBarDragging) {
        releaseBar(p, q);
        isBarDragging = false;
        return;
    }
    frame.touchPoint = frame.layerPoint(touch);
    frame.tapItemAt(decoration::DecorationFrame::glPoint(touch));
}

void MakeupView::releaseBar(Vec2 p, Vec2 q) {
    const float d = barDragStart.x - p.x;
    frame.lockInput(kBarReleaseLock);
    // A finger moving left gives a positive distance and the next page: from 500 to 280 is 220.
    // From 100 to 300 is -200 and goes back a page. At either end the page number is clamped, so
    // the bar returns to the same page, but the category is closed all the same.
    if (d <= -kPageSwipe || d >= kPageSwipe) {
        closeCategory();
        const int page =
            d >= kPageSwipe ? std::min(thumbBarPage + 1, kLastPage) : std::max(thumbBarPage - 1, 0);
        showPage(page, page != thumbBarPage);
        return;
    }
    // A shorter drag puts the bar back on its page first. Only the x distance counts: from 500 to
    // 505 is a tap, from 500 to 440 closes the category, and a purely vertical movement is still a
    // tap.
    showPage(thumbBarPage, false);
    if (std::fabs(d) < decoration::kTapDistance)
        frame.pickAt(q);
    else
        closeCategory();
}

void MakeupView::closeCategory() {
    // 0 means that no category is chosen.
    frame.currentCategory = 0;
    itemPanel->runAction(MoveTo::create(kPanelMoveTime, {panelOutX(), itemPanel->getPositionY()}));
}

// Moves the bar to the rest of thumbBarPage. The page argument takes effect only when turned is
// true, and is stored before pageX() reads it; earlier moves of the bar are then stopped so they
// cannot pull against the new one.
void MakeupView::showPage(int page, bool turned) {
    if (turned) {
        thumbBarPage = page;
        thumbBar->stopAllActions();
    }
    thumbBar->runAction(MoveTo::create(kBarMoveTime, {pageX(thumbBarPage), thumbBar->getPositionY()}));
}

void MakeupView::ThumbEnteryEffect() {
    frame.revealCurrentList();
}

void MakeupView::ItemComplateChack() {
    frame.checkComplete();
}

// The same few systems serve all categories, so a new burst takes its system away from wherever it
// last played.
void MakeupView::spark(ParticleSystem* particle, Vec2 at) {
    particle->setPosition(at);
    decoration::burst(particle);
}

void MakeupView::applyItem(int category, int item) {
    Sprite* layer = frame.categoryLayer(category);
    if (!layer) return;
    layer->setTexture(decoration::pictureName("MakeupViewMainItem_%d_%d.png", category, item));
    auto runPath = [this](const Vec2(&path)[4]) {
        spark(particleTwo, path[0]);
        // The path takes 0.6 s but the item lock only 0.5 s, so another choice may come while the
        // sparkle is still running. Without the stop, the old path would go on pulling it aside.
        particleTwo->stopAllActions();
        particleTwo->runAction(Sequence::create(MoveTo::create(kPathLeg, path[1]),
                                                MoveTo::create(kPathLeg, path[2]),
                                                MoveTo::create(kPathLeg, path[3])));
    };
    switch (category) {
    case 1:
    case 3:
    case 4:
        spark(particleSixLeft, {215, 655});
        spark(particleSixRight, {357, 655});
        break;
    case 2:
        spark(particleSixLeft, {192, 570});
        spark(particleSixRight, {373, 563});
        break;
    case 5:
        spark(particleSixLeft, {215, 685});
        spark(particleSixRight, {357, 685});
        break;
    case 6:
        // Category 6 bursts at its layer's own position, so it follows a change in kPortrait; the
        // other cases use fixed points that must be adjusted by hand.
        spark(particleOne, layer->getPosition());
        break;
    case 7:
        runPath(kLashPath);
        break;
    case 8:
        spark(particleEightLeft, {135, 587});
        spark(particleEightRight, {426, 581});
        break;
    case 9:
        runPath(kCheekPath);
        break;
    default:
        break;
    }
    treatment::playSound("sound_6.mp3");
}
