// The progress rules a held tool runs under the collider, the rub-sound
// throttle and the hold (y clamp, tool and collider placement).
//
// Every hit test is a bounding box against a box (boxes that overlap or only
// touch meet). Rules walk cells 1..N of an array (index 0 is the flag cell
// and never counted) in order. When a cell is finished the rule calls
// `finished(i)` at once, inside the walk: a scene counts it there and, when
// the count reaches the step's threshold, runs the step end right away; the
// walk then goes on over the cells the step end has forced to their end
// state and finds nothing more to do.
//
// Opacities are 8-bit: every step is applied to the current value and
// stored back clamped to 0..255.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {
class EventListener;
class Node;
class Sprite;
} // namespace eng

namespace treatment {

using CellCallback = std::function<void(int index)>;

// The node's bounding box in its parent's space.
eng::Rect boxOf(const eng::Node* node);
// A box of `size` centred on `point`.
eng::Rect boxAround(eng::Vec2 point, eng::Size size);
// A box of `size` whose lower-left corner is `corner`.
eng::Rect boxFrom(eng::Vec2 corner, eng::Size size);
bool boxesMeet(const eng::Rect& a, const eng::Rect& b);

// Adds `delta` to the node's opacity, clamped to 0..255; the new opacity.
int addOpacity(eng::Node* node, int delta);

// Lowers the node's opacity by a fractional `amount`: the new opacity is the
// old one minus `amount`, truncated toward zero and never below 0 (so 3.5
// takes 4 from an opacity of 4 or more, and what is left below that).
int lowerOpacity(eng::Node* node, double amount);

// Soap rule: a hit cell without the done tag gains `step` while its opacity
// is at most `limit`; otherwise it becomes 255 with the done tag and is
// finished. `hitOpen(i)` runs for every hit cell without the done tag before
// the rule (where the soap's rub sound is tried).
void soapRule(const std::vector<eng::Sprite*>& cells, const eng::Rect& collider, int step, int limit,
              const CellCallback& finished, const CellCallback& hitOpen = {});
// Shower rule: a hit foam cell with the done tag loses `foamStep` and its
// drop gains `dropStep` while the foam is at least 21; otherwise the foam
// becomes 0 with tag 0, the drop 255 with the done tag, and it is finished.
void showerRule(const std::vector<eng::Sprite*>& foam, const std::vector<eng::Sprite*>& drops,
                const eng::Rect& collider, int foamStep, int dropStep, const CellCallback& finished);
// Towel rule: a hit drop with the done tag loses `step` while at least 21;
// otherwise it becomes 0 with tag 0 and is finished.
void towelRule(const std::vector<eng::Sprite*>& drops, const eng::Rect& collider, int step,
               const CellCallback& finished);
// Marker rule (paint steps): a hit drop without the done tag becomes 0 with
// the done tag and is finished.
void markerRule(const std::vector<eng::Sprite*>& drops, const eng::Rect& collider,
                const CellCallback& finished);

// Mask-rinse rule: a hit drop with tag 0 gains `dropStep` while its opacity
// is at least 21; otherwise it becomes 255 with the done tag, every node of
// `fading` loses `fade` (see lowerOpacity) and the drop is finished.
void maskRinseRule(const std::vector<eng::Sprite*>& drops, const eng::Rect& collider, int dropStep,
                   double fade, const std::vector<eng::Node*>& fading, const CellCallback& finished);

enum class FadeResult {
    Missed,  // the box was not met, or the target is done
    Faded,   // the target lost `step`
    Finished // the target was below the floor: the caller finishes it
};
// Fade rule: when `box` meets the collider and `target` has no done tag,
// the target loses `step` while its opacity is at least `floor`; the first
// move that finds it below the floor reports Finished (the caller's steps
// say what finishing does). `box` may belong to another sprite.
FadeResult fadeRule(eng::Node* target, const eng::Rect& box, const eng::Rect& collider, int step, int floor);

// The shower's wash over the soap: the soap's dirt fades under the collider
// (5 a move while at least 21, then it goes: opacity 0 with the done tag), and
// goes at once with the first rinsed cell; the cells follow the shower rule
// (5 and 5). `rinsed` hears of every rinsed cell after the dirt has gone.
void showerWash(eng::Node* dirt, const std::vector<eng::Sprite*>& foam,
                const std::vector<eng::Sprite*>& drops, const eng::Rect& collider,
                const CellCallback& rinsed);

// The rub-sound throttle: while the collider's opacity is 255 and the caller
// has seen its rub target under the collider, the sound plays, the collider
// takes the waiting opacity and runs (delay, fade back to 255 in `fade`).
// So the sound repeats at most every delay + fade seconds.
struct RubSound {
    std::string sound;
    int waitOpacity = 254;
    double delay = 0.5;
    double fade = 0;
    // Plays when the collider is ready; whether it played.
    bool tryPlay(eng::Sprite* collider) const;
};

// The throttles the treatment scenes share: the soap's, the towel's and a
// cream or mask brush's.
inline const RubSound kSoapRubSound{"soap rub.mp3", 254, 0.5, 0};
inline const RubSound kTowelRubSound{"towel rub.mp3", 150, 0.79, 0};
inline const RubSound kCreamRubSound{"cream.mp3", 254, 1.02, 0.1};
// The hand and foot scenes': the polish and green-dirt rubs on the nails, a
// cream spread on the skin (waiting at 150) and the final star rub.
inline const RubSound kPolishRubSound{"SpreadColor.mp3", 150, 0.62, 0.1};
inline const RubSound kGreenDirtRubSound{"soap_rubbing.mp3", 150, 0.43, 0.1};
inline const RubSound kSkinCreamRubSound{"cream.mp3", 150, 1.02, 0.1};
inline const RubSound kStarRubSound{"star_animation.mp3", 150, 1.56, 0.1};

// How a held tool follows the finger.
struct HoldParams {
    // Upper bound of the touch point's y while held (none: follows freely).
    std::optional<float> yClamp = std::nullopt;
    float colliderScale = 1;
    eng::Vec2 colliderOffset = {};
    // Where the held sprite stands relative to the finger (a comb drawn
    // beside it); the collider still follows the finger.
    eng::Vec2 heldOffset = {};
    // A collider scaled apart in x (a wide tool tip): set after the scale.
    std::optional<float> colliderScaleX = std::nullopt;
};

// A hold from its three usual values.
HoldParams holdWithin(std::optional<float> yClamp, float colliderScale, eng::Vec2 colliderOffset);

// A scene's touch lock under its "setTouche" key: `listener` (when there is
// one) off now, the key's pending callback dropped, and `on` (the scene's own
// switch) scheduled on `owner` once after `delay` with the elapsed time.
void touchesOffFor(eng::Node* owner, eng::EventListener* listener, float delay,
                   std::function<void(float)> on);
// `listener` (when there is one) on when `value` is not 0, off when it is.
void setTouchesOn(eng::EventListener* listener, float value);

// Clamps `touch` and returns it (the scene keeps it as its touch point), puts
// the tool at the clamped point + held offset and the collider at that point
// + collider offset with its scale.
[[nodiscard]] eng::Vec2 hold(eng::Vec2 touch, eng::Sprite* tool, eng::Sprite* collider,
                             const HoldParams& params);

// A lower and an upper bound of y that a held tool keeps to.
struct YBand {
    float low = 0;
    float high = 0;
};
// Inside the band the tool and the collider (with `colliderScale`) go to the
// touch point; while the finger is below or above it, both stand at the
// tool's own x on the nearer bound, so the tool stops following the finger
// sideways. The touch point itself is kept.
void holdInBand(eng::Vec2 touch, eng::Sprite* tool, eng::Sprite* collider, const YBand& band,
                float colliderScale);

} // namespace treatment
