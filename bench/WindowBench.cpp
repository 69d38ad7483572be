// The window's frame at 1080 x 2340: 500 sprites over 20 pictures, drawn by
// the real renderer into a window of the frame's size, then shown.
// Needs a display (tests/engine/render/with-display.sh gives it one).
//
// The figure the goal is judged by is the CPU time of the whole process per
// frame (the GL driver's threads included): `offscreen` is the frame drawn
// offscreen and copied to the window in a second pass, `straight` the frame
// drawn straight into the window's back buffer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "engine/director/Director.h"
#include "engine/render/GlRenderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/window/GlSurface.h"

namespace {

constexpr int kWidth = 1080, kHeight = 2340, kSprites = 500, kPictures = 20;

void BM_WindowFrame(benchmark::State& state, bool straight) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under tests/engine/render/with-display.sh)");
        return;
    }
    eng::Director::reset();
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
        for (auto _ : state)
            frame();
    }
    director->setRenderer(nullptr);
    eng::Director::reset();
}
BENCHMARK_CAPTURE(BM_WindowFrame, offscreen, false)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrame, straight, true)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
