// The nail art (level 6): a hand with five nails decorated in eight
// categories, 1 shape, 2 colour, 3 glitter, 4 pattern, 5 stones, 6 mehndi,
// 7 ring and 8 bracelet. The category thumbs sit on a strip that only its
// previous and next buttons scroll; each category's items come in on the
// side panel. A shape, mehndi, ring or bracelet applies at once (a shape
// rebuilds the mask the nails are seen through); a colour, glitter, pattern
// or stone arms the five nails, and each nail tap then reveals the choice on
// that nail. Once all eight categories were applied the level ends.
//
// Runs on the decoration frame (decoration/DecorationFrame.h) with the
// values of frameParams().
#pragma once

#include <array>
#include <string>

#include "decoration/DecorationFrame.h"
#include "engine/base/Color.h"
#include "engine/scene/Layer.h"

namespace eng {
class ClippingNode;
class ParticleSystem;
class Sprite;
} // namespace eng

class NailVIew : public eng::Layer {
  public:
    static constexpr int kCategories = 8;
    static constexpr int kNails = 5;
    enum Category { kShape = 1, kColour, kGlitter, kPattern, kStones, kMehndi, kRing, kBracelet };
    // Strip button states.
    static constexpr int kActive = 255, kInactive = 150;

    NailVIew();
    static eng::Scene* createScene();
    bool init() override;

    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);

    // Disarms the nails, hides the hints and brings in the current list.
    void ThumbEnteryEffect();
    // Ends the level once every category was applied.
    void ItemComplateChack();
    // Arms the five nails for the current category (hints at its first choice).
    void HandAnimation();
    // Replaces the shape mask: the nails are seen only through the opaque
    // parts of `maskPicture`.
    void MaskSprite(const std::string& maskPicture, eng::Vec2 maskPosition,
                    const std::string& backgroundPicture, eng::Vec2 backgroundPosition);

    static decoration::DecorationParams frameParams();
    static decoration::RowLayout stripLayout();
    static decoration::RowLayout listLayout();
    // Palette entry i (0..32) of the colour items.
    static eng::Color3B paletteColour(int entry);
    // The nail layer of nail k (0..5) in a family (categories 2..5).
    eng::Sprite* nailLayer(int category, int nail) const;
    // The category marker of c (1..8).
    eng::Sprite* marker(int category) const;

    // Read access for tests and tools.
    const decoration::DecorationFrame& decorationFrame() const { return frame; }
    eng::Sprite* hand() const { return handSprite; }
    eng::ClippingNode* mask() const { return shapeMask; }
    eng::Sprite* prevButton() const { return stripPrevButton; }
    eng::Sprite* nextButton() const { return stripNextButton; }
    eng::ScrollView* strip() const { return thumbStrip; }
    eng::Sprite* tapHint(int nail) const { return nail >= 1 && nail <= kNails ? tapHints[nail] : nullptr; }
    eng::ParticleSystem* nailParticle(int nail) const {
        return nail >= 1 && nail <= kNails ? nailParticles[nail] : nullptr;
    }
    eng::Sprite* accessory(int category) const;
    eng::Sprite* overlay() const { return nailOverlay; }

  private:
    bool pressStripButton(eng::Sprite* pressed, eng::Sprite* other, bool toEnd);
    void revealNail(int nail);
    void squashStone(int nail);
    void afterChoice(int category, int item);
    void chooseAccessory(int category, int item);
    void hideHint(int nail);

    decoration::DecorationFrame frame;
    eng::Layer* panelLayer = nullptr;
    eng::Sprite* handSprite = nullptr;
    // [family 0..3: colour, glitter, pattern, stones][nail 0..5]
    std::array<std::array<eng::Sprite*, kNails + 1>, 4> nailLayers{};
    eng::Sprite* nailOverlay = nullptr;
    eng::Sprite* nailFrontOverlay = nullptr;
    eng::ClippingNode* shapeMask = nullptr;
    eng::Sprite* mehndiSprite = nullptr;
    eng::Sprite* ringSprite = nullptr;
    eng::Sprite* braceletSprite = nullptr;
    eng::Sprite* stripPrevButton = nullptr;
    eng::Sprite* stripNextButton = nullptr;
    eng::Sprite* thumbPanel = nullptr;
    eng::ScrollView* thumbStrip = nullptr;
    eng::Sprite* itemPanel = nullptr;
    eng::Sprite* tapHints[kNails + 1] = {};
    // Index 1..8; only 2..5 are used.
    int tapHintShown[kCategories + 1] = {};
    eng::ParticleSystem* nailParticles[kNails + 1] = {};
    eng::ParticleSystem* ringParticle = nullptr;
    eng::ParticleSystem* braceletParticle = nullptr;
    eng::ParticleSystem* mehndiParticle = nullptr;
};
