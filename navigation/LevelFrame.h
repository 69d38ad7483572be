// The level frame: what every activity scene (treatment and decoration alike)
// sets up first and goes through for every touch.
//
//   the panel       the scene's own SettingPanel on the scene layer at z 20,
//                   its next button hidden
//   content layer   a child of the scene layer at the screen fit's scale and
//                   offset (handed in by the scene from the shell); every
//                   design-space node of the scene goes in it
//   background      the first child of the content layer (after what the
//                   scene puts under it, if anything) and the input-lock
//                   marker: input is locked while it runs any action (the
//                   start lock is the first)
//   input lock      the background's actions, the quit popup's flag (unless
//                   the scene's set-up says otherwise) and any further lock
//                   the scene adds (an open wait clock, say)
//   listener        the scene's three touch handlers of either kind,
//                   registered on the scene layer at scene-graph priority
//   touch point     the engine's world point of a touch, converted once into
//                   the content layer's (or the scene layer's) space
//
// Set-up, in the scene's init():
//
//   frame.build(this, {currentScreenFit(), "MyBg.png"});  // panel, content, background
//   ... the scene's own nodes into frame.content() ...
//   frame.listen(OneByOneHandlers{...});                   // last, as a rule
//
// build() is the one call that makes the panel, the content layer and the
// background, in that order; everything else needs it first. Calling a piece
// before build(), or build() twice, throws std::logic_error: a set-up in the
// wrong order fails at once instead of crashing later or taking no touch.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/event/Event.h"
#include "shell/ScreenFit.h"

class SettingPanel;

namespace eng {
class Layer;
class Sprite;
} // namespace eng

enum class ListenerKind {
    OneByOne, // three handlers taking one touch; began claims every touch
    AllAtOnce // three handlers taking the list of touches; each uses the last
};

struct OneByOneHandlers {
    std::function<bool(eng::Touch*, eng::Event*)> began;
    std::function<void(eng::Touch*, eng::Event*)> moved, ended;
};

struct AllAtOnceHandlers {
    eng::EventListenerTouchAllAtOnce::Handler began, moved, ended;
};

struct LevelFrameSetup {
    // Where the content layer goes and its scale (currentScreenFit()).
    ScreenFit fit;
    std::string backgroundPicture;
    eng::Vec2 backgroundPosition{320, 568};
    // Builds what lies under the background in the content layer, before
    // the background is added (none: the background comes first).
    std::function<void(eng::Layer* content)> underBackground = {};
    // Whether the background is scaled by the fit's scale too.
    bool scaleBackground = false;
    // The first delay on the background.
    double startLock = 1.2;
    // Whether an open quit popup (IsQuitBool) locks the scene's input.
    bool quitPopupLocks = true;
    // Makes the panel; SettingPanel::create unless a test says otherwise.
    SettingPanel* (*makePanel)() = nullptr;
};

class LevelFrame {
  public:
    // Builds the panel, the content layer and the background with its start
    // lock on `sceneLayer`. Throws std::logic_error for a null layer or a
    // second call.
    void build(eng::Layer* sceneLayer, const LevelFrameSetup& setup);
    bool built() const { return content_ != nullptr; }

    // --- input ---
    // A further lock the scene's Parts add (true while it holds).
    void addInputLock(std::function<bool()> locked);
    bool inputLocked() const;
    // A lock of `seconds`: a delay on the background.
    void lockInput(double seconds) const;
    // The guard of every handler: the touch in the content layer's space, or
    // nothing while input is locked. The list form uses its last touch.
    std::optional<eng::Vec2> admit(const eng::Touch* touch) const;
    std::optional<eng::Vec2> admit(const std::vector<eng::Touch*>& touches) const;
    // The touch in the content layer's and in the scene layer's space.
    eng::Vec2 contentPoint(const eng::Touch* touch) const;
    eng::Vec2 layerPoint(const eng::Touch* touch) const;

    // Registers the scene's handlers with the scene layer at scene-graph
    // priority and enables the dispatcher; a one-by-one listener does not
    // swallow touches. Throws std::logic_error before build().
    eng::EventListenerTouchOneByOne* listen(OneByOneHandlers handlers);
    eng::EventListenerTouchAllAtOnce* listen(AllAtOnceHandlers handlers);

    // --- the panel's calls (each skipped when the scene has no panel) ---
    void hidePanel() const;   // at a pick
    void showPanel() const;   // at a release and at a step end
    void praiseStep() const;  // the praise clip at a step end
    void finishLevel() const; // OpenSettingPanel, ViewComplete, EnableNextButton

    const ScreenFit& fit() const { return fit_; }
    eng::Layer* sceneLayer() const { return sceneLayer_; }
    eng::Layer* content() const { return content_; }
    eng::Sprite* background() const { return background_; }
    SettingPanel* panel() const { return panel_; }

  private:
    void requireBuilt(const char* what) const;

    ScreenFit fit_;
    bool quitPopupLocks_ = true;
    std::vector<std::function<bool()>> extraLocks_;
    eng::Layer* sceneLayer_ = nullptr;
    eng::Layer* content_ = nullptr;
    eng::Sprite* background_ = nullptr;
    SettingPanel* panel_ = nullptr;
};
