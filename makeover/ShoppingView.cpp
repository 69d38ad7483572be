/*
 * Runs a shopping level in two phases that share one set of touch handlers. First, products are
 * dragged from a scrolling shelf into a trolley, and only those on a shuffled list are accepted.
 * Then banknotes are dragged from a popup into the matching till slots. The flag billOpen selects
 * the phase, and heldIndex names what the finger holds: a product id while shopping, a note index
 * at the checkout, 0 for nothing. Input locks cover the landing and return animations, whose final
 * callbacks clear heldIndex. placedCount counts both phases, so it is reset between them.
 */
#include "makeover/ShoppingView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <utility>

#include "decoration/DecorationFrame.h"
#include "decoration/DecorationParams.h"
#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/base/Random.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/platform/CalendarClock.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "navigation/ActivityScene.h"
#include "navigation/SettingPanel.h"
#include "treatment/Names.h"
#include "treatment/Props.h"
#include "treatment/Sounds.h"
#include "treatment/StepEnd.h"

using namespace eng;

namespace {

// The last id of each category, 1..7.
constexpr int kCategoryEnds[] = {9, 18, 27, 36, 46, 55, 65};
// Index 1..7 (0 unused).
constexpr float kCategoryScale[] = {0, 1.0f, 0.7f, 1.0f, 1.0f, 0.7f, 0.8f, 0.5f};
// Category 7 products lie tilted by 45 degrees in the trolley; the others stay upright.
constexpr float kCategoryRotation[] = {0, 0, 0, 0, 0, 0, 0, -45};

// By id - 1.
constexpr Vec2 kShelfPoints[] = {
    {1070, 1007}, {1240, 1007}, {1410, 1007}, {1070, 807}, {1240, 807},  {1410, 807},  {1070, 617},
    {1240, 617},  {1410, 617},  {1699, 993},  {1874, 831}, {1871, 1038}, {2039, 907},  {1706, 787},
    {2022, 1080}, {2008, 705},  {1867, 678},  {1697, 629}, {3045, 1072}, {3225, 1072}, {3405, 1072},
    {3045, 862},  {3225, 862},  {3405, 862},  {3045, 642}, {3225, 642},  {3405, 642},  {3690, 943},
    {3855, 929},  {4000, 945},  {3690, 766},  {3855, 750}, {4000, 770},  {3690, 595},  {3855, 578},
    {4000, 596},  {4255, 994},  {4440, 994},  {4625, 994}, {4810, 994},  {4995, 994},  {4255, 670},
    {4440, 670},  {4625, 670},  {4810, 670},  {4995, 670}, {5619, 1085}, {5459, 1027}, {5304, 968},
    {5616, 911},  {5477, 850},  {5311, 798},  {5611, 738}, {5469, 673},  {5311, 610},  {6009, 697},
    {6341, 700},  {6647, 700},  {6956, 701},  {7280, 699}, {7582, 701},  {7885, 704},  {8209, 705},
    {8513, 699},  {8833, 706},
};

// Row c - 1 (category c), column k (list position).
constexpr Vec2 kTrolleySlots[7][10] = {
    {{189, 186},
     {250, 175},
     {313, 176},
     {358, 184},
     {404, 185},
     {239, 202},
     {328, 210},
     {408, 214},
     {176, 209},
     {410, 241}},
    {{186, 206},
     {385, 217},
     {292, 230},
     {221, 241},
     {288, 190},
     {345, 244},
     {386, 203},
     {160, 264},
     {263, 264},
     {411, 253}},
    {{385, 240},
     {295, 235},
     {208, 228},
     {241, 235},
     {342, 232},
     {165, 237},
     {171, 274},
     {406, 290},
     {329, 290},
     {239, 282}},
    {{247, 202},
     {343, 213},
     {403, 228},
     {189, 190},
     {245, 232},
     {173, 243},
     {349, 233},
     {373, 187},
     {280, 189},
     {395, 242}},
    {{191, 184},
     {256, 184},
     {324, 194},
     {384, 164},
     {408, 220},
     {351, 228},
     {167, 209},
     {223, 221},
     {274, 232},
     {310, 163}},
    {{199, 204},
     {291, 270},
     {383, 278},
     {419, 280},
     {316, 287},
     {339, 193},
     {385, 199},
     {243, 204},
     {148, 272},
     {223, 285}},
    {{211, 267},
     {302, 280},
     {342, 300},
     {221, 285},
     {231, 320},
     {328, 319},
     {159, 274},
     {191, 303},
     {232, 321},
     {325, 322}},
};

// Index 1..10 and 1..5 (0 unused).
constexpr Vec2 kNotePoints[] = {{},         {390, 92},  {404, 173}, {536, 166}, {512, 84}, {164, 125},
                                {170, 231}, {172, 352}, {472, 406}, {477, 288}, {171, 307}};
// The slot index equals the note kind it accepts, since movedCheckout compares it with the note's
// tag.
constexpr Vec2 kDrawerSlots[] = {{}, {417, 701}, {566, 705}, {478, 811}, {184, 819}, {177, 704}};

// The filler families: picture, first id lain under, members.
struct FillerFamily {
    // One picture serves the whole family; it shows through at a product's place once that product
    // is taken.
    const char* picture;
    // Member j lies at the shelf point of product firstId + j, so a family must cover consecutive
    // ids.
    int firstId;
    int members;
};
// These cover ids 1 to 9, 19 to 27, 28 to 36, 37 to 46 and 56 to 65. Products 10 to 18 and 47 to
// 55 have nothing lying under them.
constexpr FillerFamily kFillers[] = {{"ShoppingItem_0.png", 1, 9},
                                     {"ShoppingItem_00.png", 19, 9},
                                     {"ShoppingItem_000.png", 28, 9},
                                     {"ShoppingItem_0000.png", 37, 10},
                                     {"ShoppingItem_66.png", 56, 10}};

// The drag copy is never hidden; it is moved this far away instead when nothing is being dragged.
constexpr Vec2 kParked{100000, 100000};
constexpr Vec2 kListPanelOut{320, -425}, kListPanelIn{320, 75};
// A note waits this far below its resting point until the popup is in.
constexpr float kNoteRise = 500;
// The side of the square at the finger that the drop tests use.
constexpr float kDropSquare = 50;
// A note's opacity doubles as its state flag. The two values differ by a single step, which the
// eye cannot tell, but beganCheckout tests for exactly 255, so fading a note would also make it
// impossible to pick.
constexpr uint8_t kPickable = 255, kNotPickable = 254;
constexpr float kNoteZ = 1, kHeldNoteZ = 2;
// The note sparkle is drawn over every note, the held one included.
constexpr float kSparkleOverBillZ = 3;

std::string productPicture(int id) {
    return treatment::numbered("ShoppingItem_%d.png", id);
}

// The point is the square's origin corner, not its centre, so the square reaches 50 units to the
// right and up from the finger. A finger at (200, 350) tests x 200 to 250 and y 350 to 400.
Rect dropSquare(Vec2 at) {
    return Rect{at.x, at.y, kDropSquare, kDropSquare};
}

// A move to `at` and a small hop there, then `then`.
void landAt(Node* node, Vec2 at, std::function<void()> then) {
    // The landing takes 0.6 seconds in all. The callback is the last step of the action, so
    // stopping the node's actions earlier would lose it, and with it the reset of heldIndex.
    // Callers lock input for longer than this.
    node->runAction(Sequence::create(MoveTo::create(0.3, at), JumpTo::create(0.3, at, 10, 1),
                                     CallFunc::create(std::move(then))));
}

} // namespace

// Finds the first category whose last id is not below the given one. Id 40 is past 36 but within
// 46, so it gives 5. Ids below 1 or past the last product give 0, which the scale and rotation
// lookups answer with neutral values.
int ShoppingView::categoryOf(int id) {
    if (id < 1) return 0;
    for (int c = 0; c < kCategories; ++c)
        if (id <= kCategoryEnds[c]) return c + 1;
    return 0;
}

Vec2 ShoppingView::shelfPoint(int id) {
    return id >= 1 && id <= kProducts ? kShelfPoints[id - 1] : Vec2{};
}

// The column is the product's position in the shopping list, not its rank within the category. A
// category 2 product at list position 3 lies at (221, 241). The points are in the trolley back's
// own space.
Vec2 ShoppingView::trolleySlot(int category, int k) {
    return category >= 1 && category <= kCategories && k >= 0 && k < kListLength
               ? kTrolleySlots[category - 1][k]
               : Vec2{};
}

float ShoppingView::categoryScale(int category) {
    return category >= 1 && category <= kCategories ? kCategoryScale[category] : 1.0f;
}

float ShoppingView::categoryRotation(int category) {
    return category >= 1 && category <= kCategories ? kCategoryRotation[category] : 0.0f;
}

Vec2 ShoppingView::notePoint(int note) {
    return note >= 1 && note <= kNotes ? kNotePoints[note] : Vec2{};
}

Vec2 ShoppingView::drawerSlotPoint(int slot) {
    return slot >= 1 && slot <= kNoteKinds ? kDrawerSlots[slot] : Vec2{};
}

Scene* ShoppingView::createScene() {
    return createActivityScene<ShoppingView>();
}

namespace {

// The list's first pass shuffles with a generator of its own, never seeded:
// it starts from the standard state in every run of the program and goes on
// from one shopping scene to the next.
std::mt19937& listShuffle() {
    // Being a static local, the generator is built on the first call and outlives every scene.
    static std::mt19937 generator;
    return generator;
}

} // namespace

// Makes the next first pass repeat the one a fresh program run would do. The final list can still
// differ, because IconSet's second pass depends on the clock.
void ShoppingView::restartListShuffle() {
    listShuffle() = std::mt19937();
}

// Shuffles all product ids twice and uses the first kListLength of them as the shopping list.
// Because the result is a permutation, no product can be listed twice, which lets productPlaced
// detect a full list just by counting.
void ShoppingView::IconSet() {
    // The second pass comes from the C library's generator seeded with the
    // calendar second: two scenes made in the same second replay the same
    // swaps, over different first-pass orders.
    std::srand(static_cast<unsigned>(eng::calendarSeconds()));
    std::vector<int> ids(kProducts);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), listShuffle());
    for (int p = 0; p < kProducts - 1; ++p) {
        // The swap partner is drawn from position p to the end. With 65 products, p = 0 gives 0 to
        // 64 and the last round, p = 63, gives 0 or 1, so p + u stays inside the vector.
        const int u = std::rand() % (kProducts - p);
        if (u != 0) std::swap(ids[p], ids[p + u]);
    }
    // The full order is kept, but only its first kListLength entries count as listed, so every
    // search in it must stop there.
    shuffledIds = ids;
    for (int k = 0; k < kListLength; ++k)
        listCategories[k] = categoryOf(shuffledIds[k]);
}

// Picks the kind of each note by its index: the first four from kinds 1 and 2, the next four from
// 3 and 4, the ninth from 3 to 5, and any later one is kind 5. Some kinds may not occur, so a
// drawer slot can stay unused for a whole round.
void ShoppingView::MoneySet() {
    for (int n = 1; n <= kNotes; ++n) {
        if (n <= 4)
            noteKinds[n] = Random::intInRange(1, 2);
        else if (n <= 8)
            noteKinds[n] = Random::intInRange(3, 4);
        else if (n == 9)
            noteKinds[n] = Random::intInRange(3, 5);
        else
            noteKinds[n] = 5;
    }
}

bool ShoppingView::init() {
    if (!Layer::init()) return false;
    LevelFrameSetup setup{currentScreenFit(), "ShoppingBg_0.png"};
    setup.startLock = 0.7;
    frame.build(this, setup);
    Layer* content = frame.content();
    Sprite* background = frame.background();

    shelfView = ScrollView::create();
    background->addChild(shelfView);

    // Each page is placed by its centre, and the next centre lies one width of the current page
    // further on. Pages 640 wide would stand at 320, 960 and 1600, edge to edge; a page of another
    // width would leave a gap or an overlap.
    float x = 320;
    for (int i = 1; i <= kPages; ++i) {
        Sprite* page = Sprite::create(treatment::numbered("ShoppingBg_%d.png", i));
        page->setPosition(x, 700);
        shelfView->addChild(page);
        shelfPages[i] = page;
        x = std::trunc(x + page->getContentSize().width);
    }
    const float shelfEnd = x;

    // Each filler goes in before the product that covers it.
    for (const FillerFamily& family : kFillers)
        for (int j = 0; j < family.members; ++j) {
            Sprite* filler = Sprite::create(family.picture);
            filler->setPosition(shelfPoint(family.firstId + j));
            shelfView->addChild(filler);
            shelfFillers.push_back(filler);
        }
    for (int id = 1; id <= kProducts; ++id) {
        Sprite* product = Sprite::create(productPicture(id));
        product->setPosition(shelfPoint(id));
        shelfView->addChild(product);
        shelfProducts[id] = product;
    }

    trolleyBack = Sprite::create("ShoppingViewTrolly_Back.png");
    trolleyBack->setPosition(190, 250);
    content->addChild(trolleyBack);
    trolleyFront = Sprite::create("ShoppingViewTrolly_Up.png");
    const Size trolleySize = trolleyBack->getContentSize();
    trolleyFront->setPosition(trolleySize.width / 2, trolleySize.height / 2);
    // Collected products are added at order 1, between the trolley's back at the bottom and this
    // front at 2, so they appear to lie inside it.
    trolleyBack->addChild(trolleyFront, 2);

    auto prop = [this](const char* picture, Vec2 at) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(at);
        sprite->setGlobalZOrder(1);
        shelfView->addChild(sprite);
        return sprite;
    };
    tableSprite = prop("ShoppingViewTable.png", {10115, 100});
    backBagSprite = prop("ShoppingBackBag.png", {10226, 488});
    frontBagSprite = Sprite::create("ShoppingFrentBag.png");
    const Size bagSize = backBagSprite->getContentSize();
    frontBagSprite->setPosition(bagSize.width / 2, bagSize.height / 2);
    backBagSprite->addChild(frontBagSprite);
    billingMachineSprite = prop("ShoppingBilingMachine.png", {9987, 382});
    laserSprite = prop("ShoppingLaser.png", {9718, 322});
    // Three blinks in one second, then two seconds of rest, over and over.
    laserSprite->runAction(Repeat::create(Sequence::create(Blink::create(1.0, 3), DelayTime::create(2.0)),
                                          decoration::kEndlessRounds));

    listPanel = Sprite::create("ShoppingDownPenal.png");
    listPanel->setPosition(kListPanelOut);
    content->addChild(listPanel);
    listView = ScrollView::create();
    listPanel->addChild(listView);

    // This must come before the loop below, which reads the shuffled ids and their categories to
    // choose the thumbs and trolley pictures.
    IconSet();

    const Size panelSize = listPanel->getContentSize();
    float thumbX = 60;
    for (int k = 0; k < kListLength; ++k) {
        const int id = shuffledIds[k];
        const int c = listCategories[k];
        Sprite* thumb = Sprite::create(treatment::numbered("ShoppingPenalThumb_%d.png", id));
        thumb->setPosition(thumbX, panelSize.height / 2);
        thumb->setTag(id);
        listView->addChild(thumb);
        listThumbs[k] = thumb;

        Sprite* inTrolley = Sprite::create(productPicture(id));
        inTrolley->setScale(categoryScale(c));
        inTrolley->setRotation(categoryRotation(c));
        inTrolley->setTag(id);
        inTrolley->setPosition(trolleySlot(c, k));
        // The trolley's copy of each listed product is made in advance and stays hidden until that
        // product is dropped in, when movedShopping shows it and flies it to its slot.
        inTrolley->setVisible(false);
        trolleyBack->addChild(inTrolley, 1);
        trolleyProducts[k] = inTrolley;

        Sprite* tick = Sprite::create("ShoppingPenalThumb_0.png");
        tick->setPosition(thumb->getPosition());
        tick->setVisible(false);
        listView->addChild(tick);
        listTicks[k] = tick;
        // Thumbs stand one thumb width plus a gap of 5 apart. With thumbs 100 wide, the first
        // centre is 60 and the second 165.
        thumbX = std::trunc(thumbX + thumb->getContentSize().width + 5);
    }

    // The view is 60 narrower than the panel and sits 30 in from its left, leaving an equal margin
    // on both sides.
    listView->setViewSize({panelSize.width - 60, panelSize.height});
    listView->setContentSize({thumbX - 30, panelSize.height});
    listView->setDirection(ScrollView::Direction::Horizontal);
    listView->setPosition(30, 0);
    listView->setTouchEnabled(false);
    // The list starts scrolled to its end so that the opening has something to roll back from. Its
    // touch stays off until the panel has risen.
    listView->setContentOffset(decoration::DecorationFrame::farEndOffset(listView));

    const Size backgroundSize = background->getContentSize();
    shelfView->setViewSize(backgroundSize);
    shelfView->setContentSize({shelfEnd - 568, backgroundSize.height});
    shelfView->setDirection(ScrollView::Direction::Horizontal);
    shelfView->setBounceable(false);
    shelfView->setPosition(0, 0);
    shelfView->setTouchEnabled(false);
    shelfView->setContentOffset(decoration::DecorationFrame::farEndOffset(shelfView));

    // The picture here is only a placeholder; beganShopping swaps in the picked product's picture
    // before moving the copy under the finger.
    dragCopy = Sprite::create("ShoppingDownPenal.png");
    dragCopy->setPosition(kParked);
    content->addChild(dragCopy);

    // The opening: the shelf rolls back from the checkout, the list panel
    // rises and its list rolls back to its start.
    background->runAction(Sequence::create(
        DelayTime::create(0.4), CallFunc::create([this] {
            // The roll takes two seconds, but the sequence does not wait for it: shelf scrolling
            // is enabled right after it starts, and the list panel begins to rise 0.3 seconds
            // later.
            shelfView->setContentOffsetInDuration({-400, 0}, 2.0);
        }),
        DelayTime::create(0), CallFunc::create([this] { shelfScrolling(true); }), DelayTime::create(0.3),
        CallFunc::create([this] {
            listPanel->runAction(Sequence::create(
                MoveTo::create(0.5, kListPanelIn), CallFunc::create([this] {
                    // The list can be scrolled 0.3 seconds after this one-second roll starts, so
                    // the player can take over before it ends.
                    listView->setContentOffsetInDuration({0, 0}, 1.0);
                }),
                DelayTime::create(0.3), CallFunc::create([this] { listView->setTouchEnabled(true); })));
        })));

    // The arrow is more than a hint. Its bounding box is the drop target for products, and its
    // visibility tells movedShopping that the drop test is still due. Because it bobs by 30 units,
    // the target moves with it.
    dropArrow = Sprite::create("common_ArrowIndication.png");
    dropArrow->setPosition(227, 375);
    dropArrow->setScale(0.6f);
    dropArrow->setVisible(false);
    content->addChild(dropArrow, 10);
    dropArrow->runAction(RepeatForever::create(
        Sequence::create(MoveBy::create(0.4, {0, 30}), EaseBackIn::create(MoveBy::create(0.5, {0, -30})))));

    // The sparkle is a child of the trolley, so points given to it must be in the trolley back's
    // space; notePlaced converts its point for that reason.
    sparkle = treatment::addStoppedParticle("ToolComplatePartical.plist", {320, 550}, trolleyBack, 30, 1.0f);
    starBurst = treatment::addStoppedParticle("WinnerStarParticle.plist", {320, 568}, content, 30, 1.0f);

    EventListenerTouchAllAtOnce* listener = frame.listen(
        AllAtOnceHandlers{[this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); },
                          [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); },
                          [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); }});
    // A cancelled touch lets go like a lifted one.
    listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
    return true;
}

void ShoppingView::shelfScrolling(bool on) const {
    shelfView->setTouchEnabled(on);
}

// Takes the last touch of the event and gives its position in both spaces, the content's and the
// popup's. The list must not be empty, which each handler checks first. Before the popup exists,
// the second point is a default one.
ShoppingView::Point ShoppingView::touchPoints(const std::vector<Touch*>& touches) {
    const Touch* touch = touches.back();
    return {frame.contentPoint(touch),
            billLayer ? billLayer->convertToNodeSpace(touch->getLocation()) : Vec2{}};
}

void ShoppingView::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    const Point p = touchPoints(touches);
    contentPoint = p.content;
    if (billOpen) billPoint = p.bill;
    if (frame.inputLocked()) return;
    // One thing in the hand at a time: a second finger picks nothing.
    if (heldIndex != 0) return;
    if (billOpen)
        beganCheckout();
    else
        beganShopping();
}

// Sorts a touch into a list scroll, a product pick or nothing. The list panel is tested first
// because it lies over the shelf, and a touch there must not take a product behind it.
void ShoppingView::beganShopping() {
    if (listPanel->getBoundingBox().containsPoint(contentPoint)) {
        // The shelf is frozen while the finger is on the list. onTouchesEnded reads this flag to
        // release it again.
        listScrollActive = true;
        shelfScrolling(false);
        return;
    }
    Sprite* background = frame.background();
    // Goes from content space through world space to background space, then takes off the view's
    // position and the scroll offset. With the view at 0 and an offset of -400, a touch at x 300
    // hits the shelf at x 700.
    const Vec2 inBackground =
        background->convertToNodeSpace(frame.content()->convertToWorldSpace(contentPoint));
    const Size view = shelfView->getViewSize();
    const Vec2 viewAt = shelfView->getPosition();
    if (!Rect{viewAt.x, viewAt.y, view.width, view.height}.containsPoint(inBackground)) return;
    const Vec2 onShelf = inBackground - viewAt - shelfView->getContentOffset();
    int id = 0;
    // Hidden products are skipped, so one already in the trolley cannot be picked again. Where
    // boxes overlap, the lowest id wins.
    for (int i = 1; i <= kProducts && id == 0; ++i)
        if (shelfProducts[i]->isVisible() && shelfProducts[i]->getBoundingBox().containsPoint(onShelf))
            id = i;
    if (id == 0) return;

    frame.hidePanel();
    heldIndex = id;
    // This is the finger's point, not the product's shelf point. A rejected copy flies back here,
    // and then the shelf product reappears in its own place.
    startPoint = contentPoint;
    shelfProducts[id]->setVisible(false);
    dragCopy->setTexture(productPicture(id));
    // A shake before may have left the copy turned.
    dragCopy->setRotation(0);
    shelfScrolling(false);
    dragCopy->setPosition(contentPoint);
    // The scale in the hand is separate from the trolley scale: category 7 is held at 0.6 but lies
    // in the trolley at 0.5.
    dragCopy->setScale(categoryOf(id) == 7 ? 0.6f : 1.0f);
    dropArrow->setVisible(true);
}

// Searches from the last note down, because notes added later are drawn over earlier ones, so the
// finger gets the one it sees on top. Notes still waiting for the popup, or already in the drawer,
// fail the opacity test.
void ShoppingView::beganCheckout() {
    int picked = 0;
    for (int n = kNotes; n >= 1 && picked == 0; --n)
        if (moneyNotes[n]->getOpacity() == kPickable &&
            moneyNotes[n]->getBoundingBox().containsPoint(billPoint))
            picked = n;
    if (picked == 0) return;
    frame.hidePanel();
    treatment::playSound("Tap.mp3");
    heldIndex = picked;
    // A note still rising stops where it is: the finger has it now.
    moneyNotes[picked]->stopAllActions();
    // Taken before the note jumps to the finger, so a released note returns to where it was picked
    // up, even if that was partway through its rise.
    startPoint = moneyNotes[picked]->getPosition();
    moneyNotes[picked]->setPosition(billPoint);
    moneyNotes[picked]->setGlobalZOrder(kHeldNoteZ);
}

void ShoppingView::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    const Point p = touchPoints(touches);
    contentPoint = p.content;
    if (billOpen) billPoint = p.bill;
    if (frame.inputLocked() || heldIndex < 1) return;
    if (billOpen)
        movedCheckout();
    else
        movedShopping();
}

// The drop is decided while the finger moves, not when it lifts. As soon as the finger's square
// meets the arrow, a listed product lands in the trolley and any other is shaken and sent back.
void ShoppingView::movedShopping() {
    dragCopy->setPosition(contentPoint);
    if (!dropArrow->isVisible() || !dropSquare(contentPoint).intersectsRect(dropArrow->getBoundingBox()))
        return;
    // Hiding the arrow makes the test fire once per pick. The two-second lock outlasts both
    // outcomes, 0.6 seconds for a landing and 1.5 for the shake and return, so lifting the finger
    // in that time cannot start letGo as well.
    dropArrow->setVisible(false);
    frame.lockInput(2.0);
    const auto listed = std::find(shuffledIds.begin(), shuffledIds.begin() + kListLength, heldIndex);
    if (listed == shuffledIds.begin() + kListLength) {
        auto turn = [] { return Sequence::create(RotateTo::create(0.2, -10), RotateTo::create(0.2, 10)); };
        dragCopy->runAction(Sequence::create(turn(), turn(), turn(), MoveTo::create(0.3, startPoint),
                                             CallFunc::create([this] { wrongProduct(); })));
        return;
    }
    const int k = static_cast<int>(listed - shuffledIds.begin());
    // Stored counting from 1, so productPlaced subtracts 1 to get back to the list position.
    collectedIndex = k + 1;
    // The hand-over: the drag copy leaves and the trolley's own sprite takes its place at the
    // entry point. The shelf product stays hidden for good, since it has been taken.
    dragCopy->setPosition(kParked);
    Sprite* product = trolleyProducts[k];
    const Vec2 slot = trolleySlot(listCategories[k], k);
    product->setPosition(trolleyEntryPoint);
    product->setVisible(true);
    landAt(product, slot, [this] { productPlaced(); });
}

// Only the slot whose number equals the note's tag reacts. Over any other slot the note just keeps
// following the finger, and it flies back when released.
void ShoppingView::movedCheckout() {
    Sprite* held = moneyNotes[heldIndex];
    held->setPosition(billPoint);
    for (int s = 1; s <= kNoteKinds; ++s) {
        if (held->getTag() != s || !dropSquare(billPoint).intersectsRect(drawerSlots[s]->getBoundingBox()))
            continue;
        frame.lockInput(1.0);
        const Vec2 at = drawerSlots[s]->getPosition();
        landAt(held, at, [this, s] { notePlaced(s); });
        return;
    }
}

// Lifting the finger ends either a list scroll or a drag. It is ignored while input is locked, as
// the running landing or shake then finishes the drag by itself.
void ShoppingView::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty() || frame.inputLocked()) return;
    if (!billOpen && listScrollActive) {
        listScrollActive = false;
        shelfScrolling(true);
        return;
    }
    if (heldIndex == 0) return;
    letGo();
}

// Sends the held thing back to where it was picked up. heldIndex is cleared only when the
// 0.3-second flight ends, so nothing else can be picked before then, and the 0.7-second lock
// covers the flight.
void ShoppingView::letGo() {
    if (!billOpen) frame.showPanel();
    dropArrow->setVisible(false);
    treatment::stopAllSounds();
    frame.lockInput(0.7);
    Sprite* moving = billOpen ? moneyNotes[heldIndex] : dragCopy;
    moving->stopAllActions();
    auto back = Spawn::create(CallFunc::create([] { treatment::playSound("Panel Exit.mp3"); }),
                              MoveTo::create(0.3, startPoint));
    if (billOpen) {
        moving->runAction(Sequence::create(back, CallFunc::create([this, moving] {
                                               moving->setGlobalZOrder(kNoteZ);
                                               heldIndex = 0;
                                           })));
        return;
    }
    moving->runAction(Sequence::create(back, CallFunc::create([this] { putProductBack(); })));
}

void ShoppingView::productPlaced() {
    heldIndex = 0;
    const int k = collectedIndex - 1;
    sparkleAt(trolleySlot(listCategories[k], k));
    frame.showPanel();
    frame.praiseStep();
    listTicks[k]->setVisible(true);
    shelfScrolling(true);
    if (++placedCount < kListLength) return;

    // The checkout counts its notes with the same counter, so it has to start again from 0.
    placedCount = 0;
    shelfScrolling(false);
    treatment::playSound("Kids Cheering Sound Effect.mp3");
    starBurst->resetSystem();
    listPanel->runAction(
        Sequence::create(Spawn::create(MoveTo::create(0.3, kListPanelOut),
                                       CallFunc::create([] { treatment::playSound("Panel Exit.mp3"); })),
                         CallFunc::create([this] {
                             starBurst->stopSystem();
                             // The shelf takes one second to reach the checkout, and the popup
                             // opens half a second after it gets there.
                             shelfView->setContentOffsetInDuration({kCheckoutOffset, 0}, 1.0);
                         }),
                         DelayTime::create(1.5), CallFunc::create([this] { BillViewOpen(); })));
}

// Ends the shake of an unlisted product. The panel is shown here because this path skips letGo,
// which shows it for a product released early.
void ShoppingView::wrongProduct() {
    putProductBack();
    frame.showPanel();
}

void ShoppingView::putProductBack() {
    dragCopy->setPosition(kParked);
    // heldIndex is still needed to find the shelf product, so it is cleared last.
    shelfProducts[heldIndex]->setVisible(true);
    shelfScrolling(true);
    heldIndex = 0;
}

void ShoppingView::sparkleAt(Vec2 point) {
    treatment::stopAllSounds();
    treatment::sparkleAt(sparkle, point);
}

// Switches the touch handlers to the checkout and builds the popup. The layer hangs on the view
// itself rather than on the scaled content, so it takes the content's offset and grows to the
// content's scale on its own.
void ShoppingView::BillViewOpen() {
    billOpen = true;
    if (billLayer) billLayer->removeFromParentAndCleanup(true);
    // The panel's buttons would lie live under the popup: they stay hidden
    // until the level ends.
    frame.hidePanel();
    const ScreenFit& fit = frame.fit();
    billLayer = Layer::create();
    billLayer->setScale(0);
    billLayer->setGlobalZOrder(1);
    billLayer->setPosition(fit.contentOffset);
    addChild(billLayer, 100);

    auto add = [this](const std::string& picture, Vec2 at) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(at);
        sprite->setGlobalZOrder(1);
        billLayer->addChild(sprite);
        return sprite;
    };
    add("BillViewBg.png", {320, 568});
    for (const char* picture :
         {"BillMachine.png", "BillMachineDrower.png", "BillMachineFrint.png", "BillMachineMoney.png"})
        add(picture, {320, 820});
    for (int s = 1; s <= kNoteKinds; ++s)
        drawerSlots[s] = add(treatment::numbered("Note_%d.png", s), kDrawerSlots[s]);

    // The kinds must be drawn before the loop, which uses them for both the picture and the tag of
    // each note.
    MoneySet();
    for (int n = 1; n <= kNotes; ++n) {
        // Note 1 rests at (390, 92), so it starts at (390, -408).
        Sprite* note =
            add(treatment::numbered("MoveNote_%d.png", noteKinds[n]), kNotePoints[n] - Vec2{0, kNoteRise});
        note->setOpacity(kNotPickable);
        note->setTag(noteKinds[n]);
        moneyNotes[n] = note;
    }
    // The note sparkle bursts over the popup, not under it.
    sparkle->setGlobalZOrder(kSparkleOverBillZ);

    treatment::playSound("pop up Window close.mp3");
    billLayer->runAction(Sequence::create(
        EaseElasticInOut::create(ScaleTo::create(0.5, fit.contentScale), 0.3), CallFunc::create([this] {
            for (int n = 1; n <= kNotes; ++n) {
                // The notes become pickable as soon as they start to rise, which is why
                // beganCheckout has to stop a note's actions before moving it.
                moneyNotes[n]->runAction(MoveTo::create(0.5, kNotePoints[n]));
                moneyNotes[n]->setOpacity(kPickable);
            }
        })));
}

// Runs when a note has landed. Its opacity takes it out of play, so it stays in the drawer and can
// never be picked or counted twice.
void ShoppingView::notePlaced(int slot) {
    Sprite* note = moneyNotes[heldIndex];
    note->setGlobalZOrder(kNoteZ);
    note->setOpacity(kNotPickable);
    // The slot's position is in the popup's scaled space while the sparkle lives in the trolley's,
    // so the point goes through world space.
    const Vec2 world = billLayer->convertToWorldSpace(drawerSlots[slot]->getPosition());
    sparkleAt(sparkle->getParent()->convertToNodeSpace(world));
    frame.praiseStep();
    heldIndex = 0;
    if (++placedCount < kNotes) return;

    placedCount = 0;
    treatment::playSound("pop up Window close.mp3");
    billLayer->runAction(Sequence::create(EaseElasticInOut::create(ScaleTo::create(0.3, 0), 0.3),
                                          DelayTime::create(0.5), CallFunc::create([this] {
                                              // The panel, hidden since the popup opened, returns
                                              // only after the popup has shrunk away and another
                                              // half second has passed; then the level is ended.
                                              frame.showPanel();
                                              frame.finishLevel();
                                          })));
}
