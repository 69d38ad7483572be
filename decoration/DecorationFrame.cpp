/*
 * Drives a category pick followed by an item choice, with the timing carried by actions on sprites
 * and on the background. A pick sets currentCategory and squashes the thumb; the squash's ending
 * calls onThumbEntry, from which the scene starts the reveal of the current list. A choice sets
 * currentItem and runs a sequence on the item's sprite, which can call onApply and then onCheck,
 * the way to checkComplete. The vectors kept per category are indexed by the category number
 * itself. setUp comes before the strip and the particles are built, because their scale and the
 * particles' parent layer come from level_.
 */
#include "decoration/DecorationFrame.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "decoration/Effects.h"
#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "navigation/SettingPanel.h"
#include "treatment/Names.h"
#include "treatment/Props.h"
#include "treatment/Sounds.h"

using namespace eng;

namespace decoration {

// The format must take exactly two ints, in the order a, b. A name longer than 127 characters is
// cut there, since snprintf keeps the last byte of the buffer for the terminator.
std::string pictureName(const char* format, int a, int b) {
    char name[128];
    std::snprintf(name, sizeof name, format, a, b);
    return name;
}

DecorationFrame::DecorationFrame(DecorationParams params) : params_(std::move(params)) {
    // One slot more than there are categories, so that category c sits at index c; slot 0 stays
    // null or empty. With 4 categories the vectors have 5 slots, and index 4 is valid.
    const size_t slots = static_cast<size_t>(params_.categories) + 1;
    layers_.assign(slots, nullptr);
    thumbs_.assign(slots, nullptr);
    lists_.assign(slots, nullptr);
    items_.assign(slots, {});
}

// --- set-up ---

void DecorationFrame::setUp(Layer* sceneLayer, const ScreenFit& fit, SettingPanel* (*make)()) {
    LevelFrameSetup setup;
    setup.fit = fit;
    setup.backgroundPicture = params_.backgroundPicture;
    setup.backgroundPosition = params_.backgroundPosition;
    setup.scaleBackground = true;
    setup.startLock = params_.startLock;
    setup.makePanel = make;
    level_.build(sceneLayer, setup);
}

void DecorationFrame::setCategoryLayer(int category, Sprite* layer) {
    // A category outside 1..C is ignored, which protects both the vector's bounds and the unused
    // slot 0.
    if (category >= 1 && category <= params_.categories) layers_[static_cast<size_t>(category)] = layer;
}

void DecorationFrame::buildThumbColumn(Node* column, const char* pictureFormat, float x, float firstY,
                                       float overlap, float startScale) {
    // y is kept as an int, so the fraction is dropped at the start and again after each thumb, not
    // once at the end. With firstY 500.7, height 101.5 and overlap 10, the thumbs stand at 500,
    // 408 (from 408.5) and 316 (from 316.5). Keeping y as a float would shift the column.
    int y = static_cast<int>(firstY);
    for (int k = 1; k <= params_.categories; ++k) {
        Sprite* thumb = Sprite::create(treatment::numbered(pictureFormat, k));
        thumb->setPosition(x, static_cast<float>(y));
        thumb->setScale(startScale);
        column->addChild(thumb);
        thumbs_[static_cast<size_t>(k)] = thumb;
        y = static_cast<int>(static_cast<float>(y) - (thumb->getContentSize().height - overlap));
    }
}

ScrollView* DecorationFrame::buildThumbStrip(Node* panel, const char* pictureFormat,
                                             const RowLayout& layout) {
    stripPanel_ = panel;
    strip_ = ScrollView::create();
    panel->addChild(strip_);
    std::vector<std::string> pictures;
    for (int k = 1; k <= params_.categories; ++k)
        pictures.push_back(treatment::numbered(pictureFormat, k));
    std::vector<Sprite*> thumbs = fillRow(strip_, panel, pictures, layout);
    // fillRow returns its sprites from index 0 while categories count from 1, so thumb 1 is
    // thumbs[0].
    for (int k = 1; k <= params_.categories; ++k)
        thumbs_[static_cast<size_t>(k)] = thumbs[static_cast<size_t>(k) - 1];
    strip_->setScale(scaleFactor());
    strip_->setTouchEnabled(false);
    return strip_;
}

void DecorationFrame::setThumb(int category, Sprite* thumb) {
    if (category >= 1 && category <= params_.categories) thumbs_[static_cast<size_t>(category)] = thumb;
}

void DecorationFrame::buildItemLists(Node* panel, const char* pictureFormat, const RowLayout& layout) {
    itemPanel_ = panel;
    for (int c = 1; c <= params_.categories; ++c) {
        ScrollView* list = ScrollView::create();
        panel->addChild(list);
        std::vector<std::string> pictures;
        for (int i = 1; i <= params_.itemCount(c); ++i)
            pictures.push_back(pictureName(pictureFormat, c, i));
        std::vector<Sprite*> row = fillRow(list, panel, pictures, layout);
        // The null in front lets items count from 1: with 12 pictures the row has 13 entries and
        // item 12 is at index 12. Loops over a row must therefore skip null.
        row.insert(row.begin(), nullptr);
        items_[static_cast<size_t>(c)] = std::move(row);
        // Scale 0 keeps the list out of sight until revealCurrentList scales it up to the mean
        // ratio.
        list->setScale(0);
        list->setTouchEnabled(false);
        lists_[static_cast<size_t>(c)] = list;
    }
}

// Places the sprites one by one along the row while summing their steps into the content length.
// With first 60, gap 20, extra 10 and three pictures 100 wide in a horizontal row, they stand at x
// 60, 180 and 300, and the length is 10 + 3 * 120 = 370. The gap after the last picture is counted
// too. An empty picture list gives an empty row of length `extra`.
std::vector<Sprite*> DecorationFrame::fillRow(ScrollView* list, Node* panel,
                                              const std::vector<std::string>& pictures,
                                              const RowLayout& layout) {
    const Size panelSize = panel->getContentSize();
    const float across = (layout.horizontal ? panelSize.height : panelSize.width) / 2 + layout.acrossShift;
    std::vector<Sprite*> row;
    float along = layout.first;
    float length = layout.extra;
    for (const std::string& picture : pictures) {
        Sprite* sprite = Sprite::create(picture);
        sprite->setPosition(layout.horizontal ? Vec2{along, across} : Vec2{across, along});
        list->addChild(sprite);
        row.push_back(sprite);
        const Size size = sprite->getContentSize();
        // The step normally follows the row's own direction: width when horizontal, height when
        // vertical. stepAcross swaps the two, so a horizontal row then advances by each picture's
        // height.
        const bool byWidth = layout.horizontal != layout.stepAcross;
        const float step = byWidth ? size.width : size.height;
        along += step + layout.gap;
        length += step + layout.gap;
    }
    list->setViewSize({panelSize.width - layout.viewInset.width, panelSize.height - layout.viewInset.height});
    list->setContentSize(layout.horizontal ? Size{length, panelSize.height} : Size{panelSize.width, length});
    list->setDirection(layout.horizontal ? ScrollView::Direction::Horizontal
                                         : ScrollView::Direction::Vertical);
    list->setPosition(layout.position);
    // Comes after the view size, content size and direction, because farEndOffset reads all three
    // from the list.
    list->setContentOffset(farEndOffset(list));
    return row;
}

// The view test is made in the panel's space, where the list's position is given. The point is
// then taken into the list's space, and subtracting the content offset undoes the scrolling: at
// offset -300, a point at x 50 in the list is x 350 in the row, which is comparable with the
// sprites' bounding boxes.
std::optional<Vec2> DecorationFrame::pointInRow(ScrollView* list, Node* panel, Vec2 gl) {
    const Size view = list->getViewSize();
    const Rect rect(list->getPosition().x, list->getPosition().y, view.width, view.height);
    if (!rect.containsPoint(panel->convertToNodeSpace(gl))) return std::nullopt;
    return list->convertToNodeSpace(gl) - list->getContentOffset();
}

// With content 900 long and a view of 300 the offset is -600. Content shorter than the view gives
// a positive offset: 200 in a view of 300 gives 100.
Vec2 DecorationFrame::farEndOffset(const ScrollView* list) {
    const Size view = list->getViewSize(), content = list->getContentSize();
    if (list->getDirection() == ScrollView::Direction::Horizontal) return {-(content.width - view.width), 0};
    return {0, -(content.height - view.height)};
}

ParticleSystem* DecorationFrame::buildStarParticle() {
    star_ = addParticle("WinnerStarParticle.plist", {320, 568}, 30, 1.0f);
    // A delay node set earlier is kept, and setDelayNode overwrites this one later, so the scene's
    // choice wins in either order.
    if (!delayNode_) delayNode_ = star_;
    return star_;
}

ParticleSystem* DecorationFrame::addParticle(const std::string& file, Vec2 position, int z,
                                             std::optional<float> globalZ) {
    ParticleSystem* particle = treatment::addStoppedParticle(file, position, content(), z, globalZ);
    particle->setScale(scaleFactor());
    return particle;
}

// Category 3 goes to byCategory[3], -2 to extras[2] and 0 to extras[0]. The arrays are indexed
// unchecked, so the caller sizes them for the largest number in `places`. If a number repeats,
// both particles are added but the array keeps the later one.
void DecorationFrame::placeParticles(std::span<const ParticlePlace> places, ParticleSystem** byCategory,
                                     ParticleSystem** extras) {
    for (const ParticlePlace& place : places) {
        ParticleSystem* particle = addParticle(place.file, place.position);
        if (place.category > 0)
            byCategory[place.category] = particle;
        else
            extras[-place.category] = particle;
    }
}

EventListenerTouchOneByOne* DecorationFrame::bindTouches(OneByOneHandlers handlers) {
    return level_.listen(std::move(handlers));
}

EventListenerTouchAllAtOnce* DecorationFrame::bindTouches(AllAtOnceHandlers handlers) {
    return level_.listen(std::move(handlers));
}

// --- input ---

bool DecorationFrame::inputLocked() const {
    return level_.inputLocked();
}

void DecorationFrame::lockInput(double seconds) {
    // Before setUp has built the level frame there is nothing to hold the lock, and the call does
    // nothing.
    if (level_.built()) level_.lockInput(seconds);
}

Vec2 DecorationFrame::glPoint(const Touch* touch) {
    return touch->getLocation();
}

Vec2 DecorationFrame::layerPoint(const Touch* touch) const {
    return level_.layerPoint(touch);
}

void DecorationFrame::trackBegan(const Touch* touch) {
    if (inputLocked()) return;
    // Both points are set together, so a touch that ends without moving measures a distance of 0
    // and counts as a tap.
    touchStartPoint = touchPoint = layerPoint(touch);
}

void DecorationFrame::trackMoved(const Touch* touch) {
    if (!inputLocked()) touchPoint = layerPoint(touch);
}

void DecorationFrame::trackEnded(const Touch* touch) {
    if (!inputLocked()) touchPoint = layerPoint(touch);
}

bool DecorationFrame::isTap(Vec2 start, Vec2 end) {
    // The straight-line distance counts, and the limit itself is excluded: with a limit of 10, a
    // move of (6, 7) is about 9.2 and a tap, while (6, 8) is exactly 10 and is not.
    return std::hypot(end.x - start.x, end.y - start.y) < kTapDistance;
}

// --- the category pick ---

int DecorationFrame::pickAt(Vec2 point) {
    int picked = 0;
    for (int k = 1; k <= params_.categories; ++k) {
        Sprite* thumb = thumbs_[static_cast<size_t>(k)];
        if (k == currentCategory || !thumb || !thumb->getBoundingBox().containsPoint(point)) continue;
        pickCategory(k);
        ++picked;
    }
    return picked;
}

bool DecorationFrame::pickInStrip(Vec2 gl) {
    if (!strip_ || !stripPanel_) return false;
    const std::optional<Vec2> point = pointInRow(strip_, stripPanel_, gl);
    if (!point) return false;
    // The count is dropped: a tap between two thumbs still returns true, because the result says
    // whether the strip's view was hit.
    pickAt(*point);
    return true;
}

void DecorationFrame::scrollStripTo(bool toEnd, double seconds) {
    if (strip_) strip_->setContentOffsetInDuration(toEnd ? farEndOffset(strip_) : Vec2{0, 0}, seconds);
}

void DecorationFrame::pickCategory(int category) {
    if (params_.thumbPulse) {
        for (Sprite* thumb : thumbs_) {
            if (!thumb) continue;
            // The squash is stopped along with the pulse because its ending starts a pulse: left
            // running, it would tint an old thumb again after the whitening. Whitening follows the
            // stops, as a halted tint would otherwise leave its colour behind.
            thumb->stopAllActionsByTag(kThumbPulseTag);
            thumb->stopAllActionsByTag(kThumbSquashTag);
            whiten(thumb);
        }
    }
    treatment::playSound(params_.pickSound);
    lockInput(params_.pickLock);
    // Items count from 1, so 0 means none chosen yet. Without the reset, the item with the
    // previous choice's number would be skipped in the new category.
    currentItem = 0;
    // Set before the squash starts, because the hook called at its end leads to revealCurrentList,
    // which reads it.
    currentCategory = category;
    Sprite* thumb = this->thumb(category);
    squash(
        thumb, {{0.1, 0.9f, 1.0f}, {0.1, 1.0f, 0.9f}, {0.1, 1.0f, 1.0f}},
        [this, thumb] {
            if (params_.thumbPulse) tintPulse(thumb, params_.thumbPulseColor, kThumbPulseTag);
            if (onThumbEntry) onThumbEntry();
        },
        kThumbSquashTag);
}

void DecorationFrame::revealCurrentList() {
    // Touch goes off at once, ahead of the sequence, and comes back on in its last step. Without a
    // background the sequence cannot run and the list stays untouchable.
    if (ScrollView* list = itemList(currentCategory)) list->setTouchEnabled(false);
    if (!background()) return;
    auto reveal = [this] {
        // The current list is reset too, so it grows from scale 0 even if it was already open.
        for (ScrollView* list : lists_) {
            if (!list) continue;
            list->setTouchEnabled(false);
            list->setScale(0);
        }
        for (const PanelMove& m : revealMoves_) {
            if (!m.node) continue;
            // Starts from the node's present position so that an unset axis keeps its value: a
            // node at (40, 300) with only moveX to 120 goes to (120, 300).
            Vec2 to = m.node->getPosition();
            if (m.moveX) to.x = m.to.x;
            if (m.moveY) to.y = m.to.y;
            m.node->runAction(MoveTo::create(params_.panelMoveTime, to));
        }
        ScrollView* list = itemList(currentCategory);
        if (!list) return;
        // The delay holds back only the scaling. The scroll below starts immediately, so part of
        // it may pass while the list is still at scale 0.
        list->runAction(Sequence::create(DelayTime::create(params_.listShowDelay),
                                         ScaleTo::create(params_.listScaleTime, scaleFactor())));
        // The jump to the far end comes first, giving the timed scroll back to the first item a
        // distance to travel on each reveal.
        list->setContentOffset(farEndOffset(list));
        list->setContentOffsetInDuration({0, 0}, params_.listScrollTime);
    };
    // Running this on the background keeps input locked through the hold, since the lock is tied
    // to the background's actions. The current list is looked up when a step runs, not when the
    // sequence is built.
    background()->runAction(Sequence::create(
        CallFunc::create([this] { treatment::playSound(params_.entrySound); }), CallFunc::create(reveal),
        DelayTime::create(params_.revealHold), CallFunc::create([this] {
            if (ScrollView* list = itemList(currentCategory)) list->setTouchEnabled(true);
        })));
}

// --- the item choice ---

bool DecorationFrame::tapItemAt(Vec2 gl) {
    // The category is copied so that the scan stays on one row even if a hook called by chooseItem
    // changes currentCategory.
    const int c = currentCategory;
    ScrollView* list = itemList(c);
    // endedAsTap compares the tracked points, so the handler must have called trackEnded for this
    // touch before coming here.
    if (!list || !itemPanel_ || !endedAsTap()) return false;
    const std::optional<Vec2> point = pointInRow(list, itemPanel_, gl);
    if (!point) return false;
    bool chosen = false;
    for (int i = 1; i <= params_.itemCount(c); ++i) {
        Sprite* sprite = item(c, i);
        // A tap on the item already chosen does nothing: no sound, no lock and no second apply.
        if (i == currentItem || !sprite || !sprite->getBoundingBox().containsPoint(*point)) continue;
        chooseItem(c, i);
        chosen = true;
        // In the other scan mode every overlapping item under the point is chosen in turn, and the
        // highest number ends as currentItem.
        if (params_.itemScan == ItemScan::FirstHit) break;
    }
    return chosen;
}

bool DecorationFrame::endTouchOnStrip(const Touch* touch) {
    // The lock is tested here, once for the whole touch; pickInStrip and tapItemAt do not test it.
    if (inputLocked()) return false;
    trackEnded(touch);
    if (!endedAsTap()) return false;
    const Vec2 gl = glPoint(touch);
    if (pickInStrip(gl)) return false;
    return tapItemAt(gl);
}

// `category` indexes the rows unchecked and must be a valid one; tapItemAt ensures this by first
// requiring a list for it.
void DecorationFrame::chooseItem(int category, int item) {
    for (Sprite* sprite : items_[static_cast<size_t>(category)]) {
        if (!sprite) continue;
        // Stops any selection sequence still running in this row. Its pending onApply and onCheck
        // are steps of that sequence, so they are dropped with it and a quick second choice
        // replaces the first.
        sprite->stopAllActions();
        whiten(sprite);
    }
    lockInput(params_.itemLockFor(category));
    treatment::playSound(params_.itemSound);
    currentItem = item;
    if (onChoose) onChoose(category, item);
    if (params_.markOnChoice)
        if (Sprite* layer = categoryLayer(category)) layer->setTag(kDoneTag);

    Sprite* sprite = this->item(category, item);
    // Without a sprite the choice has still been locked, recorded, reported to onChoose and
    // marked, but neither onApply nor onCheck follows, as the sprite would have run them.
    if (!sprite) return;
    const float mean = scaleFactor();
    const double d = params_.selectionScaleTime;
    FiniteTimeAction* selection =
        Sequence::create(ScaleTo::create(d, 0.9f * mean), CallFunc::create([this, sprite] {
                             tintPulse(sprite, params_.selectionPulseColor, kSelectionPulseTag);
                         }),
                         ScaleTo::create(d, mean));
    // The hooks are appended to the scaling, so they wait for it: with a scale time of 0.2 and a
    // check delay of 0.5, onApply runs at 0.4 s and onCheck at 0.9 s. With selectionApplies off,
    // this sequence calls neither.
    if (params_.selectionApplies)
        selection = Sequence::create(selection, CallFunc::create([this, category, item] {
                                         if (onApply) onApply(category, item);
                                     }),
                                     DelayTime::create(params_.checkDelay), CallFunc::create([this] {
                                         if (onCheck) onCheck();
                                     }));
    sprite->runAction(selection);
}

// --- the level end ---

bool DecorationFrame::markersDone() const {
    // Markers set by the scene replace the category layers entirely. In both cases a null entry
    // counts as not done.
    if (!markers_.empty()) {
        for (Node* marker : markers_)
            if (!marker || marker->getTag() != kDoneTag) return false;
        return true;
    }
    for (int c = 1; c <= params_.categories; ++c) {
        Sprite* layer = categoryLayer(c);
        if (!layer || layer->getTag() != kDoneTag) return false;
    }
    // With no categories the loop has nothing to test, and this keeps an empty frame from counting
    // as complete.
    return params_.categories > 0;
}

// The two tests differ for other tags: a node tagged with neither 0 nor kDoneTag fails TagIsZero
// but passes the other test. Without a done node the level does not end here.
bool DecorationFrame::doneNodePasses() const {
    if (!doneNode_) return false;
    return params_.doneTest == DoneTest::TagIsZero ? doneNode_->getTag() == 0
                                                   : doneNode_->getTag() != kDoneTag;
}

bool DecorationFrame::checkComplete() {
    if (!markersDone() || !doneNodePasses()) return false;
    // Tagged before the level is finished, so that a later check fails in doneNodePasses and the
    // cheer and finishLevel are not repeated.
    doneNode_->setTag(kDoneTag);
    if (params_.ownCheer) treatment::playSound(params_.cheerSound);
    level_.finishLevel();
    // The panel's stars stop a while after the level end; a scene without a
    // panel has none to stop.
    if (delayNode_)
        delayNode_->runAction(
            Sequence::create(DelayTime::create(params_.starStopDelay), CallFunc::create([this] {
                                 // The panel and its stars are looked up when the delay is over,
                                 // so either may be absent by then.
                                 if (SettingPanel* panel = this->panel(); panel && panel->winnerStars)
                                     panel->winnerStars->stopSystem();
                             })));
    return true;
}

// --- access ---

Sprite* DecorationFrame::categoryLayer(int c) const {
    return c >= 1 && c <= params_.categories ? layers_[static_cast<size_t>(c)] : nullptr;
}

Sprite* DecorationFrame::thumb(int c) const {
    return c >= 1 && c <= params_.categories ? thumbs_[static_cast<size_t>(c)] : nullptr;
}

Sprite* DecorationFrame::item(int c, int i) const {
    if (c < 1 || c > params_.categories) return nullptr;
    const auto& row = items_[static_cast<size_t>(c)];
    // The bound is the row as built, not itemCount, so before buildItemLists every item is null.
    // Index 0, the null placeholder, is refused as well.
    return i >= 1 && i < static_cast<int>(row.size()) ? row[static_cast<size_t>(i)] : nullptr;
}

ScrollView* DecorationFrame::itemList(int c) const {
    return c >= 1 && c <= params_.categories ? lists_[static_cast<size_t>(c)] : nullptr;
}

} // namespace decoration
