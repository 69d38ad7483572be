/*
 * Keeps the most recently constructed Application for getInstance, and passes the frame interval
 * on to the Director.
 */
#include "engine/director/Application.h"

#include "engine/director/Director.h"

namespace eng {

namespace {
Application* g_app = nullptr;
}

Application::Application() {
    g_app = this;
}
Application::~Application() {
    // Destroying an older application leaves a newer one registered.
    if (g_app == this) g_app = nullptr;
}
Application* Application::getInstance() {
    return g_app;
}
void Application::setAnimationInterval(float seconds) {
    Director::getInstance()->setAnimationInterval(seconds);
}

} // namespace eng
