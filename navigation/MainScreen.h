// The title scene: the girl, the game title and three buttons (play, rate us,
// sound). It starts the background music once per process, sets LevelInt to
// 1 and opens an exit popup when the device's back key is released. Play leads
// to the level map through a 0.5 s fade.
#pragma once

#include <vector>

#include "engine/event/Event.h"
#include "shell/ScreenLayer.h"

namespace eng {
class Label;
class ParticleSystem;
class Sprite;
} // namespace eng

class MainScreen : public ScreenLayer {
  public:
    static eng::Scene* createScene();
    bool init() override;

    // Opens the exit popup (a fresh one each time).
    void GameQuitOpen();
    // Starts the background music, once per process.
    void LoadBgMusic();

    void onKeyReleased(eng::KeyCode key, eng::Event* event);
    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event) override;

    // The store page opened by the rate-us button.
    static void openStorePage();

  private:
    // The last touch in the content layer's space (quitLayer's while the popup is open).
    void storeTouchPoint(const std::vector<eng::Touch*>& touches) override;
    // Squash and hand the pressed popup button to its handler.
    void popupButtonPressed(eng::Sprite* button);
    void popupYes();
    void popupNo();

    eng::Sprite* bgSprite = nullptr;
    eng::Sprite* girlSprite = nullptr;
    eng::Sprite* eyeBlinkSprite = nullptr;
    eng::Sprite* titleSprite = nullptr;
    eng::Sprite* playButton = nullptr;
    eng::Sprite* rateUsButton = nullptr;
    eng::Sprite* soundButton = nullptr;
    eng::ParticleSystem* starParticle = nullptr;
    eng::Layer* quitLayer = nullptr;
    eng::Sprite* quitDimSprite = nullptr;
    eng::Sprite* quitFrameSprite = nullptr;
    eng::Sprite* quitYesButton = nullptr;
    eng::Sprite* quitNoButton = nullptr;
    eng::Label* quitLabel = nullptr;
    // Set once play (or the popup's yes) is pressed: the title is leaving and
    // the back key no longer opens the popup.
    bool isLeaving = false;
};
