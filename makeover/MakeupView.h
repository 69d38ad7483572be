// The makeup (level 8): a girl's portrait made up in nine categories, each a
// layer of the portrait. The nine category thumbs sit on a thumb bar at the
// bottom that the player drags through four pages: a swipe of 200 units or
// more turns a page, a release under 10 units is a tap on a thumb, anything
// between closes the category. A picked category's list slides in on the
// item panel from the right; an item choice changes the category's layer,
// fires its sparkles and is recorded in MakeupSelectedItem. Once all nine
// categories have an item the level ends, with a cheer of its own.
//
// Runs on the decoration frame (decoration/DecorationFrame.h) with the
// values of frameParams(); the bar is a layer the scene pages itself.
#pragma once

#include "decoration/DecorationFrame.h"
#include "engine/scene/Layer.h"

namespace eng {
class ParticleSystem;
class Sprite;
} // namespace eng

class MakeupView : public eng::Layer {
  public:
    static constexpr int kCategories = 9;
    static constexpr int kItems = 10;
    static constexpr int kLastPage = 3;
    // A bar release this far from its start turns a page.
    static constexpr float kPageSwipe = 200;

    MakeupView();
    static eng::Scene* createScene();
    bool init() override;

    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

    // Slides the item panel in and runs the current category's list down.
    void ThumbEnteryEffect();
    // Ends the level once every category has an item.
    void ItemComplateChack();
    // Puts item `item` of `category` on the portrait and fires its sparkles.
    void applyItem(int category, int item);

    static decoration::DecorationParams frameParams();
    static decoration::RowLayout listLayout();
    // Where thumb k stands on the bar, for a page width w.
    static eng::Vec2 thumbPoint(int category, float pageWidth);
    // The bar's page that holds thumb k.
    static int thumbPage(int category);

    // Read access for tests and tools.
    const decoration::DecorationFrame& decorationFrame() const { return frame; }
    eng::Layer* bar() const { return thumbBar; }
    eng::Sprite* barArea() const { return barHitArea; }
    eng::Sprite* portrait() const { return characterSprite; }
    eng::Sprite* itemPanelSprite() const { return itemPanel; }
    int page() const { return thumbBarPage; }
    float pageWidth() const;
    bool barDragging() const { return isBarDragging; }
    // The bar's x with page p in view.
    float pageX(int page) const;
    // The sparkles: 1 and 2, the right and left sixes, the left and right eights.
    eng::ParticleSystem* particleOneSystem() const { return particleOne; }
    eng::ParticleSystem* particleTwoSystem() const { return particleTwo; }
    eng::ParticleSystem* sixLeft() const { return particleSixLeft; }
    eng::ParticleSystem* sixRight() const { return particleSixRight; }
    eng::ParticleSystem* eightLeft() const { return particleEightLeft; }
    eng::ParticleSystem* eightRight() const { return particleEightRight; }
    // The item panel's x in and out of sight.
    static float panelInX();
    static float panelOutX();

  private:
    void releaseBar(eng::Vec2 p, eng::Vec2 q);
    void closeCategory();
    void showPage(int page, bool turned);
    void spark(eng::ParticleSystem* particle, eng::Vec2 at);

    decoration::DecorationFrame frame;
    eng::Layer* thumbBar = nullptr;
    eng::Sprite* characterSprite = nullptr;
    eng::Sprite* barHitArea = nullptr;
    eng::Sprite* itemPanel = nullptr;
    bool isBarDragging = false;
    int thumbBarPage = 0;
    eng::Vec2 barDragStart, barDragLast;
    eng::ParticleSystem* particleOne = nullptr;
    eng::ParticleSystem* particleTwo = nullptr;
    eng::ParticleSystem* particleSixRight = nullptr;
    eng::ParticleSystem* particleEightLeft = nullptr;
    eng::ParticleSystem* particleSixLeft = nullptr;
    eng::ParticleSystem* particleEightRight = nullptr;
};
