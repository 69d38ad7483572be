// A small built-in demo (`vestrimo --demo`) that gives the headless program
// and its tests something to drive that does not depend on the game.
//
// Launch: design size 640x1136 with a fixed width, a frame interval of
// 1/60 s, the demo music, then the demo scene:
//   - "background": a colour layer under everything;
//   - "star": a sprite turning 360 degrees every 2 s, for ever;
//   - "cloud": a sprite moving 100 units right and back every 2 s, for ever;
//   - "button" (tag 1): touched (down and up on it), it plays the click
//     effect and stores kPressedKey as true (then flushes);
//   - "balloon" (tag 2): a tap on it fades it out over 0.5 s, once;
//   - the back key (on release) ends the program.
// Background: the animation loop stops and both volumes go to 0; foreground:
// the loop restarts and both volumes go back to 1.
#pragma once

#include <memory>

#include "engine/director/Application.h"
#include "engine/scene/Layer.h"

namespace eng {
class Sprite;
}

namespace demo {

inline constexpr const char* kMusic = "demo_music.mp3";
inline constexpr const char* kClickEffect = "demo_click.mp3";
inline constexpr const char* kPressedKey = "demoButtonPressed";
inline constexpr const char* kButtonPicture = "demo_button.png";
inline constexpr const char* kBalloonPicture = "demo_balloon.png";
inline constexpr eng::Vec2 kButtonPosition{320, 300};
inline constexpr eng::Vec2 kBalloonPosition{320, 640};
inline constexpr double kBalloonFadeSeconds = 0.5;

class DemoLayer : public eng::Layer {
  public:
    static DemoLayer* create();
    bool init() override;

  private:
    void addButton();
    void addBalloon();
    void addBackKey();
    eng::Sprite* button_ = nullptr;
    eng::Sprite* balloon_ = nullptr;
};

class DemoApp : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

std::unique_ptr<eng::Application> makeDemoApplication();

} // namespace demo
