// The renderer on a real GL context (Mesa's software GL under a private
// Xvfb, or EGL without a display): frames are read back and checked by their
// pixels. Without any GL context every test here skips and says why, unless
// the private display is up (VESTRIMO_TEST_DISPLAY): then it fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/clipping/ClippingNode.h"
#include "engine/director/Director.h"
#include "engine/label/Label.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Image.h"
#include "engine/render/TextRasterizer.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/runner/Runner.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "engine/window/GlSurface.h"
#include "engine/window/Window.h"
#include "tests/engine/render/TestDisplay.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr Color3B kBackground{0, 0, 80};

// The game's screen adaptation (design 640 x 1136, fixed width for frames
// at or narrower than that aspect, else fixed height), then the test's scene.
class SceneApp : public Application {
  public:
    explicit SceneApp(std::function<Scene*()> build) : build_(std::move(build)) {}
    bool applicationDidFinishLaunching() override {
        View* view = Director::getInstance()->getOpenGLView();
        Size f = view->getFrameSize();
        view->setDesignResolutionSize(640, 1136,
                                      640.0f / 1136 >= f.width / f.height ? ResolutionPolicy::FixedWidth
                                                                          : ResolutionPolicy::FixedHeight);
        Director::getInstance()->runWithScene(build_());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

  private:
    std::function<Scene*()> build_;
};

// A scene with the background colour over its whole visible area.
Scene* backgroundScene() {
    Scene* scene = Scene::create();
    Size v = Director::getInstance()->getVisibleSize();
    scene->addChild(
        LayerColor::create(Color4B{kBackground.r, kBackground.g, kBackground.b, 255}, v.width, v.height));
    return scene;
}

// The content layer every game scene puts its design-space nodes in.
Layer* contentLayer(Scene* scene) {
    Layer* content = Layer::create();
    Size v = Director::getInstance()->getVisibleSize();
    content->setPosition(0, (v.height - 1136) / 2);
    scene->addChild(content);
    return content;
}

struct Rgb {
    int r, g, b;
};

Rgb pixel(const Image& img, float x, float y) {
    int ix = std::clamp(static_cast<int>(x), 0, img.width - 1),
        iy = std::clamp(static_cast<int>(y), 0, img.height - 1);
    const uint8_t* p = img.at(ix, iy);
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want ("
                                         << want.r << "," << want.g << "," << want.b << ")";
}

const Rgb kBg{kBackground.r, kBackground.g, kBackground.b};

class GlRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        assets =
            fs::temp_directory_path() / ("vestrimo-render-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(assets);
        std::ofstream(assets / "pictures.tsv") << "box_a.png\t200\t100\nbox_b.png\t120\t160\n";
        writeDot();
        writeTwoTone();
        writeHole();
    }
    void TearDown() override {
        drawing.reset();
        runner.reset();
        std::error_code ec;
        fs::remove_all(assets, ec);
    }

    // Starts the app on a frame with offscreen drawing; false (and the
    // reason in `why`) without a GL context.
    bool start(Size frame, std::function<Scene*()> build, std::vector<ScreenshotRequest> shots = {}) {
        drawing.reset();
        runner.reset();
        RunnerOptions options;
        options.frame = frame;
        options.assetRoots = {assets.string()};
        runner = std::make_unique<Runner>(options, [build] { return std::make_unique<SceneApp>(build); });
        std::ostringstream err;
        drawing = attachOffscreenDrawing(*runner, shots, err, why);
        return drawing != nullptr;
    }
    GlRenderer& gl() { return *dynamic_cast<GlRenderer*>(Director::getInstance()->getRenderer()); }
    Image frameAfter(double seconds) {
        runner->advanceSeconds(seconds);
        return gl().readFrame();
    }
    // World point to frame pixel (top-left origin).
    static Vec2 px(Vec2 world) { return Director::getInstance()->getOpenGLView()->worldToFrame(world); }

    void writeImage(const std::string& name, int w, int h,
                    const std::function<void(int, int, uint8_t*)>& fill) {
        Image img;
        img.width = w;
        img.height = h;
        img.pixels.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fill(x, y, img.at(x, y));
        ASSERT_TRUE(writePng((assets / name).string(), img));
    }
    // A white disc of radius 18 in a 40 x 40 picture.
    void writeDot() {
        writeImage("dot.png", 40, 40, [](int x, int y, uint8_t* p) {
            float dx = x + 0.5f - 20, dy = y + 0.5f - 20;
            bool in = dx * dx + dy * dy <= 18 * 18;
            p[0] = p[1] = p[2] = 255;
            p[3] = in ? 255 : 0;
        });
    }
    // 20 x 20: top half red; bottom-left blue; bottom-right white at half alpha.
    void writeTwoTone() {
        writeImage("two_tone.png", 20, 20, [](int x, int y, uint8_t* p) {
            if (y < 10)
                p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
            else if (x < 10)
                p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
            else
                p[0] = p[1] = p[2] = 255, p[3] = 128;
        });
    }
    // 64 x 64: an opaque 32 x 32 centre, a faint ring 8 wide round it, clear outside.
    void writeHole() {
        writeImage("hole.png", 64, 64, [](int x, int y, uint8_t* p) {
            auto in = [&](int lo, int hi) { return x >= lo && x < hi && y >= lo && y < hi; };
            p[0] = p[1] = p[2] = 255;
            p[3] = in(16, 48) ? 255 : in(8, 56) ? 100 : 0;
        });
    }

    fs::path assets;
    std::unique_ptr<Runner> runner;
    std::unique_ptr<OffscreenDrawing> drawing;
    std::string why;
};

// Skips the test without GL, or fails it when GL was promised.
#define SKIP_WITHOUT_GL(why)                                                                                 \
    do {                                                                                                     \
        if (testDisplayPromised()) FAIL() << "no GL context on the test display: " << (why);                 \
        GTEST_SKIP() << "no GL context: " << (why);                                                          \
    } while (0)

#define START_OR_SKIP(...)                                                                                   \
    do {                                                                                                     \
        if (!start(__VA_ARGS__)) SKIP_WITHOUT_GL(why);                                                       \
    } while (0)

// Stand-in boxes land where the view maps them, on a plain and a tall frame,
// in the screenshots the headless program writes.
TEST_F(GlRenderTest, StandInBoxesLandWhereTheViewPutsThemOnEachFrame) {
    const Size frames[] = {{640, 1136}, {1080, 2340}};
    for (Size frame : frames) {
        SCOPED_TRACE(std::to_string(static_cast<int>(frame.width)) + "x" +
                     std::to_string(static_cast<int>(frame.height)));
        Sprite *a = nullptr, *b = nullptr;
        std::string shotFile = (assets / "shot.png").string();
        START_OR_SKIP(frame,
                      [&] {
                          Scene* scene = backgroundScene();
                          Layer* content = contentLayer(scene);
                          a = Sprite::create("box_a.png");
                          a->setPosition(320, 568);
                          b = Sprite::create("box_b.png");
                          b->setPosition(100, 1000);
                          content->addChild(a);
                          content->addChild(b);
                          return scene;
                      },
                      {{0.25, shotFile}});
        runner->advanceSeconds(0.5);
        EXPECT_EQ(drawing->failures(), 0);
        Image shot = readPng(shotFile);
        ASSERT_EQ(shot.width, static_cast<int>(frame.width));
        ASSERT_EQ(shot.height, static_cast<int>(frame.height));

        for (Sprite* s : {a, b}) {
            SCOPED_TRACE(s->pictureName());
            Rect r = Director::getInstance()->getOpenGLView()->worldRectToFrame(s->getWorldBoundingBox());
            StandInColor c = standInColor(s->pictureName());
            float k = kStandInAlpha / 255.0f;
            Rgb fill{static_cast<int>(c.r * k + kBg.r * (1 - k)), static_cast<int>(c.g * k + kBg.g * (1 - k)),
                     static_cast<int>(c.b * k + kBg.b * (1 - k))};
            float inset = 8;
            // Inside, near the corners (clear of the name in the middle): the translucent fill.
            for (Vec2 p :
                 {Vec2{r.minX() + inset, r.minY() + inset}, Vec2{r.maxX() - inset, r.minY() + inset},
                  Vec2{r.minX() + inset, r.maxY() - inset}, Vec2{r.maxX() - inset, r.maxY() - inset}})
                EXPECT_TRUE(near(pixel(shot, p.x, p.y), fill, 4)) << p.x << "," << p.y;
            // Just outside each edge: the background.
            float mx = r.midX(), my = r.minY() + r.size.height * 0.15f;
            for (Vec2 p : {Vec2{r.minX() - 3, my}, Vec2{r.maxX() + 3, my}, Vec2{mx, r.minY() - 3},
                           Vec2{mx, r.maxY() + 3}})
                EXPECT_TRUE(near(pixel(shot, p.x, p.y), kBg, 2)) << p.x << "," << p.y;
            // The box's left and right edges, found along a row.
            int row = static_cast<int>(my), first = -1, last = -1;
            for (int x = 0; x < shot.width; ++x)
                if (!near(pixel(shot, static_cast<float>(x), static_cast<float>(row)), kBg, 8)) {
                    if (first < 0) first = x;
                    last = x;
                }
            EXPECT_NEAR(first, r.minX(), 2);
            EXPECT_NEAR(last + 1, r.maxX(), 2);
            // The name is written in the middle: some dark pixels there.
            int dark = 0;
            for (int x = static_cast<int>(r.minX() + inset); x < r.maxX() - inset; ++x) {
                Rgb p = pixel(shot, static_cast<float>(x), r.midY());
                if (p.r + p.g + p.b < (fill.r + fill.g + fill.b) / 2) ++dark;
            }
            EXPECT_GT(dark, 3);
        }
        drawing.reset();
        runner.reset();
    }
}

TEST_F(GlRenderTest, PicturesAreReadTopRowFirstAndPremultiplied) {
    START_OR_SKIP({640, 1136}, [] {
        Scene* scene = backgroundScene();
        Sprite* s = Sprite::create("two_tone.png");
        s->setPosition(500, 200);
        s->setScale(4); // 80 x 80
        scene->addChild(s);
        return scene;
    });
    Image f = frameAfter(0.1);
    Vec2 top = px({500, 220}), lowLeft = px({480, 180}), lowRight = px({520, 180});
    EXPECT_TRUE(near(pixel(f, top.x, top.y), {255, 0, 0}, 2));
    EXPECT_TRUE(near(pixel(f, lowLeft.x, lowLeft.y), {0, 0, 255}, 2));
    // Half-transparent white over the background blends, it does not add.
    EXPECT_TRUE(near(pixel(f, lowRight.x, lowRight.y), {128, 128, 128 + kBg.b * 127 / 255}, 3));
}

// An erase stroke on a render texture: stamps with the blend (0, 771) clear
// its pixels, and the scene shows through the hole.
TEST_F(GlRenderTest, EraseStampsClearTheRenderTexture) {
    RenderTexture* rt = nullptr;
    START_OR_SKIP({640, 1136}, [&] {
        Scene* scene = backgroundScene();
        rt = RenderTexture::create(200, 200);
        rt->setPosition(320, 300); // covers world (220..420, 200..400)
        scene->addChild(rt);
        rt->clear(1, 0, 0, 1);
        return scene;
    });
    runner->advanceSeconds(0.05);
    Sprite* dot = Sprite::create("dot.png");
    rt->begin();
    for (float x = 40; x <= 160; x += 8) {
        Sprite* stamp = Sprite::createWithTexture(dot->getTexture());
        stamp->setBlendFunc(BlendFunc::erase());
        stamp->setPosition(x, 100);
        rt->visit(stamp);
    }
    rt->end();
    Image f = frameAfter(0.05);
    Image t = gl().readTarget(*rt);
    ASSERT_FALSE(t.empty());
    float s = t.width / 200.0f;
    auto alphaAt = [&](float x, float y) {
        return t.at(static_cast<int>(x * s), static_cast<int>((200 - y) * s))[3];
    };
    EXPECT_LE(alphaAt(100, 100), 2); // on the stroke
    EXPECT_LE(alphaAt(45, 105), 2);
    EXPECT_EQ(alphaAt(100, 170), 255); // well above it
    EXPECT_EQ(alphaAt(190, 100), 255); // past its end
    // On screen: the background through the hole, red elsewhere.
    Vec2 hole = px({320, 300}), kept = px({320, 370});
    EXPECT_TRUE(near(pixel(f, hole.x, hole.y), kBg, 2));
    EXPECT_TRUE(near(pixel(f, kept.x, kept.y), {255, 0, 0}, 2));
}

// A render texture that nothing was ever drawn into gets its target the
// first time a frame shows it; what that frame draws after it still lands.
TEST_F(GlRenderTest, AFreshRenderTextureKeepsTheRestOfItsFrame) {
    Sprite* box = nullptr;
    START_OR_SKIP({640, 1136}, [&] {
        Scene* scene = backgroundScene();
        RenderTexture* rt = RenderTexture::create(100, 100);
        rt->setPosition(320, 300);
        scene->addChild(rt);
        box = Sprite::create("box_a.png");
        box->setPosition(320, 800);
        scene->addChild(box);
        return scene;
    });
    Image f = frameAfter(0);
    Vec2 p = px({320 - 90, 800 - 40});
    StandInColor c = standInColor("box_a.png");
    float k = kStandInAlpha / 255.0f;
    Rgb fill{static_cast<int>(c.r * k + kBg.r * (1 - k)), static_cast<int>(c.g * k + kBg.g * (1 - k)),
             static_cast<int>(c.b * k + kBg.b * (1 - k))};
    EXPECT_TRUE(near(pixel(f, p.x, p.y), fill, 4));
    // The render texture itself is clear: the background shows through it.
    Vec2 q = px({320, 300});
    EXPECT_TRUE(near(pixel(f, q.x, q.y), kBg, 2));
}

TEST_F(GlRenderTest, RenderNowAppliesVisitsAtOnce) {
    RenderTexture* rt = nullptr;
    START_OR_SKIP({640, 1136}, [&] {
        Scene* scene = backgroundScene();
        rt = RenderTexture::create(100, 100);
        rt->setPosition(320, 568);
        scene->addChild(rt);
        return scene;
    });
    runner->advanceSeconds(0.05);
    LayerColor* green = LayerColor::create(Color4B{0, 255, 0, 255}, 50, 100);
    rt->clear(0, 0, 0, 0);
    rt->begin();
    rt->visit(green);
    rt->end();
    rt->renderNow();
    EXPECT_TRUE(rt->pendingCommands().empty());
    Image t = gl().readTarget(*rt);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.at(t.width / 4, t.height / 2)[1], 255);   // the left half is green
    EXPECT_EQ(t.at(t.width * 3 / 4, t.height / 2)[3], 0); // the right half still clear
}

TEST_F(GlRenderTest, ClippingNodesCutByTheirStencilsAlpha) {
    struct Case {
        bool inverted;
        float threshold;
        bool centre, ring, outside; // green shows there
    };
    const Case cases[] = {
        {false, 1, true, false, false},
        {false, 0, true, true, false},
        {true, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inverted ? "inverted" : "plain") + " threshold " +
                     std::to_string(c.threshold));
        START_OR_SKIP({640, 1136}, [&] {
            Scene* scene = backgroundScene();
            Sprite* stencil = Sprite::create("hole.png");
            ClippingNode* clip = ClippingNode::create(stencil);
            clip->setInverted(c.inverted);
            clip->setAlphaThreshold(c.threshold);
            clip->setPosition(320, 800);
            LayerColor* green = LayerColor::create(Color4B{0, 255, 0, 255}, 200, 200);
            green->setPosition(-100, -100);
            clip->addChild(green);
            scene->addChild(clip);
            return scene;
        });
        Image f = frameAfter(0.05);
        auto isGreen = [&](Vec2 world) {
            Vec2 p = px(world);
            return near(pixel(f, p.x, p.y), {0, 255, 0}, 2);
        };
        auto isBg = [&](Vec2 world) {
            Vec2 p = px(world);
            return near(pixel(f, p.x, p.y), kBg, 2);
        };
        EXPECT_TRUE(c.centre ? isGreen({320, 800}) : isBg({320, 800}));
        EXPECT_TRUE(c.ring ? isGreen({340, 800}) : isBg({340, 800}));
        EXPECT_TRUE(c.outside ? isGreen({380, 800}) : isBg({380, 800}));
        drawing.reset();
        runner.reset();
    }
}

TEST_F(GlRenderTest, ScrollViewsShowTheirContentOnlyInsideTheView) {
    START_OR_SKIP({640, 1136}, [] {
        Scene* scene = backgroundScene();
        ScrollView* view = ScrollView::create(Size(100, 100));
        view->setPosition(100, 100);
        view->addChild(LayerColor::create(Color4B{255, 255, 0, 255}, 300, 300));
        view->setContentSize(Size(300, 300));
        scene->addChild(view);
        return scene;
    });
    Image f = frameAfter(0.05);
    Vec2 in = px({150, 150}), right = px({250, 150}), above = px({150, 250});
    EXPECT_TRUE(near(pixel(f, in.x, in.y), {255, 255, 0}, 2));
    EXPECT_TRUE(near(pixel(f, right.x, right.y), kBg, 2));
    EXPECT_TRUE(near(pixel(f, above.x, above.y), kBg, 2));
}

TEST_F(GlRenderTest, LabelsWriteTheirText) {
    Label* label = nullptr;
    START_OR_SKIP({1080, 2340}, [&] {
        Scene* scene = backgroundScene();
        label = Label::create("Hello", "", 40);
        label->setPosition(320, 900);
        scene->addChild(label);
        return scene;
    });
    Image f = frameAfter(0.05);
    Rect r = Director::getInstance()->getOpenGLView()->worldRectToFrame(label->getWorldBoundingBox());
    int bright = 0, outside = 0;
    for (int y = static_cast<int>(r.minY()); y < r.maxY(); ++y)
        for (int x = static_cast<int>(r.minX()); x < r.maxX(); ++x)
            if (pixel(f, static_cast<float>(x), static_cast<float>(y)).r > 200) ++bright;
    for (int x = 0; x < f.width; ++x)
        if (pixel(f, static_cast<float>(x), r.minY() - 40).r > 200) ++outside;
    EXPECT_GT(bright, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(GlRenderTest, FadeGoesThroughItsColourFromTheOldSceneToTheNew) {
    START_OR_SKIP({640, 1136}, [] {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B{255, 0, 0, 255}));
        return scene;
    });
    runner->at(0.1, [] {
        Scene* next = Scene::create();
        next->addChild(LayerColor::create(Color4B{0, 0, 255, 255}));
        Director::getInstance()->replaceScene(TransitionFade::create(1.0, next, Color3B::white()));
    });
    struct Step {
        double at;
        Rgb want;
        int tolerance;
    };
    // About 0.2, 0.5 and 0.8 of the way through.
    const Step steps[] = {
        {0.3, {255, 102, 102}, 12},
        {0.6, {255, 255, 255}, 12},
        {0.9, {102, 102, 255}, 12},
        {1.4, {0, 0, 255}, 1},
    };
    for (const Step& s : steps) {
        runner->advanceSeconds(s.at - runner->now());
        Image f = gl().readFrame();
        EXPECT_TRUE(near(pixel(f, 320, 568), s.want, s.tolerance)) << "at " << s.at;
    }
}

// The same drawing through EGL with no display at all.
TEST(GlRenderEgl, DrawsWithoutAnyDisplay) {
    std::string why;
    std::unique_ptr<GlSurface> surface = GlSurface::openOffscreen(GlSurface::Offscreen::Egl, &why);
    if (!surface) GTEST_SKIP() << "no EGL context: " << why;
    std::unique_ptr<GlRenderer> renderer = GlRenderer::create(surface->loader(), &why);
    ASSERT_NE(renderer, nullptr) << why;
    Director::reset();
    Director* d = Director::getInstance();
    d->getOpenGLView()->setFrameSize({320, 480});
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{0, 200, 0, 255}, 100, 100));
    d->runWithScene(scene);
    GlRenderer* gl = renderer.get();
    d->setRenderer(std::move(renderer));
    d->mainLoop(0);
    Image f = gl->readFrame();
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 480);
    Vec2 in = d->getOpenGLView()->worldToFrame({50, 50}), out = d->getOpenGLView()->worldToFrame({300, 300});
    EXPECT_TRUE(near(pixel(f, in.x, in.y), {0, 200, 0}, 1)); // the bottom-left square
    EXPECT_TRUE(near(pixel(f, out.x, out.y), {0, 0, 0}, 1));
    d->setRenderer(nullptr);
    Director::reset();
}

#ifdef VESTRIMO_PROGRAM
// The program's own --screenshot-at with --headless: whatever application it
// runs (the game's title once it exists), the frame is written at its size.
TEST(ProgramScreenshot, HeadlessRunWritesTheFrameAtItsSize) {
    fs::path file = fs::temp_directory_path() / ("vestrimo-shot-" + std::to_string(::getpid()) + ".png");
    fs::path log = file;
    log.replace_extension(".log");
    std::string command = std::string("'") + VESTRIMO_PROGRAM +
                          "' --headless --frame 1080x2340 --seconds 1 --screenshot-at 0.5 '" + file.string() +
                          "' > /dev/null 2> '" + log.string() + "'";
    int status = std::system(command.c_str());
    Image shot = readPng(file.string());
    std::string messages;
    std::getline(std::ifstream(log), messages, '\0');
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(log, ec);
    if (messages.find("cannot take screenshots") != std::string::npos) SKIP_WITHOUT_GL(messages);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << messages;
    EXPECT_EQ(shot.width, 1080);
    EXPECT_EQ(shot.height, 2340);

    // A screenshot due after the run's end is a failure, and says so.
    command = std::string("'") + VESTRIMO_PROGRAM + "' --headless --seconds 0.5 --screenshot-at 0.2 '" +
              file.string() + "' --screenshot-at 2 '" + file.string() + "' > /dev/null 2> '" + log.string() +
              "'";
    status = std::system(command.c_str());
    messages.clear();
    std::getline(std::ifstream(log), messages, '\0');
    fs::remove(file, ec);
    fs::remove(log, ec);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << command << "\n" << messages;
    EXPECT_NE(messages.find("1 screenshot(s) not taken: the run ended first"), std::string::npos) << messages;
}

// The game itself through the program: screenshots of the title and of a
// level on two frame shapes, each checked for a few known stand-in boxes at
// the places the same run's node dump gives them. Inside a box, near its
// bottom corners, is its translucent fill over the picture beneath (or the
// black frame); just outside, that picture alone.
struct KnownBox {
    std::string name, under; // under: the picture beneath, empty for the black frame
};

struct GameShot {
    const char* what;
    bool enterLevel; // play on the title, then on the level map
    std::vector<KnownBox> boxes;
};

// A box's fill over `under`, as the renderer blends a premultiplied picture.
Rgb overlay(const std::string& name, Rgb under) {
    StandInColor c = standInColor(name);
    float k = kStandInAlpha / 255.0f;
    return {static_cast<int>(std::lround(c.r * k + under.r * (1 - k))),
            static_cast<int>(std::lround(c.g * k + under.g * (1 - k))),
            static_cast<int>(std::lround(c.b * k + under.b * (1 - k)))};
}

// The world box of the sprite showing `name` in a dump, if it is there.
std::optional<Rect> dumpedBox(const std::string& dump, const std::string& name) {
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        if (line.find("Sprite name=" + name + " ") == std::string::npos) continue;
        size_t at = line.find(" box=");
        float x, y, w, h;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, " box=%f,%f,%f,%f", &x, &y, &w, &h) == 4)
            return Rect(x, y, w, h);
    }
    return std::nullopt;
}

TEST(ProgramScreenshot, TheTitleAndALevelShowTheirBoxesWhereTheDumpPutsThem) {
    const GameShot shots[] = {
        {"title",
         false,
         {{"RateUsBtn.png", "MainScreenBg.png"}, {"MainScreenCHarcter.png", "MainScreenBg.png"}}},
        {"level 1", true, {{"SettingItem1.png", "SpaView_Bg.png"}, {"SpaTowelPanle.png", "SpaView_Bg.png"}}},
    };
    const Size frames[] = {{640, 1136}, {1080, 2340}};
    const fs::path dir = fs::temp_directory_path() / ("vestrimo-game-shots-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (Size frame : frames) {
        const int fw = static_cast<int>(frame.width), fh = static_cast<int>(frame.height);
        // Both frames are at least as tall as the design: the width fills them
        // and the design area sits in the middle of the visible height.
        const float scale = frame.width / 640, lift = (frame.height / scale - 1136) / 2;
        for (const GameShot& shot : shots) {
            SCOPED_TRACE(std::string(shot.what) + " on " + std::to_string(fw) + "x" + std::to_string(fh));
            const fs::path script = dir / "script.txt", png = dir / "shot.png", out = dir / "out.txt";
            {
                std::ofstream file(script);
                if (shot.enterLevel)
                    file << "2.0 tap 155 " << 525 + lift << "\n3.5 tap 310 " << 120 + lift << "\n";
            }
            std::string command = std::string("'") + VESTRIMO_PROGRAM + "' --headless --frame " +
                                  std::to_string(fw) + "x" + std::to_string(fh) + " --script '" +
                                  script.string() + "' --seconds 7 --dump-at 6.9 --screenshot-at 6.9 '" +
                                  png.string() + "' > '" + out.string() + "' 2>&1";
            int status = std::system(command.c_str());
            std::string output;
            std::getline(std::ifstream(out), output, '\0');
            if (output.find("cannot take screenshots") != std::string::npos) SKIP_WITHOUT_GL(output);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << output;
            Image image = readPng(png.string());
            ASSERT_EQ(image.width, fw);
            ASSERT_EQ(image.height, fh);

            for (const KnownBox& box : shot.boxes) {
                SCOPED_TRACE(box.name);
                std::optional<Rect> world = dumpedBox(output, box.name);
                ASSERT_TRUE(world) << output;
                Rgb beneath{0, 0, 0};
                if (!box.under.empty()) beneath = overlay(box.under, beneath);
                const Rgb fill = overlay(box.name, beneath);
                // Frame pixels, top-left origin.
                const float x0 = world->minX() * scale, x1 = world->maxX() * scale;
                const float bottom = fh - world->minY() * scale;
                const float inset = 8, outset = 4;
                auto onFrame = [&](float x, float y) { return x >= 0 && y >= 0 && x < fw && y < fh; };
                int checked = 0;
                auto expectAt = [&](Vec2 p, Rgb want) {
                    if (!onFrame(p.x, p.y)) return;
                    ++checked;
                    EXPECT_TRUE(near(pixel(image, p.x, p.y), want, 4)) << p.x << "," << p.y;
                };
                expectAt({x0 + inset, bottom - inset}, fill);
                expectAt({x1 - inset, bottom - inset}, fill);
                expectAt({x0 - outset, bottom - inset}, beneath);
                expectAt({x0 + inset, bottom + outset}, beneath);
                EXPECT_GE(checked, 2);
            }
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
#endif

} // namespace
