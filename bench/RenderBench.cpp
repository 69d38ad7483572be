// The renderer's CPU side: building one frame's draw list (every vertex and
// batch of the frame) for a scene of 500 sprites over 20 pictures. Goal:
// under 1 ms a frame, and no more draw calls than there are picture or blend
// changes along the draw order.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/render/DrawList.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr int kSprites = 500;
constexpr int kPictures = 20;

enum class Layout { Grouped, Shuffled };

// 500 sprites over 20 pictures in a layer under the scene, turned, scaled
// and faded a little each. Grouped: the sprites of a picture come one after
// another (as a tray or a row of cells does); shuffled: pictures in random
// order, the worst case for batching. Every tenth sprite erases.
eng::Scene* makeScene(Layout layout) {
    eng::Director::reset();
    eng::Director::getInstance();
    auto* scene = eng::Scene::create();
    auto* layer = eng::Layer::create();
    scene->addChild(layer);
    std::mt19937 rng(7);
    std::vector<int> pictures;
    for (int i = 0; i < kSprites; ++i)
        pictures.push_back(i * kPictures / kSprites);
    if (layout == Layout::Shuffled) std::shuffle(pictures.begin(), pictures.end(), rng);
    for (int i = 0; i < kSprites; ++i) {
        auto* s = eng::Sprite::create("BenchPicture_" + std::to_string(pictures[i]) + ".png");
        s->setPosition(static_cast<float>(rng() % 640), static_cast<float>(rng() % 1136));
        s->setRotation(static_cast<float>(rng() % 360));
        s->setScale(0.5f + static_cast<float>(rng() % 100) / 100);
        s->setOpacity(128 + static_cast<int>(rng() % 128));
        if (i % 10 == 9) s->setBlendFunc(eng::BlendFunc::erase());
        layer->addChild(s);
    }
    scene->retain();
    return scene;
}

// Runs of consecutive sprites with the same picture and blend along the draw order.
size_t runsInDrawOrder(eng::Scene* scene) {
    size_t runs = 0;
    const eng::Texture* lastTexture = nullptr;
    eng::BlendFunc lastBlend{0xFFFFFFFFu, 0xFFFFFFFFu};
    for (const eng::DrawItem& item : eng::drawOrder(scene)) {
        auto* s = dynamic_cast<eng::Sprite*>(item.node);
        if (!s) continue;
        if (s->getTexture() != lastTexture || !(s->getBlendFunc() == lastBlend)) ++runs;
        lastTexture = s->getTexture();
        lastBlend = s->getBlendFunc();
    }
    return runs;
}

void BM_BuildFrame(benchmark::State& state, Layout layout) {
    eng::Scene* scene = makeScene(layout);
    eng::FrameBuilder builder;
    const eng::Rect frame(0, 0, 640, 1136);
    for (auto _ : state) {
        builder.buildFrame(scene, nullptr, 0, eng::Color3B::black(), frame);
        benchmark::DoNotOptimize(builder.list().vertices.data());
    }
    size_t calls = builder.list().drawCalls(), runs = runsInDrawOrder(scene);
    state.counters["draw_calls"] = static_cast<double>(calls);
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["vertices"] = static_cast<double>(builder.list().vertices.size());
    if (calls > runs) state.SkipWithError("more draw calls than picture or blend changes in draw order");
    if (builder.list().vertices.size() != static_cast<size_t>(kSprites) * 6)
        state.SkipWithError("not every sprite was drawn");
    scene->release();
    eng::Director::reset();
}

BENCHMARK_CAPTURE(BM_BuildFrame, grouped, Layout::Grouped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildFrame, shuffled, Layout::Shuffled)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
