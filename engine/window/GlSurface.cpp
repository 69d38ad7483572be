/*
 * Opens an OpenGL context in one of two ways, through an SDL window or through EGL with no display
 * server, and hides the difference behind GlSurface. The static functions at the end pick a class,
 * call its open() and return the surface with its context current, or null with a reason in
 * `error`. An open() that fails halfway cleans nothing up itself: the surface is dropped and its
 * destructor releases whatever the members show was obtained. Members must therefore be set as
 * soon as their resource exists.
 */
#include "engine/window/GlSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace eng {

namespace {

// Callers may pass a null `error` when they do not want the reason.
void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

void* sdlLoader(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

// SDL's video subsystem, started once per surface and stopped with it.
class SdlSurface : public GlSurface {
  public:
    ~SdlSurface() override {
        // Released in the reverse order of creation: the context belongs to the window, and the
        // window to the video subsystem. The tests let this run after an open() that stopped
        // early.
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(const std::string& title, Size size, const GLContextAttrs& attrs, bool hidden, bool resizable,
              std::string* error) {
        hidden_ = hidden;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            setError(error, std::string("no video: ") + SDL_GetError());
            return false;
        }
        // Set only after a successful start, so the destructor's quit balances it. SDL counts
        // these starts, so closing one surface leaves video running for another.
        started_ = true;
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        flags |= hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
        if (resizable) flags |= SDL_WINDOW_RESIZABLE;
        // Fractions are cut off and the result is at least 1, so a size of 0 or 0.5 still asks for
        // a one-pixel window.
        int w = std::max(1, static_cast<int>(size.width)), h = std::max(1, static_cast<int>(size.height));
        // First what the game asked for, then whatever the display has: the
        // game draws into its own offscreen frame either way.
        for (int attempt = 0; attempt < 2 && !window_; ++attempt) {
            // SDL keeps GL attributes globally between calls. Without this reset the second
            // attempt would still carry the colour, depth and multisampling requests that made the
            // first one fail, and an earlier surface's requests would leak into this one.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            if (attempt == 0) {
                SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
                SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
                SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
                SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alpha);
                SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
                SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);
                // With 0 samples both multisampling attributes stay at SDL's defaults.
                if (attrs.multisampling > 0) {
                    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
                    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attrs.multisampling);
                }
            }
            // Attributes must be set before this call, since SDL picks the window's pixel format
            // from them. A null result starts the second attempt; a window ends the loop.
            window_ =
                SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        }
        if (!window_) {
            setError(error, std::string("cannot open a GL window: ") + SDL_GetError());
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            setError(error, std::string("cannot make a GL context: ") + SDL_GetError());
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // Paced by the frame loop; a swap that waits for the display would
        // only add to it.
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    GlApi::Loader loader() const override { return &sdlLoader; }
    void makeCurrent() override { SDL_GL_MakeCurrent(window_, context_); }
    void swap() override {
        // A hidden window has nobody to show a frame to, so the swap is skipped.
        if (!hidden_) SDL_GL_SwapWindow(window_);
    }
    SDL_Window* window() const override { return window_; }
    Size windowSize() const override {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return Size(static_cast<float>(w), static_cast<float>(h));
    }
    Size drawableSize() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return Size(static_cast<float>(w), static_cast<float>(h));
    }
    const char* kindName() const override { return hidden_ ? "SDL hidden window" : "SDL window"; }

  private:
    bool started_ = false, hidden_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

void* eglLoader(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// A desktop GL context on Mesa's surfaceless platform: no display, no
// window; everything is drawn into framebuffer objects.
class EglSurface : public GlSurface {
  public:
    ~EglSurface() override {
        // Without a display nothing else can have been created, so this one test covers the whole
        // cleanup. The context is released from the thread first, because EGL puts off destroying
        // a context or surface that is still current.
        if (display_ != EGL_NO_DISPLAY) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
            if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
            eglTerminate(display_);
        }
    }

    bool open(std::string* error) {
        // An extension function has to be looked up at run time. If the lookup gives null,
        // display_ keeps EGL_NO_DISPLAY and the next test reports the failure.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
            // Forgets a display that did not initialise, so the destructor does not try to use or
            // terminate it.
            display_ = EGL_NO_DISPLAY;
            setError(error, "EGL has no surfaceless display (Mesa's EGL is needed)");
            return false;
        }
        // Has to come before eglCreateContext, which makes a context for the bound API; EGL's
        // default is OpenGL ES.
        if (!eglBindAPI(EGL_OPENGL_API)) {
            setError(error, "EGL offers no desktop OpenGL");
            return false;
        }
        const EGLint configAttrs[] = {EGL_SURFACE_TYPE,
                                      EGL_PBUFFER_BIT,
                                      EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_BIT,
                                      EGL_RED_SIZE,
                                      8,
                                      EGL_GREEN_SIZE,
                                      8,
                                      EGL_BLUE_SIZE,
                                      8,
                                      EGL_ALPHA_SIZE,
                                      8,
                                      EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig can succeed and still match nothing, hence the test of `count` too. The
        // pbuffer bit is asked for because the fallback below may need such a surface.
        if (!eglChooseConfig(display_, configAttrs, &config, 1, &count) || count < 1) {
            const EGLint anyGl[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            if (!eglChooseConfig(display_, anyGl, &config, 1, &count) || count < 1) {
                setError(error, "EGL has no OpenGL configuration");
                return false;
            }
        }
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
        if (context_ == EGL_NO_CONTEXT) {
            setError(error, "EGL cannot make an OpenGL context");
            return false;
        }
        // Being current with no surface depends on a driver extension, so failure here is expected
        // on some systems and leads to the pbuffer instead of an error.
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            // Without surfaceless contexts, a small pbuffer to be current on.
            const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
            surface_ = eglCreatePbufferSurface(display_, config, pbuffer);
            if (surface_ == EGL_NO_SURFACE || !eglMakeCurrent(display_, surface_, surface_, context_)) {
                setError(error, "EGL cannot make its context current");
                return false;
            }
        }
        return true;
    }

    GlApi::Loader loader() const override { return &eglLoader; }
    // surface_ is still EGL_NO_SURFACE when open() needed no pbuffer, so this one call repeats
    // whichever binding worked there.
    void makeCurrent() override { eglMakeCurrent(display_, surface_, surface_, context_); }
    const char* kindName() const override { return "EGL surfaceless"; }

  private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
};

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (wl && *wl);
}

} // namespace

std::unique_ptr<GlSurface> GlSurface::openWindow(const std::string& title, Size size,
                                                 const GLContextAttrs& attrs, bool resizable, bool hidden,
                                                 std::string* error) {
    auto s = std::make_unique<SdlSurface>();
    // Returning here destroys `s`, which closes whatever open() had managed to start.
    if (!s->open(title, size, attrs, hidden, resizable, error)) return nullptr;
    return s;
}

std::unique_ptr<GlSurface> GlSurface::openOffscreen(Offscreen kind, std::string* error) {
    std::string why;
    // HiddenWindow tries SDL even when no display variable is set, Any tries it only when one is,
    // and Egl skips it.
    if (kind == Offscreen::HiddenWindow || (kind == Offscreen::Any && haveDisplay())) {
        auto s = std::make_unique<SdlSurface>();
        // The window is hidden and not resizable. Its reason for failing goes to `why` and not to
        // `error`, because EGL may still succeed and the caller should then see no error.
        if (s->open("vestrimo", Size(16, 16), GLContextAttrs{}, true, false, &why)) return s;
        if (kind == Offscreen::HiddenWindow) {
            setError(error, why);
            return nullptr;
        }
    }
    auto e = std::make_unique<EglSurface>();
    std::string eglWhy;
    if (e->open(&eglWhy)) return e;
    // When both ways were tried the message holds both reasons, as in "no video: ...; EGL has no
    // OpenGL configuration".
    setError(error, why.empty() ? eglWhy : why + "; " + eglWhy);
    return nullptr;
}

} // namespace eng
