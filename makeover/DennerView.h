// The dinner (level 11), the last of the row: a table laid for a girl and a
// boy in nine category layers, the ninth being the background itself and
// the eighth carrying candles with burning flames. Two bottom panels hold
// the choices: the first a strip of nine category thumbs, rising at the
// start; the second one list of ten items per category, rising above the
// first at the first pick. Items of categories 2, 3, 4 and 9 wipe in over
// the old picture; the others swap the picture and hop; the flames follow
// the chosen candles. Once all nine categories have an item the level
// ends with a cheer.
//
// Runs on the decoration frame (decoration/DecorationFrame.h) with the
// values of frameParams().
#pragma once

#include "decoration/DecorationFrame.h"
#include "engine/scene/Layer.h"

namespace eng {
class ParticleSystem;
class ScrollView;
class Sprite;
} // namespace eng

class DennerView : public eng::Layer {
  public:
    static constexpr int kCategories = 9;
    static constexpr int kItems = 10;
    // The candle category, and its items that still burn (1..6).
    static constexpr int kCandleCategory = 8;
    static constexpr int kLastBurningCandle = 6;

    DennerView();
    static eng::Scene* createScene();
    bool init() override;

    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);

    // Raises the item panel and scrolls in the current category's list.
    void ThumbEnteryEffect();
    // Ends the level once every category has an item.
    void ItemComplateChack();
    // Puts item `item` of `category` on the table.
    void applyItem(int category, int item);

    static decoration::DecorationParams frameParams();
    static decoration::RowLayout stripLayout();
    static decoration::RowLayout listLayout();
    // Where flame 1 burns over candle item i (0..6), in the candle layer.
    static eng::Vec2 flamePoint(int item);

    // Read access for tests and tools.
    const decoration::DecorationFrame& decorationFrame() const { return frame; }
    eng::Sprite* boy() const { return boySprite; }
    eng::Sprite* girl() const { return girlSprite; }
    eng::Sprite* thumbPanelSprite() const { return thumbPanel; }
    eng::Sprite* itemPanelSprite() const { return itemPanel; }
    eng::ScrollView* strip() const { return thumbStrip; }
    eng::Sprite* flame(int k) const { return k >= 1 && k <= 3 ? flameSprites[k] : nullptr; }
    eng::ParticleSystem* categoryParticle(int c) const {
        return c >= 1 && c <= kCategories ? categoryParticles[c] : nullptr;
    }
    // The second burst of categories 1, 5 and 6.
    eng::ParticleSystem* extraParticle(int c) const;

  private:
    void moveFlames(int item);

    decoration::DecorationFrame frame;
    eng::Sprite* girlSprite = nullptr;
    eng::Sprite* boySprite = nullptr;
    eng::Layer* panelLayer = nullptr;
    eng::Sprite* thumbPanel = nullptr;
    eng::Sprite* itemPanel = nullptr;
    eng::ScrollView* thumbStrip = nullptr;
    eng::Sprite* flameSprites[4] = {};
    eng::ParticleSystem* categoryParticles[kCategories + 1] = {};
    eng::ParticleSystem* extraParticles[kCategories + 1] = {};
};
