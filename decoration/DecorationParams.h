// The values that tell one decoration scene from another (nail art, makeup,
// dress-up, dinner): how many categories and items, how long each lock
// lasts, what a category pick and an item choice sound and look like, how
// the level end is recognised. A scene fills one DecorationParams and hands
// it to its DecorationFrame; the defaults are those most scenes share.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace decoration {

// The tag that marks a category as given an item, and the level as done on
// the done node.
inline constexpr int kDoneTag = 10;
// A finite repeat that is endless in play and can stand inside a sequence.
inline constexpr unsigned kEndlessRounds = 4294967295u;
// A touch that ends less than this far from where it began is a tap.
inline constexpr float kTapDistance = 10;

// Tags of the frame's own actions on thumbs, so that a pick can end them
// without touching anything else a thumb runs (such as its pop-in).
inline constexpr int kThumbPulseTag = 0xDEC01;
inline constexpr int kThumbSquashTag = 0xDEC02;
inline constexpr int kSelectionPulseTag = 0xDEC03;

// The test on the done node that lets ItemComplateChack end the level.
enum class DoneTest {
    TagIsZero, // its tag must be 0, as the scene's set-up gives it
    TagNotDone // its tag must not be the done tag
};

// Which hits of an item scan are taken.
enum class ItemScan {
    FirstHit, // the first item under the point, then the scan stops
    EveryHit  // every item under the point in turn; the last one stays chosen
};

// How a row of thumbs or items is laid out in its scroll view.
struct RowLayout {
    bool horizontal = false;
    // The position of the first element along the row, and the gap added
    // after each element's extent.
    float first = 70;
    float gap = 20;
    // Each element's extent along the row is its width (horizontal) or
    // height (vertical); with stepAcross it is the other side instead.
    bool stepAcross = false;
    // Added to the row's length once.
    float extra = 0;
    // The across position: half the panel's side, plus this.
    float acrossShift = 0;
    // The view is the panel's size less this; the scroll view stands at
    // `position` in the panel.
    eng::Size viewInset{0, 25};
    eng::Vec2 position{0, 12.5f};
};

// The thumb strip of the bottom panel (nail art, dinner): thumbs in a row
// from x 60 with 20 between, 5 under the panel's middle, in a view 25
// narrower than the panel and centred in it.
inline RowLayout bottomPanelStrip() {
    return {.horizontal = true,
            .first = 60,
            .gap = 20,
            .acrossShift = -5,
            .viewInset = {25, 0},
            .position = {12.5f, 0}};
}

struct DecorationParams {
    // C, and N per category (index 1..C; index 0 unused).
    int categories = 0;
    std::vector<int> itemCounts = {};

    std::string backgroundPicture = {};
    eng::Vec2 backgroundPosition{320, 568};
    double startLock = 1.2;

    // The category pick.
    std::string pickSound = "BtnSound_10.mp3";
    double pickLock = 1.3;
    // A pick ends every thumb's pulse and squash and whitens it, and the
    // picked thumb pulses from the end of its squash.
    bool thumbPulse = false;
    eng::Color3B thumbPulseColor{240, 61, 80};

    // The reveal (ThumbEnteryEffect).
    std::string entrySound = "Tool Entry & Exit 1.mp3";
    double panelMoveTime = 0.4;
    double listShowDelay = 0.5;
    double listScaleTime = 0.1;
    double listScrollTime = 1.0;
    double revealHold = 1.2;

    // The item choice.
    ItemScan itemScan = ItemScan::EveryHit;
    double itemLock = 0.7;
    // Categories whose item lock differs.
    std::map<int, double> itemLockByCategory = {};
    std::string itemSound = "Other button.mp3";
    double selectionScaleTime = 0.2;
    eng::Color3B selectionPulseColor{69, 151, 27};
    // The selection sequence goes on after its second scale with the apply,
    // this delay and ItemComplateChack; without it the scene goes on itself.
    bool selectionApplies = true;
    double checkDelay = 0.5;
    // The choice sets the done tag on the category layer; a scene that keeps
    // its markers in its own way sets them itself.
    bool markOnChoice = true;

    // The level end.
    DoneTest doneTest = DoneTest::TagIsZero;
    bool ownCheer = false;
    std::string cheerSound = "Kids Cheering Sound Effect.mp3";
    double starStopDelay = 3.0;

    double itemLockFor(int category) const {
        auto it = itemLockByCategory.find(category);
        return it == itemLockByCategory.end() ? itemLock : it->second;
    }
    int itemCount(int category) const {
        return category >= 0 && category < static_cast<int>(itemCounts.size()) ? itemCounts[category] : 0;
    }
};

// N items in each of C categories (index 0 unused).
inline std::vector<int> sameItemCounts(int categories, int items) {
    std::vector<int> counts(static_cast<size_t>(categories) + 1, items);
    counts[0] = 0;
    return counts;
}

} // namespace decoration
