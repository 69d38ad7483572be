// The frame loop in a real (hidden) window: SDL events pushed from the game's
// own timers come back as touches, keys, background and foreground, and the
// loop keeps to real time. Needs a display (with-display.sh gives it one).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/CalendarClock.h"
#include "engine/platform/desktop/SystemCalendarClock.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Image.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/window/GlSurface.h"
#include "engine/window/Window.h"
#include "tests/engine/render/TestDisplay.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct Seen {
    std::vector<std::pair<TouchPhase, Vec2>> touches; // world points
    std::vector<std::pair<int, bool>> keys;
    int background = 0, foreground = 0;
    Size window;
};

void push(SDL_Event e) {
    SDL_PushEvent(&e);
}

SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event windowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

// The game's frame layout (fixed width on a tall frame) and a layer that
// writes every touch and key it gets into `seen`; the scene is not run yet.
Layer* listeningLayer(Seen& seen, Scene* scene) {
    Director* d = Director::getInstance();
    d->getOpenGLView()->setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    Layer* layer = Layer::create();
    scene->addChild(layer);
    auto* touches = EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [&seen](Touch* t, Event*) {
        seen.touches.emplace_back(TouchPhase::Began, t->getLocation());
        return true;
    };
    touches->onTouchMoved = [&seen](Touch* t, Event*) {
        seen.touches.emplace_back(TouchPhase::Moved, t->getLocation());
    };
    touches->onTouchEnded = [&seen](Touch* t, Event*) {
        seen.touches.emplace_back(TouchPhase::Ended, t->getLocation());
    };
    d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, layer);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&seen](KeyCode k, Event*) { seen.keys.emplace_back(static_cast<int>(k), true); };
    keys->onKeyReleased = [&seen](KeyCode k, Event*) { seen.keys.emplace_back(static_cast<int>(k), false); };
    d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, layer);
    return layer;
}

// Listens to touches and keys, and at set times feeds the window events.
class ProbeApp : public Application {
  public:
    explicit ProbeApp(Seen& seen) : seen_(seen) {}
    bool applicationDidFinishLaunching() override {
        Director* d = Director::getInstance();
        Scene* scene = Scene::create();
        Layer* layer = listeningLayer(seen_, scene);
        // The window shows the frame scaled: find where the frame's middle is.
        layer->scheduleOnce(
            [this](float) {
                SDL_Window* w = SDL_GL_GetCurrentWindow();
                int ww = 0, wh = 0;
                SDL_GetWindowSize(w, &ww, &wh);
                seen_.window = Size(static_cast<float>(ww), static_cast<float>(wh));
                push(mouseButton(SDL_MOUSEBUTTONDOWN, ww / 2, wh / 2));
                push(mouseMotion(ww / 2, wh / 4));
                push(mouseButton(SDL_MOUSEBUTTONUP, ww / 2, wh / 4));
            },
            0.1, "touch");
        layer->scheduleOnce(
            [](float) {
                Trace::emit("probe", "focus");
                push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
                push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
            },
            0.3, "focus");
        layer->scheduleOnce(
            [](float) {
                push(key(SDL_KEYDOWN, SDLK_ESCAPE));
                push(key(SDL_KEYUP, SDLK_ESCAPE));
            },
            0.4, "back");
        d->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {
        ++seen_.background;
        Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        ++seen_.foreground;
        Director::getInstance()->startAnimation();
    }

  private:
    Seen& seen_;
};

TEST(WindowLoop, EventsBecomeTouchesKeysAndFocusChangesInRealTime) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display for a window";
    setenv("SDL_AUDIODRIVER", "dummy", 1); // silent, and no complaints from a machine without sound
    fs::path shot = fs::temp_directory_path() / ("vestrimo-window-" + std::to_string(::getpid()) + ".png");
    Seen seen;
    RunnerOptions options;
    options.frame = {1080, 2340};
    std::vector<TraceEvent> trace;
    options.trace = [&trace](const TraceEvent& e) { trace.push_back(e); };
    WindowOptions window;
    window.hidden = true;
    window.seconds = 0.8;
    window.screenshots = {{0.5, shot.string()}};
    auto start = std::chrono::steady_clock::now();
    int code = runWindowed(
        options, [&] { return std::make_unique<ProbeApp>(seen); }, window);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code == 1 && seen.window.width == 0) {
        // On the project's own test display a window must open.
        if (testDisplayPromised()) FAIL() << "no GL window could be opened on the test display";
        GTEST_SKIP() << "no GL window could be opened";
    }
    EXPECT_EQ(code, 0);

    // The press at the window's middle is the middle of the design area.
    ASSERT_EQ(seen.touches.size(), 3u);
    EXPECT_EQ(seen.touches[0].first, TouchPhase::Began);
    EXPECT_NEAR(seen.touches[0].second.x, 320, 2);
    EXPECT_NEAR(seen.touches[0].second.y, 2340 / 1.6875f / 2, 2);
    EXPECT_EQ(seen.touches[1].first, TouchPhase::Moved);
    EXPECT_EQ(seen.touches[2].first, TouchPhase::Ended);
    EXPECT_NEAR(seen.touches[2].second.y, 2340 / 1.6875f * 3 / 4, 3);

    // Trace lines carry the time of the frame they come from.
    auto probe =
        std::find_if(trace.begin(), trace.end(), [](const TraceEvent& e) { return e.kind == "probe"; });
    ASSERT_NE(probe, trace.end());
    EXPECT_NEAR(probe->time, 0.3, 0.05);

    EXPECT_EQ(seen.background, 1);
    EXPECT_EQ(seen.foreground, 1);
    EXPECT_EQ(seen.keys, (std::vector<std::pair<int, bool>>{{6, true}, {6, false}}));

    // The screenshot is the frame itself, whatever the window's size.
    Image png = readPng(shot.string());
    std::error_code ec;
    fs::remove(shot, ec);
    EXPECT_EQ(png.width, 1080);
    EXPECT_EQ(png.height, 2340);
    EXPECT_LT(seen.window.width, 1080);
    // 0.8 s of frames at the director's interval take about 0.8 s.
    EXPECT_GE(wall, 0.7);
}

// A finger on the touch screen, then the window's close button.
class FingerThenCloseApp : public Application {
  public:
    explicit FingerThenCloseApp(Seen& seen) : seen_(seen) {}
    bool applicationDidFinishLaunching() override {
        Scene* scene = Scene::create();
        Layer* layer = listeningLayer(seen_, scene);
        layer->scheduleOnce(
            [](float) {
                for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
                    SDL_Event e{};
                    e.type = type;
                    e.tfinger.fingerId = 7;
                    e.tfinger.x = 0.5f; // the window's middle, in its own 0..1
                    e.tfinger.y = 0.5f;
                    push(e);
                }
            },
            0.1, "finger");
        layer->scheduleOnce([](float) { push(windowEvent(SDL_WINDOWEVENT_CLOSE)); }, 0.3, "close");
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

  private:
    Seen& seen_;
};

TEST(WindowLoop, FingersAreTouchesAndTheCloseButtonEndsTheRun) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display for a window";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Seen seen;
    RunnerOptions options;
    options.frame = {640, 1136};
    WindowOptions window;
    window.hidden = true;
    window.seconds = 20;
    auto start = std::chrono::steady_clock::now();
    int code = runWindowed(
        options, [&] { return std::make_unique<FingerThenCloseApp>(seen); }, window);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code == 1 && seen.touches.empty()) {
        if (testDisplayPromised()) FAIL() << "no GL window could be opened on the test display";
        GTEST_SKIP() << "no GL window could be opened";
    }
    EXPECT_EQ(code, 0);
    // Closed long before its 20 s.
    EXPECT_LT(wall, 10);
    ASSERT_EQ(seen.touches.size(), 2u);
    EXPECT_EQ(seen.touches[0].first, TouchPhase::Began);
    EXPECT_NEAR(seen.touches[0].second.x, 320, 2);
    EXPECT_NEAR(seen.touches[0].second.y, 568, 2);
    EXPECT_EQ(seen.touches[1].first, TouchPhase::Ended);
}

// Turned, faded boxes on a colour (some erasing): a scene whose straight and
// offscreen frames may round apart in a few samples.
Scene* turnedBoxes(bool erasing) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{30, 60, 90, 255}));
    for (int i = 0; i < 12; ++i) {
        auto* s = Sprite::create("StraightTest_" + std::to_string(i % 3) + ".png");
        s->setPosition(60.0f + 45.0f * static_cast<float>(i), 200.0f + 60.0f * static_cast<float>(i % 5));
        s->setRotation(static_cast<float>(i) * 17.0f);
        s->setOpacity(120 + i * 10);
        if (erasing && i % 4 == 3) s->setBlendFunc(BlendFunc::erase());
        scene->addChild(s, i % 3);
    }
    return scene;
}

// A window of the frame's own size can take the frame straight into its back
// buffer: the same picture as the offscreen frame (a screenshot) but for the
// driver's rounding, which on Mesa's software GL puts a few values one level
// apart (so screenshots keep asking for the offscreen frame).
TEST(WindowFrame, AFrameDrawnStraightIntoTheWindowIsTheOffscreenFrameUpToRounding) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display for a window";
    Director::reset();
    Director* d = Director::getInstance();
    const Size frame{480, 800};
    d->getOpenGLView()->setFrameSize(frame);
    d->getOpenGLView()->setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    std::string why;
    std::unique_ptr<GlSurface> surface =
        GlSurface::openWindow("straight", frame, View::glContextAttrs(), false, true, &why);
    std::unique_ptr<GlRenderer> made = surface ? GlRenderer::create(surface->loader(), &why) : nullptr;
    if (!made) {
        if (testDisplayPromised()) FAIL() << "no GL window on the test display: " << why;
        GTEST_SKIP() << why;
    }
    ASSERT_EQ(surface->drawableSize(), frame);
    GlRenderer* renderer = made.get();
    d->setRenderer(std::move(made));

    // Pictures that are not there (labelled boxes), turned, faded, erasing.
    d->runWithScene(turnedBoxes(true));
    d->mainLoop(0); // offscreen: no window size given
    EXPECT_FALSE(renderer->drewStraight());
    const Image offscreen = renderer->readFrame();

    // Shown in a window of its own size, the offscreen frame is the window's
    // picture pixel for pixel; in a smaller one it is scaled, with bars.
    renderer->present(480, 800);
    EXPECT_TRUE(renderer->readWindow(480, 800).pixels == offscreen.pixels);
    renderer->present(480, 800);
    EXPECT_TRUE(renderer->readWindow(480, 800).pixels == offscreen.pixels) << "shown twice";
    renderer->present(240, 800);
    const Image scaled = renderer->readWindow(240, 800);
    EXPECT_EQ(scaled.at(120, 5)[0], 0); // a bar above the frame
    EXPECT_EQ(scaled.at(120, 400)[2], offscreen.at(240, 400)[2]);

    renderer->setWindowSize(480, 800);
    if (!renderer->windowTakesFrames()) {
        d->setRenderer(nullptr);
        Director::reset();
        if (testDisplayPromised()) FAIL() << "the test display's window cannot take frames straight";
        GTEST_SKIP() << "this window's framebuffer cannot take frames straight";
    }
    d->mainLoop(0); // nothing moves: the same frame again
    EXPECT_TRUE(renderer->drewStraight());
    const Image straight = renderer->readFrame();
    ASSERT_EQ(straight.width, offscreen.width);
    ASSERT_EQ(straight.height, offscreen.height);
    size_t apart = 0;
    int most = 0;
    for (size_t k = 0; k < straight.pixels.size(); ++k) {
        int d = std::abs(straight.pixels[k] - offscreen.pixels[k]);
        apart += d != 0;
        most = std::max(most, d);
    }
    EXPECT_LE(most, 1) << "the straight frame is another picture";
    EXPECT_LE(apart, straight.pixels.size() / 10000) << "the straight frame is another picture";
    // Not a picture of nothing: the frame holds the layer's colour and the boxes.
    EXPECT_EQ(offscreen.at(5, 5)[0], 30);
    size_t boxes = 0;
    for (int y = 0; y < offscreen.height; ++y)
        for (int x = 0; x < offscreen.width; ++x)
            boxes += offscreen.at(x, y)[0] != 30 || offscreen.at(x, y)[2] != 90;
    EXPECT_GT(boxes, 10000u);

    // A frame asked to be kept goes offscreen, the one after straight again;
    // a window of another size gets every frame offscreen.
    renderer->keepNextFrame();
    d->mainLoop(0); // nothing moves: the same frame again
    EXPECT_FALSE(renderer->drewStraight());
    EXPECT_TRUE(renderer->readFrame().pixels == offscreen.pixels);
    d->mainLoop(0); // nothing moves: the same frame again
    EXPECT_TRUE(renderer->drewStraight());
    renderer->setWindowSize(470, 800);
    d->mainLoop(0); // nothing moves: the same frame again
    EXPECT_FALSE(renderer->drewStraight());

    d->setRenderer(nullptr);
    Director::reset();
}

// Notes, frame by frame, whether the frame before went straight into the window.
class StraightProbeApp : public Application {
  public:
    explicit StraightProbeApp(std::vector<std::pair<double, bool>>& seen) : seen_(seen) {}
    bool applicationDidFinishLaunching() override {
        Director::getInstance()->getOpenGLView()->setDesignResolutionSize(640, 1136,
                                                                          ResolutionPolicy::FixedWidth);
        Scene* scene = turnedBoxes(false);
        // Into the background for a while: the window keeps showing its frame.
        scene->scheduleOnce(
            [](float) {
                push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
                SDL_AddTimer(
                    150,
                    [](Uint32, void*) -> Uint32 {
                        push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
                        return 0;
                    },
                    nullptr);
            },
            0.1, "away");
        scene->schedule(
            [this](float) {
                auto* gl = dynamic_cast<GlRenderer*>(Director::getInstance()->getRenderer());
                if (gl && Director::getInstance()->frameCount() > 1)
                    seen_.emplace_back(Director::getInstance()->totalTime() - 1.0 / 60, gl->drewStraight());
            },
            "probe", 0);
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }

  private:
    std::vector<std::pair<double, bool>>& seen_;
};

// In a window of the frame's own size, frames go straight into the window,
// but the frame a screenshot is taken of is drawn offscreen: the screenshot
// is the offscreen picture exactly.
TEST(WindowLoop, AWindowOfTheFramesSizeTakesFramesStraightAndScreenshotsTheOffscreenFrame) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display for a window";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::path shot = fs::temp_directory_path() / ("vestrimo-straight-" + std::to_string(::getpid()) + ".png");
    std::vector<std::pair<double, bool>> seen;
    RunnerOptions options;
    options.frame = {360, 640}; // fits the test display whole
    WindowOptions window;
    window.hidden = true;
    window.seconds = 0.6;
    window.screenshots = {{0.3, shot.string()}};
    int code = runWindowed(
        options, [&] { return std::make_unique<StraightProbeApp>(seen); }, window);
    if (code == 1 && seen.empty()) {
        if (testDisplayPromised()) FAIL() << "no GL window could be opened on the test display";
        GTEST_SKIP() << "no GL window could be opened";
    }
    ASSERT_EQ(code, 0);
    Image png = readPng(shot.string());
    std::error_code ec;
    fs::remove(shot, ec);
    ASSERT_EQ(png.width, 360);
    ASSERT_EQ(png.height, 640);

    // Straight in every frame but two: the screenshot's (the first at 0.3 s
    // or later, which may be asked for one frame early), and the frame shown
    // while in the background, drawn again offscreen (seen by the first frame
    // after it, at 0.1 s of the game's time).
    ASSERT_GT(seen.size(), 20u);
    size_t shotFrames = 0, awayFrames = 0;
    for (const auto& [t, straight] : seen) {
        if (straight) continue;
        if (std::abs(t - 0.1) < 0.5 / 60) {
            ++awayFrames;
        } else {
            ++shotFrames;
            EXPECT_GT(t, 0.3 - 2.5 / 60) << "a frame at " << t << " s went offscreen";
            EXPECT_LT(t, 0.3 + 1.5 / 60) << "a frame at " << t << " s went offscreen";
        }
    }
    EXPECT_EQ(awayFrames, 1u) << "the frame shown in the background was not drawn offscreen";
    EXPECT_GE(shotFrames, 1u);
    EXPECT_LE(shotFrames, 2u);

    // The same scene drawn offscreen on its own is the screenshot, pixel for pixel.
    Director::reset();
    Director* d = Director::getInstance();
    d->getOpenGLView()->setFrameSize({360, 640});
    d->getOpenGLView()->setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    std::string why;
    std::unique_ptr<GlSurface> surface =
        GlSurface::openWindow("offscreen", Size(360, 640), View::glContextAttrs(), false, true, &why);
    std::unique_ptr<GlRenderer> made = surface ? GlRenderer::create(surface->loader(), &why) : nullptr;
    ASSERT_TRUE(made) << why;
    GlRenderer* renderer = made.get();
    d->setRenderer(std::move(made));
    d->runWithScene(turnedBoxes(false));
    d->mainLoop(0);
    ASSERT_FALSE(renderer->drewStraight());
    const Image own = renderer->readFrame();
    size_t apart = 0;
    for (size_t k = 0; k < own.pixels.size() && k < png.pixels.size(); ++k)
        apart += own.pixels[k] != png.pixels[k];
    EXPECT_EQ(apart, 0u) << "the screenshot is not the offscreen frame";
    d->setRenderer(nullptr);
    Director::reset();
}

// Mouse moves within one frame reach the game as one move at the last point,
// between the press and the release.
class MergedMovesApp : public Application {
  public:
    explicit MergedMovesApp(Seen& seen) : seen_(seen) {}
    bool applicationDidFinishLaunching() override {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B{200, 40, 10, 255}));
        Layer* layer = listeningLayer(seen_, scene);
        layer->scheduleOnce(
            [this](float) {
                int ww = 0, wh = 0;
                SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &ww, &wh);
                seen_.window = Size(static_cast<float>(ww), static_cast<float>(wh));
                push(mouseButton(SDL_MOUSEBUTTONDOWN, ww / 2, wh / 2));
                for (int k = 1; k <= 4; ++k)
                    push(mouseMotion(ww / 2, wh / 2 - k * wh / 16));
                push(mouseButton(SDL_MOUSEBUTTONUP, ww / 2, wh / 4));
            },
            0.1, "drag");
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

  private:
    Seen& seen_;
};

TEST(WindowLoop, MovesWithinAFrameArriveAsOneAtTheLastPoint) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display for a window";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::path shot = fs::temp_directory_path() / ("vestrimo-merged-" + std::to_string(::getpid()) + ".png");
    Seen seen;
    RunnerOptions options;
    options.frame = {480, 800}; // fits the test display: the window is the frame's size
    WindowOptions window;
    window.hidden = true;
    window.seconds = 0.5;
    window.screenshots = {{0.3, shot.string()}};
    int code = runWindowed(
        options, [&] { return std::make_unique<MergedMovesApp>(seen); }, window);
    if (code == 1 && seen.window.width == 0) {
        if (testDisplayPromised()) FAIL() << "no GL window could be opened on the test display";
        GTEST_SKIP() << "no GL window could be opened";
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen.window, (Size{480, 800}));
    ASSERT_EQ(seen.touches.size(), 3u);
    EXPECT_EQ(seen.touches[0].first, TouchPhase::Began);
    EXPECT_EQ(seen.touches[1].first, TouchPhase::Moved);
    EXPECT_EQ(seen.touches[2].first, TouchPhase::Ended);
    // The last motion: a quarter of the frame's height above its middle.
    const float designHeight = 800 * 640.0f / 480;
    EXPECT_NEAR(seen.touches[1].second.y, designHeight * 3 / 4, 3);

    Image png = readPng(shot.string());
    std::error_code ec;
    fs::remove(shot, ec);
    ASSERT_EQ(png.width, 480);
    ASSERT_EQ(png.height, 800);
    const uint8_t* mid = png.at(240, 400);
    EXPECT_EQ((std::vector<int>{mid[0], mid[1], mid[2]}), (std::vector<int>{200, 40, 10}));
}

} // namespace

namespace {

// Writes every touch it gets, with its finger and the director's time, as a
// trace line; nothing else.
class ScriptProbeApp : public Application {
  public:
    bool applicationDidFinishLaunching() override {
        Director* d = Director::getInstance();
        d->getOpenGLView()->setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        auto* touches = EventListenerTouchAllAtOnce::create();
        auto log = [](const char* phase) {
            return [phase](const std::vector<Touch*>& all, Event*) {
                for (Touch* t : all) {
                    Vec2 p = t->getLocation();
                    Trace::emit("probe", std::string(phase) + " " + std::to_string(t->getId()) + " " +
                                             std::to_string(static_cast<int>(std::lround(p.x))) + " " +
                                             std::to_string(static_cast<int>(std::lround(p.y))));
                }
            };
        };
        touches->onTouchesBegan = log("began");
        touches->onTouchesMoved = log("moved");
        touches->onTouchesEnded = log("ended");
        d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, layer);
        d->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

const char* kProbeScript = "0.1 tap 320 568\n"
                           "0.2 down 100 200\n"
                           "0.25 move 120 220\n"
                           "0.25 down 500 900 1\n"
                           "0.3 up 120 220\n"
                           "0.35 up 500 900 1\n";

std::vector<std::string> probeLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.find(" probe ") != std::string::npos) out.push_back(l);
    return out;
}

} // namespace

// A script played in the window reaches the game in the same frames, at the
// same points and with the same fingers as in a headless run of it.
TEST(WindowLoop, AScriptPlaysFrameForFrameAsInAHeadlessRun) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display for a window";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ScriptParse parsed = parseScript(kProbeScript);
    ASSERT_TRUE(parsed.ok());
    auto factory = [] { return std::unique_ptr<Application>(new ScriptProbeApp()); };

    std::vector<std::string> headless;
    {
        RunnerOptions options;
        options.frame = {480, 800};
        options.trace = [&headless](const TraceEvent& e) { headless.push_back(e.line()); };
        Runner runner(std::move(options), factory);
        ASSERT_TRUE(runner.launched());
        scheduleScript(runner, parsed.events, [](const std::vector<std::string>&) {});
        runner.advanceSeconds(0.5);
    }
    headless = probeLines(headless);
    ASSERT_EQ(headless.size(), 7u);

    std::vector<std::string> windowed;
    RunnerOptions options;
    options.frame = {480, 800};
    options.trace = [&windowed](const TraceEvent& e) { windowed.push_back(e.line()); };
    WindowOptions window;
    window.hidden = true;
    window.seconds = 0.5;
    window.script = parsed.events;
    int code = runWindowed(options, factory, window);
    if (code == 1 && windowed.empty()) {
        if (testDisplayPromised()) FAIL() << "no GL window could be opened on the test display";
        GTEST_SKIP() << "no GL window could be opened";
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(probeLines(windowed), headless);
}

namespace {

// What the calendar clock said when the application launched.
struct CalendarSeen {
    bool launched = false;
    bool system = false;
    int64_t seconds = -1;
};

class CalendarProbeApp : public Application {
  public:
    explicit CalendarProbeApp(CalendarSeen& seen) : seen_(seen) {}
    bool applicationDidFinishLaunching() override {
        seen_.launched = true;
        seen_.system = dynamic_cast<SystemCalendarClock*>(&CalendarClock::instance()) != nullptr;
        seen_.seconds = calendarSeconds();
        Director::getInstance()->runWithScene(Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

  private:
    CalendarSeen& seen_;
};

// The window program reads the real calendar; given a launch time, it reads
// the calendar as a headless run of the same arguments does.
TEST(WindowProgram, ReadsTheSystemsCalendarUnlessGivenALaunchTime) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display for a window";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path store =
        fs::temp_directory_path() / ("window-calendar-" + std::to_string(::getpid()) + ".txt");
    ProgramOptions options;
    options.frame = {320, 568};
    options.seconds = 0.1;
    options.store = store.string();
    auto run = [&](CalendarSeen& seen) {
        return windowProgramMain(options, "/nowhere", [&seen] {
            return std::unique_ptr<Application>(new CalendarProbeApp(seen));
        });
    };

    CalendarSeen real;
    const auto before = static_cast<int64_t>(std::time(nullptr));
    const int code = run(real);
    const auto after = static_cast<int64_t>(std::time(nullptr));
    if (code == 1 && !real.launched) {
        if (testDisplayPromised()) FAIL() << "no GL window could be opened on the test display";
        GTEST_SKIP() << "no GL window could be opened";
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(real.system);
    EXPECT_GE(real.seconds, before);
    EXPECT_LE(real.seconds, after);

    options.launchTime = 1234;
    CalendarSeen given;
    EXPECT_EQ(run(given), 0);
    EXPECT_TRUE(given.launched);
    EXPECT_FALSE(given.system);
    EXPECT_EQ(given.seconds, 1234);

    std::error_code ec;
    fs::remove(store, ec);
    fs::remove(store.string() + ".tmp", ec);
}

} // namespace
