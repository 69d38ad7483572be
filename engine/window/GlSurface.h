// A GL context to draw with: a window's (SDL2), or one without a window for
// headless screenshots and tests (a hidden SDL window when there is a
// display, else EGL on Mesa without any display at all).
#pragma once

#include <memory>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/director/View.h"
#include "engine/render/GlApi.h"

struct SDL_Window;

namespace eng {

class GlSurface {
  public:
    enum class Offscreen { Any, HiddenWindow, Egl };

    // A window of `size` pixels with a current context; the context asks for
    // `attrs` and settles for less when the display cannot give them. A
    // hidden window is never shown (tests).
    static std::unique_ptr<GlSurface> openWindow(const std::string& title, Size size,
                                                 const GLContextAttrs& attrs, bool resizable, bool hidden,
                                                 std::string* error);
    // A current context with no window on screen. `Any` tries a hidden
    // window when a display is set, then EGL.
    static std::unique_ptr<GlSurface> openOffscreen(Offscreen kind, std::string* error);

    virtual ~GlSurface() = default;
    virtual GlApi::Loader loader() const = 0;
    virtual void makeCurrent() = 0;
    // Shows what was drawn into the default framebuffer (a window only).
    virtual void swap() {}
    // The window (null offscreen) and its size: in window coordinates and in
    // drawable pixels (they differ on high-density screens).
    virtual SDL_Window* window() const { return nullptr; }
    virtual Size windowSize() const { return {}; }
    virtual Size drawableSize() const { return {}; }
    // "SDL window", "SDL hidden window" or "EGL surfaceless".
    virtual const char* kindName() const = 0;
};

} // namespace eng
