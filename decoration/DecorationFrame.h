// The decoration frame: what the decoration scenes (nail art, makeup,
// dress-up, dinner) share, built from one DecorationParams. The player picks
// a category by its thumb, that category's item list slides in, and a tap on
// an item puts it on the subject; once every category has had an item the
// level ends once.
//
// A scene class owns one DecorationFrame and builds its pieces from its own
// set-up, in its own order, putting its subject in between:
//
//   frame.setUp(this, currentScreenFit());      // the level frame: panel, content
//                                               // layer, background, start lock
//   ... the subject, frame.setCategoryLayer(c, sprite) ...
//   frame.buildThumbColumn(...) / buildThumbStrip(...) / setThumb(k, ...)
//   frame.buildItemLists(panel, "Sub_%d_%d.png", layout);
//   frame.buildStarParticle();
//   frame.setDoneNode(node);
//   frame.bindOperations(this);                 // the hooks below
//   frame.bindTouchHandlers(this);              // or bindTouches(...)
//
// and keeps the operations its level names as its own members, which hand
// the frame their values:
//
//   void ThumbEnteryEffect() { frame.revealCurrentList(); }
//   void ItemComplateChack() { frame.checkComplete(); }
//   void applyItem(int c, int i) { ...the scene's own picture change... }
//
// Its handlers track the touch (trackBegan/Moved/Ended), pick categories
// (pickAt, pickInStrip) and choose items (tapItemAt); see DressupView (a
// column, picked at the touch's begin) and DennerView (a strip, picked by a
// tap) for the two ways.
//
// Thumbs stand on one of three holders: a column (thumbs children of a
// sprite, picked by the point in its space), a strip (a scroll view in a
// panel, picked by a tap in the strip's view), or a layer the scene pages
// itself (the scene hands the point in the layer's space to pickAt).
//
// Input is locked while the background runs any action or a quit popup is
// open (the level frame's lock, navigation/LevelFrame.h); every lock is a
// delay on the background, so locks overlap rather than add up.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoration/DecorationParams.h"
#include "engine/base/Geometry.h"
#include "engine/event/Event.h"
#include "navigation/LevelFrame.h"

class SettingPanel;

namespace eng {
class Layer;
class Node;
class ParticleSystem;
class ScrollView;
class Sprite;
} // namespace eng

namespace decoration {

using ::AllAtOnceHandlers;
using ::OneByOneHandlers;

// A panel motion of the reveal: `node` moves to x and/or y (unset: stays).
struct PanelMove {
    eng::Node* node = nullptr;
    bool moveX = false, moveY = false;
    eng::Vec2 to;
};

// Where a scene puts one of its particles: the file at the position, kept
// as that category's particle, or (a negative category) as the extra one of
// category -category.
struct ParticlePlace {
    int category;
    const char* file;
    eng::Vec2 position;
};

class DecorationFrame {
  public:
    explicit DecorationFrame(DecorationParams params);

    const DecorationParams& params() const { return params_; }
    // The screen fit handed to setUp(), and its mean design ratio.
    const ScreenFit& fit() const { return level_.fit(); }
    float scaleFactor() const { return fit().contentScale; }

    // --- set-up ---
    // The level frame: the scene's panel at z 20 with its next button hidden
    // (`make` for tests; null result: no panel), the content layer at the
    // fit, and the background sprite at the mean ratio, first in the content
    // layer, with the start lock.
    void setUp(eng::Layer* sceneLayer, const ScreenFit& fit, SettingPanel* (*make)() = nullptr);
    void setCategoryLayer(int category, eng::Sprite* layer);
    // Thumbs on a column: thumb k ("…%d…" with k) at (x, y_k) in `column`,
    // y_1 = firstY and each next y the previous one less (its height -
    // overlap), truncated toward zero; each starts at `startScale`.
    void buildThumbColumn(eng::Node* column, const char* pictureFormat, float x, float firstY, float overlap,
                          float startScale);
    // Thumbs on a strip: a scroll view in `panel` holding thumb k in a row;
    // it shows the row's far end and takes no touch until told.
    eng::ScrollView* buildThumbStrip(eng::Node* panel, const char* pictureFormat, const RowLayout& layout);
    // A thumb the scene placed itself (on a layer it pages).
    void setThumb(int category, eng::Sprite* thumb);
    // One list per category in `panel` ("…%d…%d…" with category and item),
    // each at scale 0 with its touch off, showing its far end.
    void buildItemLists(eng::Node* panel, const char* pictureFormat, const RowLayout& layout);
    // The star particle that carries the 3 s after the level end: stopped,
    // in the content layer at z 30, global z order 1. It becomes the node
    // that runs that delay unless the scene names another.
    eng::ParticleSystem* buildStarParticle();
    // A particle system from `file` at `position` in the content layer at
    // local z `z`, stopped, at the mean ratio; with `globalZ` it also gets
    // that global z order.
    eng::ParticleSystem* addParticle(const std::string& file, eng::Vec2 position, int z = 50,
                                     std::optional<float> globalZ = std::nullopt);
    // Adds the particles of `places` in their order (their drawing order) at
    // z 50, each into byCategory[c] or, for a negative c, extras[-c].
    void placeParticles(std::span<const ParticlePlace> places, eng::ParticleSystem** byCategory,
                        eng::ParticleSystem** extras);
    eng::EventListenerTouchOneByOne* bindTouches(OneByOneHandlers handlers);
    eng::EventListenerTouchAllAtOnce* bindTouches(AllAtOnceHandlers handlers);
    // The scene's operations as the frame's hooks: ThumbEnteryEffect at the
    // end of a pick, applyItem(c, i) in the selection sequence and
    // ItemComplateChack at its end.
    template <class Scene> void bindOperations(Scene* scene) {
        onThumbEntry = [scene] { scene->ThumbEnteryEffect(); };
        onApply = [scene](int c, int i) { scene->applyItem(c, i); };
        onCheck = [scene] { scene->ItemComplateChack(); };
    }
    // The scene's onTouchBegan, onTouchMoved and onTouchEnded on a one-by-one listener.
    template <class Scene> eng::EventListenerTouchOneByOne* bindTouchHandlers(Scene* scene) {
        return bindTouches(OneByOneHandlers{
            [scene](eng::Touch* t, eng::Event* e) { return scene->onTouchBegan(t, e); },
            [scene](eng::Touch* t, eng::Event* e) { scene->onTouchMoved(t, e); },
            [scene](eng::Touch* t, eng::Event* e) { scene->onTouchEnded(t, e); },
        });
    }

    // What the scene adds to the common steps.
    // Called at the end of a pick's thumb squash: the scene's ThumbEnteryEffect.
    std::function<void()> onThumbEntry;
    // At a choice, after the current item is set (before the marker).
    std::function<void(int category, int item)> onChoose;
    // The selection sequence's apply: puts item `item` on the subject.
    std::function<void(int category, int item)> onApply;
    // The selection sequence's last callback: the scene's ItemComplateChack.
    std::function<void()> onCheck;
    void setRevealMoves(std::vector<PanelMove> moves) { revealMoves_ = std::move(moves); }
    // The completion markers (default: the category layers 1..C).
    void setMarkers(std::vector<eng::Node*> markers) { markers_ = std::move(markers); }
    void setDoneNode(eng::Node* node) { doneNode_ = node; }
    void setDelayNode(eng::Node* node) { delayNode_ = node; }

    // --- input ---
    bool inputLocked() const;
    void lockInput(double seconds);
    // The touch in the engine's GL coordinates, in the scene layer's space,
    // and in the content layer's.
    static eng::Vec2 glPoint(const eng::Touch* touch);
    eng::Vec2 layerPoint(const eng::Touch* touch) const;
    eng::Vec2 contentPoint(const eng::Touch* touch) const { return level_.contentPoint(touch); }
    // Touch tracking of the one-by-one scenes: each records the point only
    // while input is open; began always claims the touch.
    void trackBegan(const eng::Touch* touch);
    void trackMoved(const eng::Touch* touch);
    void trackEnded(const eng::Touch* touch);
    // The touch that ended was a tap: it ended less than 10 units from its start.
    bool endedAsTap() const { return isTap(touchStartPoint, touchPoint); }
    static bool isTap(eng::Vec2 start, eng::Vec2 end);

    // --- the category pick ---
    // Scans thumbs 1..C against `point` (in the thumbs' parent's space),
    // skipping the current category, and picks every thumb that holds it;
    // how many were picked.
    int pickAt(eng::Vec2 point);
    // A touch at the GL point `gl` inside the strip's view: picks the thumbs
    // under it and returns true (such a touch never reaches the items).
    bool pickInStrip(eng::Vec2 gl);
    // What a strip's previous and next buttons do: scroll the strip to its
    // first thumbs (toEnd false) or its last ones in `seconds`.
    void scrollStripTo(bool toEnd, double seconds);
    void pickCategory(int category);
    // The common steps of ThumbEnteryEffect: the reveal of the current list.
    void revealCurrentList();

    // --- the item choice ---
    // The item tap at the end of a touch at the GL point `gl`; whether an
    // item was chosen.
    bool tapItemAt(eng::Vec2 gl);
    // The end of a touch in a scene whose thumbs are on a strip: with input
    // open, tracks it and, when it was a tap, picks in the strip or else
    // taps the items (a tap in the strip never reaches them); whether an
    // item was chosen.
    bool endTouchOnStrip(const eng::Touch* touch);
    void chooseItem(int category, int item);

    // --- the level end ---
    // The common ItemComplateChack: ends the level when every marker has the
    // done tag and the done node passes its test; whether it ended it now.
    bool checkComplete();
    bool markersDone() const;
    bool doneNodePasses() const;

    // --- access ---
    SettingPanel* panel() const { return level_.panel(); }
    eng::Layer* sceneLayer() const { return level_.sceneLayer(); }
    eng::Layer* content() const { return level_.content(); }
    eng::Sprite* background() const { return level_.background(); }
    eng::Sprite* categoryLayer(int c) const;
    eng::Sprite* thumb(int c) const;
    eng::Sprite* item(int c, int i) const;
    eng::ScrollView* itemList(int c) const;
    eng::ScrollView* thumbStrip() const { return strip_; }
    eng::Node* itemPanel() const { return itemPanel_; }
    eng::Node* doneNode() const { return doneNode_; }
    eng::ParticleSystem* starParticle() const { return star_; }
    int currentCategory = 0;
    int currentItem = 0;
    eng::Vec2 touchStartPoint, touchPoint;

    // The offset that shows the far end of a list's row.
    static eng::Vec2 farEndOffset(const eng::ScrollView* list);
    // Fills `list` with a row of pictures in `panel`'s measure; the sprites.
    static std::vector<eng::Sprite*> fillRow(eng::ScrollView* list, eng::Node* panel,
                                             const std::vector<std::string>& pictures,
                                             const RowLayout& layout);

  private:
    // A GL point `gl` inside the view of `list` (a scroll view in `panel`):
    // the point in the list's row; outside the view: none.
    static std::optional<eng::Vec2> pointInRow(eng::ScrollView* list, eng::Node* panel, eng::Vec2 gl);

    DecorationParams params_;
    LevelFrame level_;
    std::vector<eng::Sprite*> layers_;
    std::vector<eng::Sprite*> thumbs_;
    std::vector<eng::ScrollView*> lists_;
    std::vector<std::vector<eng::Sprite*>> items_;
    eng::ScrollView* strip_ = nullptr;
    eng::Node* stripPanel_ = nullptr;
    eng::Node* itemPanel_ = nullptr;
    std::vector<PanelMove> revealMoves_;
    std::vector<eng::Node*> markers_;
    eng::Node* doneNode_ = nullptr;
    eng::Node* delayNode_ = nullptr;
    eng::ParticleSystem* star_ = nullptr;
};

// A picture name from a printf pattern with two numbers (with one:
// treatment::numbered).
std::string pictureName(const char* format, int a, int b);

} // namespace decoration
