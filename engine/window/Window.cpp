#include "engine/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "engine/director/Director.h"
#include "engine/platform/desktop/SystemCalendarClock.h"
#include "engine/render/GlRenderer.h"
#include "engine/runner/Dump.h"
#include "engine/store/SettingsStore.h"
#include "engine/window/GlSurface.h"
#include "engine/window/InputMapper.h"

#ifdef VESTRIMO_SDL_AUDIO
#include "engine/audio/sdl/SdlAudioPlayer.h"
#endif

namespace eng {

namespace {

// Times built from fractions such as 1/60 carry rounding errors: a frame meant to reach 1 s may
// read 0.9999999999. The slack counts it as reached, so its shot or dump does not slip to the next
// frame.
constexpr double kTimeSlack = 1e-9;

// An empty frame and a failed writePng end in the same message on err. The false result leaves it
// to the caller to count the failure or set the exit code.
bool writeShot(GlRenderer& renderer, const ScreenshotRequest& shot, std::ostream& err) {
    std::string why;
    Image frame = renderer.readFrame();
    if (frame.empty())
        why = "nothing was drawn";
    else if (writePng(shot.file, frame, &why))
        return true;
    err << "vestrimo: cannot write screenshot " << shot.file << ": " << why << '\n';
    return false;
}

// What the screenshot callbacks share with the session that owns the context.
struct OffscreenState {
    GlRenderer* renderer = nullptr; // null once the session is gone
    int failures = 0;
    // Starts at the number of shots and falls by one as each callback fires, so what is left are
    // the shots the run never reached.
    int untaken = 0;
};

// The callbacks stored in the runner share the state, not the session, so one that fires after the
// session is destroyed finds a null renderer and skips its shot.
class OffscreenSession : public OffscreenDrawing {
  public:
    OffscreenSession(std::unique_ptr<GlSurface> surface, std::shared_ptr<OffscreenState> state)
        : surface_(std::move(surface)), state_(std::move(state)) {}
    // The shared pointer is cleared first so that no callback can reach a deleted renderer.
    // surface_ is a member and is destroyed only after this body, so the context outlives the
    // renderer.
    ~OffscreenSession() override {
        // The renderer goes while its context is still current.
        state_->renderer = nullptr;
        surface_->makeCurrent();
        Director::getInstance()->setRenderer(nullptr);
    }
    int failures() const override { return state_->failures; }
    int untaken() const override { return state_->untaken; }

  private:
    std::unique_ptr<GlSurface> surface_;
    std::shared_ptr<OffscreenState> state_;
};

void pumpAudio() {
#ifdef VESTRIMO_SDL_AUDIO
    // The cast gives null when the options supplied some other kind of player, and then there is
    // nothing to pump.
    if (auto* sdl = dynamic_cast<SdlAudioPlayer*>(&AudioPlayer::instance())) sdl->pump();
#endif
}

// The player's settings file, in the user's data folder (made when missing);
// empty, for a store kept only for this run, when that folder cannot be made.
std::string userStorePath(std::ostream& err) {
    namespace fs = std::filesystem;
    const fs::path path = defaultSettingsPath();
    std::error_code ec;
    // This overload reports through ec instead of throwing, and a folder that already exists is
    // not an error.
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        err << "vestrimo: cannot make " << path.parent_path().string() << " (" << ec.message()
            << "); settings are kept for this run only\n";
        return {};
    }
    return path.string();
}

} // namespace

// The tighter side decides the scale. A 640x960 frame with 1366x720 usable and fill 0.92 gets
// min(1, 1.96, 0.69) = 0.69, so the window is 442x662.
Size windowSizeFor(Size frame, Size usable, float fill) {
    // Written as negated comparisons so that NaN sizes are caught along with zero and negative
    // ones.
    if (!(frame.width > 0) || !(frame.height > 0)) return {1, 1};
    float s = 1;
    // With no known room the scale stays 1 and the window takes the frame's own size.
    if (usable.width > 0 && usable.height > 0)
        s = std::min({1.0f, usable.width * fill / frame.width, usable.height * fill / frame.height});
    // The lower bound of 1 keeps a very narrow frame from rounding to a zero-sized window.
    return {std::max(1.0f, std::round(frame.width * s)), std::max(1.0f, std::round(frame.height * s))};
}

// Both failures return before the director or the runner is touched, so the caller can carry on
// without drawing. The callbacks keep err by reference, so that stream must live as long as they
// can still fire.
std::unique_ptr<OffscreenDrawing> attachOffscreenDrawing(Runner& runner,
                                                         const std::vector<ScreenshotRequest>& shots,
                                                         std::ostream& err, std::string& error) {
    std::string why;
    std::unique_ptr<GlSurface> surface = GlSurface::openOffscreen(GlSurface::Offscreen::Any, &why);
    if (!surface) {
        error = "no GL context could be made (" + why + ")";
        return nullptr;
    }
    std::unique_ptr<GlRenderer> renderer = GlRenderer::create(surface->loader(), &why);
    if (!renderer) {
        error = "the GL context cannot be drawn with (" + why + ")";
        return nullptr;
    }
    auto state = std::make_shared<OffscreenState>();
    // The raw pointer has to be taken here, because the next line moves ownership to the director.
    state->renderer = renderer.get();
    Director::getInstance()->setRenderer(std::move(renderer));
    auto session = std::make_unique<OffscreenSession>(std::move(surface), state);
    state->untaken = static_cast<int>(shots.size());
    for (const ScreenshotRequest& shot : shots)
        runner.at(
            shot.time,
            [state, shot, &err] {
                // Counted down before the write is tried, so a shot that fails is a failure and
                // not also untaken. With three shots, one unwritable and one past the end of the
                // run, failures is 1 and untaken is 1.
                --state->untaken;
                if (state->renderer && !writeShot(*state->renderer, shot, err)) ++state->failures;
            },
            Runner::When::AfterFrame);
    return session;
}

int runWindowed(const RunnerOptions& baseOptions, const ApplicationFactory& factory,
                const WindowOptions& window, std::ostream* outStream, std::ostream* errStream) {
    std::ostream& out = outStream ? *outStream : std::cout;
    std::ostream& err = errStream ? *errStream : std::cerr;
    // Touches come from the touch screen and clicks from the mouse, each once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        err << "vestrimo: no window can be opened: " << SDL_GetError() << '\n';
        return 1;
    }
    int code = 0;
    {
        RunnerOptions options = baseOptions;
        options.directorClock = true; // frames come in real time, not k/60
#ifdef VESTRIMO_SDL_AUDIO
        if (!options.audio) options.audio = [] { return std::unique_ptr<AudioPlayer>(new SdlAudioPlayer()); };
#endif
        std::optional<Runner> runner;
        try {
            runner.emplace(std::move(options), factory);
        } catch (const std::exception& e) {
            err << "vestrimo: " << e.what() << '\n';
            SDL_Quit();
            return 1;
        }
        if (!runner->launched()) {
            err << "vestrimo: the application did not finish launching\n";
            runner.reset();
            SDL_Quit();
            return 1;
        }
        Director* director = Director::getInstance();
        Size frame = director->getOpenGLView()->getFrameSize();
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
        Size size = windowSizeFor(frame, Size(static_cast<float>(usable.w), static_cast<float>(usable.h)));

        std::string why;
        std::unique_ptr<GlSurface> surface =
            GlSurface::openWindow(window.title, size, View::glContextAttrs(), true, window.hidden, &why);
        std::unique_ptr<GlRenderer> made = surface ? GlRenderer::create(surface->loader(), &why) : nullptr;
        if (!made) {
            err << "vestrimo: no window can be opened: " << why << '\n';
            runner.reset();
            surface.reset();
            SDL_Quit();
            return 1;
        }
        GlRenderer* renderer = made.get();
        director->setRenderer(std::move(made));

        const bool scripted = !window.script.empty();
        if (scripted) scheduleScript(*runner, window.script, dumpPrinter(*runner, out));

        std::vector<ScreenshotRequest> shots = window.screenshots;
        std::stable_sort(shots.begin(), shots.end(), [](auto& a, auto& b) { return a.time < b.time; });
        std::vector<double> dumps = window.dumpAt;
        std::sort(dumps.begin(), dumps.end());
        size_t nextShot = 0, nextDump = 0;

        // Touches wait for the next frame there, their moves merged.
        MoveMerger touches;
        InputMapper input([&touches](TouchPhase phase, int id, Vec2 p) { touches.add(phase, id, p); });
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        double due = 0;
        bool quit = false, focused = true;
        auto layout = [&] {
            Size win = surface->windowSize();
            if (!(win.width > 0))
                win = Size(static_cast<float>(renderer->frameWidth()),
                           static_cast<float>(renderer->frameHeight()));
            input.setLayout(frame, GlRenderer::fitRect(frame, win), win);
            // A window of the frame's own size takes frames straight into its
            // back buffer; any other size gets them offscreen and scaled.
            Size d = surface->drawableSize();
            renderer->setWindowSize(static_cast<int>(d.width), static_cast<int>(d.height));
        };
        auto show = [&] {
            Size d = surface->drawableSize();
            renderer->present(static_cast<int>(d.width), static_cast<int>(d.height));
            surface->swap();
        };

        while (!quit && !director->hasEnded()) {
            layout();
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                switch (e.type) {
                case SDL_QUIT:
                    quit = true;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                        quit = true;
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && focused) {
                        focused = false;
                        // The mapper forgets the mouse and the fingers it had
                        // down, and its cancels (after the moves held for the
                        // frame) go to the director's queue at once. The
                        // runner's background then cancels what is still down
                        // there (a script's touches), the same as in a
                        // headless run, and no touch is cancelled twice.
                        input.cancelAll();
                        touches.flush();
                        runner->background();
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !focused) {
                        focused = true;
                        runner->foreground();
                    } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        layout();
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                        input.mouseDown({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
                    break;
                case SDL_MOUSEMOTION:
                    if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
                        input.mouseMove({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                        input.mouseUp({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
                    break;
                case SDL_FINGERDOWN:
                    input.fingerDown(e.tfinger.fingerId, {e.tfinger.x, e.tfinger.y});
                    break;
                case SDL_FINGERMOTION:
                    input.fingerMove(e.tfinger.fingerId, {e.tfinger.x, e.tfinger.y});
                    break;
                case SDL_FINGERUP:
                    input.fingerUp(e.tfinger.fingerId, {e.tfinger.x, e.tfinger.y});
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (!e.key.repeat &&
                        (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) {
                        touches.flush(); // the touches before it stay before it
                        director->queueKey(KeyCode::Back, e.type == SDL_KEYDOWN);
                    }
                    break;
                default:
                    break;
                }
            }
            if (quit) break;

            double now = seconds();
            if (!director->isAnimating()) {
                touches.flush(); // input waits in the director's queue
                // In the background nothing moves: keep the last frame up. A
                // frame that went straight into the window is gone with the
                // swap, so it is drawn again, offscreen, to be shown from there.
                if (renderer->drewStraight()) {
                    renderer->keepNextFrame();
                    director->redraw();
                }
                show();
                SDL_WaitEventTimeout(nullptr, 50);
                due = seconds();
                continue;
            }
            if (now < due) {
                std::this_thread::sleep_for(std::chrono::duration<double>(std::min(due - now, 0.002)));
                continue;
            }
            double interval = director->getAnimationInterval();
            if (!(interval > 0) || !std::isfinite(interval)) interval = 1.0 / 60;
            touches.flush();
            // A screenshot is taken of the offscreen frame: the frame it may
            // be due in (this one at the latest) is drawn there.
            if (nextShot < shots.size() &&
                shots[nextShot].time <=
                    (scripted ? runner->nextFrameTime() : director->totalTime() + interval) + kTimeSlack)
                renderer->keepNextFrame();
            if (scripted)
                runner->advanceFrames(1);
            else
                director->mainLoop(interval);
            pumpAudio();
            double t = director->totalTime();
            for (; nextShot < shots.size() && shots[nextShot].time <= t + kTimeSlack; ++nextShot)
                if (!writeShot(*renderer, shots[nextShot], err)) code = 1;
            for (; nextDump < dumps.size() && dumps[nextDump] <= t + kTimeSlack; ++nextDump)
                for (const std::string& line : dumpTree(director->getRunningScene()))
                    out << line << '\n';
            show();
            due += interval;
            if (now - due > 0.25) due = now; // after a stall, carry on from now
            if (window.seconds && t >= *window.seconds - kTimeSlack) break;
        }
        out.flush();
        for (; nextShot < shots.size(); ++nextShot) {
            err << "vestrimo: no screenshot at " << formatNumber(shots[nextShot].time, 3)
                << " s: the run ended first\n";
            code = 1;
        }
        // The renderer goes while its context is current, then the game.
        surface->makeCurrent();
        director->setRenderer(nullptr);
        runner.reset();
        surface.reset();
    }
    SDL_Quit();
    return code;
}

std::optional<std::string> noDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as not set.
        return v && *v;
    };
    // A video driver chosen by hand (offscreen, kmsdrm...) is the user's to answer for.
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return std::nullopt;
    return std::string("there is no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                       "set).\n"
                       "  Run without a window:       ./play --headless --trace --seconds 10\n"
                       "  Or under a virtual display: xvfb-run -a ./play");
}

int windowProgramMain(const ProgramOptions& options, const std::string& gameAssets,
                      const ApplicationFactory& factory) {
    if (options.control) {
        std::cerr << "vestrimo: --control works with --headless only\n";
        return 2;
    }
    WindowOptions window;
    if (!loadScript(options.script, window.script, std::cerr)) return 2;
    if (auto e = checkStorePath(options.store)) {
        std::cerr << "vestrimo: " << *e << '\n';
        return 2;
    }
    if (auto e = noDisplay()) {
        std::cerr << "vestrimo: " << *e << '\n';
        return 1;
    }
    RunnerOptions runner;
    runner.frame = options.frame;
    if (options.seed) runner.seed = *options.seed;
    // The real calendar, unless a launch time was given: then the window
    // reads the calendar as a headless run of the same arguments does.
    if (options.launchTime)
        runner.launchTime = *options.launchTime;
    else
        runner.calendar = [] { return std::make_unique<SystemCalendarClock>(); };
    runner.storePath = options.store.empty() ? userStorePath(std::cerr) : options.store;
    runner.assetRoots.push_back(gameAssets);
    for (const std::string& root : options.assets)
        runner.assetRoots.push_back(root);
    if (options.trace) runner.trace = [](const TraceEvent& e) { std::cout << e.line() << '\n'; };
    window.screenshots = options.screenshots;
    window.dumpAt = options.dumpAt;
    window.seconds = options.seconds;
    return runWindowed(runner, factory, window);
}

namespace {
// The program finds the window build and the offscreen drawing through these.
[[maybe_unused]] const bool g_registered = [] {
    // Runs during static initialization; the constant exists only to trigger these calls. Linked
    // from a static library, this object file must be pulled in by some reference, or nothing is
    // registered.
    registerWindowMain(&windowProgramMain);
    registerOffscreenDrawing(&attachOffscreenDrawing);
    return true;
}();
} // namespace

} // namespace eng
