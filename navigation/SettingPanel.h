// The in-level panel that every activity scene adds above its content: the
// settings button and its fan menu (home, sound, next), the hidden more-apps
// button, the level-complete stars and the quit popup.
#pragma once

#include "engine/event/Event.h"
#include "engine/scene/Layer.h"

namespace eng {
class ParticleSystem;
class Sprite;
} // namespace eng

class SettingPanel : public eng::Layer {
  public:
    // A panel ready to add to a scene layer, handed to the autorelease pool;
    // null when its set-up fails (the scene then goes on without a panel).
    static SettingPanel* create();
    // A scene holding only a panel; nothing calls it.
    static eng::Scene* createScene();
    bool init() override;

    // Called by the activity scenes.
    void ShowSettingPanel();
    void HideSettingPanel();
    void play_vocal();
    void OpenSettingPanel();
    void ViewComplete();
    void EnableNextButton();

    void CloseSettingPanel();
    void HideNextButton();
    void HighLightButton();
    void enableKeypad();
    void ShowIconPanel();
    void HideIconPanel();
    void GameQuitOpen();

    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);

    // Open for the level's scene and its tests: the next button (its
    // visibility) and the level-complete stars.
    eng::Sprite* nextButton = nullptr;
    eng::ParticleSystem* winnerStars = nullptr;

  private:
    void onKeyReleased(eng::KeyCode key, eng::Event* event);
    // The fan buttons' home point H (where they start) and fold point F
    // (where the fan folds back to), in the panel's space.
    eng::Vec2 homePoint() const;
    eng::Vec2 foldPoint() const;
    // The press feedback every button shares: its click, its squash and the
    // 0.9 s input lock.
    void buttonPressed(eng::Sprite* button);
    // Leaves the level once the 0.4 s wait on the input-lock sprite is over.
    void leaveThroughLoading();
    // The quit popup's two buttons.
    void popupButtonPressed(eng::Sprite* button);
    void popupYes();
    void popupNo();
    // Freezes the level beneath the panel: every action, timer and touch
    // listener of the activity layer's subtree, the panel's own excepted.
    void freezeActivity();

    eng::EventListenerKeyboard* keyListener = nullptr;
    eng::EventListenerTouchOneByOne* touchListener = nullptr;
    eng::Vec2 touchPoint;
    // Its opacity holds the fan state: 255 closed, 254 open.
    eng::Sprite* settingButton = nullptr;
    eng::Sprite* homeButton = nullptr;
    eng::Sprite* soundButton = nullptr;
    eng::Sprite* moreAppsButton = nullptr;
    // While it runs any action the panel ignores touches.
    eng::Sprite* touchLockSprite = nullptr;
    float homeY = 0;
    eng::Layer* quitLayer = nullptr;
    eng::Sprite* quitDimSprite = nullptr;
    eng::Sprite* quitFrameSprite = nullptr;
    eng::Sprite* quitYesButton = nullptr;
    eng::Sprite* quitNoButton = nullptr;
    unsigned vocalSoundId = 0;
    bool isVocalPlaying = false;
    bool isNextEnabled = false;
};
