// The window's frame at 1080 x 2340: 500 sprites over 20 pictures (the same
// 64 x 64 pictures LÖVE draws), drawn by the real renderer into a window of
// the frame's size, then shown.
// Needs a display (tests/engine/render/with-display.sh gives it one).
//
// The figure the goal is judged by is the CPU time of the whole process per
// frame (the GL driver's threads included): `window` is the window's own
// frame, drawn straight into its back buffer as the window does at this size;
// `offscreen` the frame drawn offscreen and copied to the window in a second
// pass, as for a screenshot (and, scaled, for a window of another size).
// Where LÖVE is installed
// (`love` on the PATH), BM_LoveFrame draws the same scene with it in the same
// run (bench/love/main.lua) and reports its own CPU time per frame; every
// benchmark here prints `cpu_ms_per_frame`, the process CPU time per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "engine/director/Director.h"
#include "engine/picture/Texture.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Image.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/window/GlSurface.h"

namespace {

constexpr int kWidth = 1080, kHeight = 2340, kSprites = 500, kPictures = 20;

// The scene's 20 pictures, 64 x 64 as LÖVE makes them: red by picture, green
// and blue in bands of 16, an opaque rim two pixels wide and 85% inside.
// Written once into a folder of this run's own, which is added to the roots.
std::filesystem::path picturesDir() {
    return std::filesystem::temp_directory_path() / ("vestrimo-bench-pictures-" + std::to_string(::getpid()));
}

void writePictures() {
    static bool written = false;
    if (written) return;
    written = true;
    const std::filesystem::path dir = picturesDir();
    std::filesystem::create_directories(dir);
    auto level = [](double v) { return static_cast<uint8_t>(v * 255 + 0.5); };
    for (int p = 0; p < kPictures; ++p) {
        eng::Image img;
        img.width = img.height = 64;
        img.pixels.resize(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool edge = x < 2 || x > 61 || y < 2 || y > 61;
                uint8_t* px = img.at(x, y);
                px[0] = level((p % 5) / 5.0);
                px[1] = level((x % 16) / 16.0);
                px[2] = level((y % 16) / 16.0);
                px[3] = edge ? 255 : level(0.85);
            }
        eng::writePng((dir / ("BenchPicture_" + std::to_string(p) + ".png")).string(), img);
    }
    eng::AssetPaths::addRoot(dir.string());
}

void BM_WindowFrame(benchmark::State& state, bool straight) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under tests/engine/render/with-display.sh)");
        return;
    }
    eng::Director::reset();
    writePictures();
    auto* director = eng::Director::getInstance();
    director->getOpenGLView()->setFrameSize({kWidth, kHeight});
    director->getOpenGLView()->setDesignResolutionSize(640, 1136, eng::ResolutionPolicy::FixedWidth);
    std::string why;
    auto surface = eng::GlSurface::openWindow("bench", eng::Size(kWidth, kHeight),
                                              eng::View::glContextAttrs(), false, false, &why);
    auto made = surface ? eng::GlRenderer::create(surface->loader(), &why) : nullptr;
    if (!made) {
        state.SkipWithError(("no GL window: " + why).c_str());
        eng::Director::reset();
        return;
    }
    eng::GlRenderer* renderer = made.get();
    director->setRenderer(std::move(made));
    auto* scene = eng::Scene::create();
    auto* layer = eng::Layer::create();
    scene->addChild(layer);
    std::mt19937 rng(7);
    for (int i = 0; i < kSprites; ++i) {
        auto* s = eng::Sprite::create("BenchPicture_" + std::to_string(i * kPictures / kSprites) + ".png");
        s->setPosition(static_cast<float>(rng() % 640), static_cast<float>(rng() % 1136));
        s->setRotation(static_cast<float>(rng() % 360));
        s->setOpacity(128 + static_cast<int>(rng() % 128));
        layer->addChild(s);
    }
    director->runWithScene(scene);
    eng::Size drawable = surface->drawableSize();
    renderer->setWindowSize(static_cast<int>(drawable.width), static_cast<int>(drawable.height));
    auto frame = [&] {
        if (!straight) renderer->keepNextFrame();
        director->mainLoop(1.0 / 60);
        renderer->present(static_cast<int>(drawable.width), static_cast<int>(drawable.height));
        surface->swap();
    };
    for (int i = 0; i < 10; ++i)
        frame(); // pictures uploaded, steady state
    if (straight && !renderer->drewStraight()) {
        state.SkipWithError(("the window (" + std::to_string(static_cast<int>(drawable.width)) + "x" +
                             std::to_string(static_cast<int>(drawable.height)) +
                             ") does not take frames straight")
                                .c_str());
    } else {
        std::clock_t cpu = std::clock();
        for (auto _ : state)
            frame();
        state.counters["cpu_ms_per_frame"] = 1000.0 * static_cast<double>(std::clock() - cpu) /
                                             CLOCKS_PER_SEC / static_cast<double>(state.iterations());
    }
    director->setRenderer(nullptr);
    eng::Director::reset();
}
BENCHMARK_CAPTURE(BM_WindowFrame, offscreen, false)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrame, window, true)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// LÖVE on the same scene: its own figure, measured inside it over 300 frames.
void BM_LoveFrame(benchmark::State& state) {
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        std::FILE* love = ::popen("SDL_AUDIODRIVER=dummy love '" VESTRIMO_LOVE_SCENE "' 2>/dev/null", "r");
        if (!love) {
            state.SkipWithError("love cannot be started");
            break;
        }
        char line[256];
        int w = 0, h = 0;
        bool read = false;
        while (std::fgets(line, sizeof line, love))
            if (std::sscanf(line, "window %dx%d cpu_ms_per_frame %lf wall_ms_per_frame %lf", &w, &h, &cpu,
                            &wall) == 4)
                read = true;
        ::pclose(love);
        if (!read || w != kWidth || h != kHeight) {
            state.SkipWithError("love did not report a frame of the scene at 1080x2340");
            break;
        }
    }
    state.counters["cpu_ms_per_frame"] = cpu;
    state.counters["wall_ms_per_frame"] = wall;
}

bool haveLove() {
    return std::system("command -v love >/dev/null 2>&1") == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (haveLove()) benchmark::RegisterBenchmark("BM_LoveFrame", BM_LoveFrame)->Iterations(1)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(picturesDir(), ec);
    return 0;
}
