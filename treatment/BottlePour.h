// A held bottle poured over its arrow, as the hair spa's shampoo and the back
// spa's lotion are: the bottle moves to where it squeezes, holds there and
// goes back to its held home; meanwhile its drop falls three times below the
// bottle, and the poured layer fades in. Back home the bottle is idle and let
// go, and the hand that rubs the poured layer in comes onto the screen.
//
// With the pour at 0: the first squeeze at 0.3 s, the drops until 2.1 s (the
// `landed` hook), the poured layer in at 1.9 s, the bottle home at 2.4 s,
// the hand in place at 2.9 s.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Geometry.h"

namespace eng {
class Sprite;
} // namespace eng

namespace treatment {

class HeldToolSession;

struct BottlePour {
    eng::Sprite* bottle = nullptr;
    eng::Vec2 squeezeAt;
    // The squeezed picture, shown for 0.3 s at a squeeze, then the held one.
    std::string squeezedPicture;
    std::string heldPicture;
    // The bottle squeezes before every drop, or only once before the first.
    bool squeezeEveryDrop = true;
    // The squeezed picture comes with the first step of a sequence run on
    // the bottle (after the drop's sound), or at once.
    bool squeezedBySequence = false;
    std::string idlePicture;
    eng::Sprite* drop = nullptr;
    // How far below its rest in the bottle a drop falls.
    float fall = 60;
    eng::Sprite* poured = nullptr;
    eng::Sprite* hand = nullptr;
    eng::Vec2 handRest;
    // After the last drop: the step's sparkle and praise.
    std::function<void()> landed;
};

// Runs the pour on the held bottle of `session`, whose held home the bottle
// goes back to. The scene has locked its input and hidden its arrow.
void pourBottle(HeldToolSession& session, const BottlePour& pour);

} // namespace treatment
