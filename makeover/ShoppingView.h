// The shopping (level 9): a list of ten of the shop's 65 products, a long
// shelf that scrolls sideways and a trolley. The player drags each listed
// product off the shelf onto the arrow over the trolley; a listed one flies
// into its slot with a sparkle, the praise and a tick on the list, any other
// shakes and goes back. After the tenth the list leaves, the shelf rolls to
// the checkout and the bill popup opens: ten money notes, each to be dragged
// onto the drawer slot of its kind. After the tenth note the popup closes
// and the level ends through the panel.
//
// The scene sits on the level frame (panel, content layer, background as the
// input lock); the product and note flights and the popup are its own.
#pragma once

#include <array>
#include <vector>

#include "engine/scene/Layer.h"
#include "navigation/LevelFrame.h"

namespace eng {
class ParticleSystem;
class ScrollView;
class Sprite;
} // namespace eng

class ShoppingView : public eng::Layer {
  public:
    static constexpr int kProducts = 65;
    static constexpr int kListLength = 10;
    static constexpr int kCategories = 7;
    static constexpr int kPages = 12;
    static constexpr int kNotes = 10;
    static constexpr int kNoteKinds = 5;
    // The shelf's offset at the checkout, where the shelf rolls after the
    // tenth product.
    static constexpr float kCheckoutOffset = -9300;

    static eng::Scene* createScene();
    bool init() override;

    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

    // Draws the shopping list: a shuffle from the list's own generator, then
    // a swap pass from the C library's generator seeded with the calendar
    // second (see ShoppingView.cpp).
    void IconSet();
    // Builds and opens the bill popup.
    void BillViewOpen();
    // Draws the kinds of the ten notes.
    void MoneySet();

    // The category (1..7) of product `id` (1..65); 0 outside.
    static int categoryOf(int id);
    static eng::Vec2 shelfPoint(int id);
    // The trolley slot of a product of category c (1..7) at list position k (0..9).
    static eng::Vec2 trolleySlot(int category, int k);
    static float categoryScale(int category);
    static float categoryRotation(int category);
    static eng::Vec2 notePoint(int note);       // 1..10
    static eng::Vec2 drawerSlotPoint(int slot); // 1..5

    // For tests that launch the game many times in one process: the list's
    // own generator back to the state it has when the program starts, as a
    // new launch of the program would have it.
    static void restartListShuffle();

    // Read access for tests and tools.
    const LevelFrame& levelFrame() const { return frame; }
    const std::vector<int>& shuffled() const { return shuffledIds; }
    int listId(int k) const { return shuffledIds.at(k); }
    int held() const { return heldIndex; }
    int placed() const { return placedCount; }
    bool billIsOpen() const { return billOpen; }
    eng::Sprite* shelfProduct(int id) const {
        return id >= 1 && id <= kProducts ? shelfProducts[id] : nullptr;
    }
    eng::Sprite* trolleyProduct(int k) const { return trolleyProducts.at(k); }
    eng::Sprite* listTick(int k) const { return listTicks.at(k); }
    eng::Sprite* listThumb(int k) const { return listThumbs.at(k); }
    eng::Sprite* drag() const { return dragCopy; }
    eng::Sprite* arrow() const { return dropArrow; }
    eng::Sprite* panelSprite() const { return listPanel; }
    eng::Sprite* trolley() const { return trolleyBack; }
    eng::ScrollView* shelf() const { return shelfView; }
    eng::ScrollView* list() const { return listView; }
    eng::Layer* bill() const { return billLayer; }
    eng::Sprite* note(int n) const { return n >= 1 && n <= kNotes ? moneyNotes[n] : nullptr; }
    eng::Sprite* drawerSlot(int s) const { return s >= 1 && s <= kNoteKinds ? drawerSlots[s] : nullptr; }
    int noteKind(int n) const { return n >= 1 && n <= kNotes ? noteKinds[n] : 0; }
    eng::ParticleSystem* sparkleParticle() const { return sparkle; }

  private:
    struct Point {
        eng::Vec2 content, bill;
    };
    Point touchPoints(const std::vector<eng::Touch*>& touches);
    void beganShopping();
    void beganCheckout();
    void movedShopping();
    void movedCheckout();
    void letGo();
    void productPlaced();
    void wrongProduct();
    // The held product goes back on its shelf and the shelf scrolls again.
    void putProductBack();
    void notePlaced(int slot);
    // Stops the sounds and bursts the sparkle at `point` with its sound.
    void sparkleAt(eng::Vec2 point);
    void shelfScrolling(bool on) const;

    LevelFrame frame;
    eng::Vec2 trolleyEntryPoint{298, 443};
    eng::Vec2 contentPoint, startPoint, billPoint;
    eng::Sprite* shelfPages[kPages + 1] = {};
    eng::Sprite* shelfProducts[kProducts + 1] = {};
    std::vector<eng::Sprite*> shelfFillers;
    eng::Sprite* tableSprite = nullptr;
    eng::Sprite* billingMachineSprite = nullptr;
    eng::Sprite* laserSprite = nullptr;
    eng::Sprite* backBagSprite = nullptr;
    eng::Sprite* frontBagSprite = nullptr;
    eng::Sprite* trolleyBack = nullptr;
    eng::Sprite* trolleyFront = nullptr;
    std::array<eng::Sprite*, kListLength> trolleyProducts{};
    eng::Sprite* listPanel = nullptr;
    std::array<eng::Sprite*, kListLength> listThumbs{};
    eng::Sprite* dropArrow = nullptr;
    std::array<eng::Sprite*, kListLength> listTicks{};
    eng::Sprite* dragCopy = nullptr;
    std::array<int, kListLength> listCategories{};
    std::vector<int> shuffledIds;
    int collectedIndex = 0;
    int heldIndex = 0;
    bool listScrollActive = false;
    int placedCount = 0;
    // Index 1..10 (0 unused).
    int noteKinds[kNotes + 1] = {};
    eng::ParticleSystem* sparkle = nullptr;
    eng::ParticleSystem* starBurst = nullptr;
    eng::ScrollView* shelfView = nullptr;
    eng::ScrollView* listView = nullptr;
    eng::Layer* billLayer = nullptr;
    bool billOpen = false;
    eng::Sprite* drawerSlots[kNoteKinds + 1] = {};
    eng::Sprite* moneyNotes[kNotes + 1] = {};
};
