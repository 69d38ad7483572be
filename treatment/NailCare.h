// Pieces of the nail steps of the hand and foot scenes: the glow hints over
// the nails still to be worked, the rub of one layer per nail, and the clip
// flight of a cutter.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "treatment/OpacityRules.h"

namespace eng {
class Layer;
class Sprite;
} // namespace eng

namespace treatment {

struct RubSound;

// One glow per nail (index 1..count), built far off screen, hidden, blinking
// from the start without end (fade to 0, fade back to 255). They are only
// moved, shown and hidden.
struct GlowHintParams {
    int count = 5;
    std::string picture = "GlowHint.png";
    int z = 10;
    double fadeOut = 2, fadeIn = 2;
};

class GlowHints {
  public:
    void build(eng::Layer* content, const GlowHintParams& params = {});
    eng::Sprite* hint(int i) const; // 1-based, null outside
    int count() const { return static_cast<int>(hints_.size()) - 1; }
    // At a pick: glow i moves to layer i's position + offset and shows, for
    // every nail whose layer (index 1..count) is not yet clear (opacity > 0).
    void showOver(const std::vector<eng::Sprite*>& layers, eng::Vec2 offset = {});
    void hide(int i);
    void hideAll();

  private:
    std::vector<eng::Sprite*> hints_{nullptr};
};

// The nail rub's rule: a layer loses 2 per move while at 20 or more; the
// next move clears it.
inline constexpr OpacityStepRule kNailRub{-2, 20};

// One move of a nail rub: for each nail i (1..n, in order) whose layer's box
// meets the collider and lacks the done tag, `hit(i)` runs (a hint hidden, a
// rub sound tried) and the layer takes the rule's step; the move that finds
// it past the threshold clears it (opacity 0, done tag) and `cleared(i)`
// runs. Several nails under one collider are all worked in the same move.
// From 255 with {-2, 20}: 118 lowering moves, the 119th clears.
void rubLayers(const std::vector<eng::Sprite*>& layers, const eng::Rect& collider,
               const OpacityStepRule& rule, const std::function<void(int)>& hit,
               const std::function<void(int)>& cleared);

// One move of a nail rub with the usual pieces: every nail hit hides its
// glow and tries `sound` on the collider sprite, the layers take kNailRub
// (see rubLayers) and `cleared(i)` runs for each nail it clears.
void rubNails(const std::vector<eng::Sprite*>& layers, const eng::Rect& colliderBox, eng::Sprite* collider,
              GlowHints& glows, const RubSound& sound, const std::function<void(int)>& cleared);

// The first nail (1..n, in order) whose layer lacks the done tag and whose
// box meets the collider box, or the square when one is given; 0 when none.
int firstTipUnder(const std::vector<eng::Sprite*>& layers, const eng::Rect& colliderBox,
                  std::optional<eng::Rect> square = std::nullopt);

// The clip flight of a cutter: a move to the nail's point, a number of clips
// (the clip frames together with `eachClip`), then `clipped`, a delay and
// `after`.
struct ClipFlightParams {
    double flyTime = 0.2;
    int clips = 3;
    std::vector<std::string> frames;
    double frameTime = 0.5;
    double afterDelay = 1.0;
};

void clipFlight(eng::Sprite* tool, eng::Vec2 point, const ClipFlightParams& params,
                const std::function<void()>& eachClip, std::function<void()> clipped,
                std::function<void()> after);

} // namespace treatment
