// The application the engine drives: told when it has launched, when it goes
// to the background and when it comes back.
#pragma once

#include "engine/director/View.h"

namespace eng {

class Application {
  public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    // Asked before the view is made.
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(float seconds);
};

} // namespace eng
