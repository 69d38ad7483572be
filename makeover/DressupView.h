// The dress-up (level 10): a standing doll of a body, a face with fixed
// make-up, a hand and seven category layers. A column of seven category
// thumbs slides in from the right; a thumb is picked as soon as it is
// touched, and its list of ten items opens in the side panel beside the
// column. A tap on an item dresses the doll's category layer with it,
// bursts the category's particles and squashes the layer. Once all seven
// categories have an item the level ends.
//
// Runs on the decoration frame (decoration/DecorationFrame.h) with the
// values of frameParams().
#pragma once

#include "decoration/DecorationFrame.h"
#include "engine/scene/Layer.h"

namespace eng {
class ParticleSystem;
class Sprite;
} // namespace eng

class DressupView : public eng::Layer {
  public:
    static constexpr int kCategories = 7;
    static constexpr int kItems = 10;

    DressupView();
    static eng::Scene* createScene();
    bool init() override;

    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);

    // The thumb column's reveal of the current category's list.
    void ThumbEnteryEffect();
    // Ends the level once every category has an item.
    void ItemComplateChack();
    // Dresses category layer `category` with item `item`.
    void applyItem(int category, int item);

    static decoration::DecorationParams frameParams();
    // The item list layout in the side panel.
    static decoration::RowLayout listLayout();

    // Read access for tests and tools.
    const decoration::DecorationFrame& decorationFrame() const { return frame; }
    eng::Sprite* thumbColumn() const { return thumbPanel; }
    eng::Sprite* body() const { return bodySprite; }
    eng::Sprite* topCategory3() const { return topCategory3Sprite; }
    eng::ParticleSystem* categoryParticle(int c) const {
        return c >= 1 && c <= kCategories ? categoryParticles[c] : nullptr;
    }
    eng::ParticleSystem* extraParticle(int c) const { return c == 4 || c == 7 ? extraParticles[c] : nullptr; }

  private:
    // The column slides in and the thumbs pop in one after another.
    void startIntro();

    decoration::DecorationFrame frame;
    eng::Sprite* thumbPanel = nullptr;
    eng::Sprite* itemPanel = nullptr;
    eng::Sprite* bodySprite = nullptr;
    eng::Sprite* faceSprite = nullptr;
    eng::Sprite* eyeWhiteSprite = nullptr;
    eng::Sprite* faceMakeupSprites[7] = {};
    eng::Sprite* handSprite = nullptr;
    eng::Sprite* topCategory3Sprite = nullptr;
    eng::ParticleSystem* categoryParticles[kCategories + 1] = {};
    // Categories 4 and 7 have an extra particle.
    eng::ParticleSystem* extraParticles[kCategories + 1] = {};
};
