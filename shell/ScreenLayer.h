// The layer of a full-screen menu scene (the title, the level map, the
// loading scene): one all-at-once touch listener that the scene switches off
// for a while after each press, the content layer its design-space nodes go
// in, and the last touch point in that layer's space.
#pragma once

#include <vector>

#include "engine/event/Event.h"
#include "engine/scene/Layer.h"

class ScreenLayer : public eng::Layer {
  public:
    // One-shot timer target: enables the touch listener when value is not 0.
    void setTouche(float value);
    // Disables the touch listener and enables it again after `seconds`.
    void setToucheOff(float seconds);

    // Each stores the touch point; the scene adds what a touch does.
    virtual void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    virtual void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    virtual void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

  protected:
    // Registers the touch listener, which calls the three handlers above, and
    // adds the content layer (see addContentLayer). Called from init().
    void setUpScreen();
    // The last touch in the content layer's space.
    virtual void storeTouchPoint(const std::vector<eng::Touch*>& touches);

    eng::EventListenerTouchAllAtOnce* touchListener = nullptr;
    eng::Layer* contentLayer = nullptr;
    eng::Vec2 touchPoint;
};
