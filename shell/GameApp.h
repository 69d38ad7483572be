// The application the engine drives. At launch it fits the 640 by 1136 design
// area into the frame and publishes the result in the globals, restores the
// two audio switches, asks for the top banner and runs the first scene of
// its scene table. It also owns the two switch setters the sound buttons call.
#pragma once

#include "engine/director/Application.h"
#include "shell/SceneFactory.h"

class GameApp : public eng::Application {
  public:
    // Installs `scenes` as the game's scene table (see SceneFactory.h).
    explicit GameApp(const GameScenes& scenes);
    // Ends the audio player first.
    ~GameApp() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // RGBA 8 bits each, depth 24, stencil 8, no multisampling.
    void initGLContextAttrs() override;

    // isMusicOn := value != 0; stored and flushed; music volume 0.1 or 0.
    static void setMusicStatus(float value);
    // isSoundOn := value != 0; stored and flushed; effects volume 0.5 or 0.
    static void setSoundStatus(float value);
};
