// The engine's per-frame costs. Goal for each: under 1% of a 1/60 s frame
// (about 167 microseconds) on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/action/Ease.h"
#include "engine/director/Director.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// Places sprite `i` of `count` on a grid over the 640 x 1136 design area.
eng::Vec2 gridPosition(int i, int count) {
    int columns = static_cast<int>(std::ceil(std::sqrt(count * 640.0 / 1136.0)));
    int rows = (count + columns - 1) / columns;
    float dx = 640.0f / columns, dy = 1136.0f / rows;
    return {dx * (i % columns + 0.5f), dy * (i / columns + 0.5f)};
}

// One frame of a scene of 500 sprites, each repeating a move, an eased scale,
// a fade and a callback (which puts the sprite back where it started) for ever.
void BM_FrameWithAnimatedSprites(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    eng::Director::reset();
    auto* director = eng::Director::getInstance();
    auto* scene = eng::Scene::create();
    auto* layer = eng::Layer::create();
    scene->addChild(layer);
    long callbacks = 0;
    for (int i = 0; i < count; ++i) {
        auto* sprite = eng::Sprite::create("BenchSprite.png");
        eng::Vec2 home = gridPosition(i, count);
        sprite->setPosition(home);
        layer->addChild(sprite, i % 7);
        // Lengths differ from sprite to sprite so that the sequences are out
        // of step and every kind of action is being stepped in every frame.
        double d = 0.2 + 0.01 * (i % 37);
        auto* cycle = eng::Sequence::create(eng::MoveBy::create(d, eng::Vec2{12, -8}),
                                            eng::EaseSineInOut::create(eng::ScaleTo::create(d, 1.25f)),
                                            eng::FadeTo::create(d, 120 + i % 100),
                                            eng::CallFunc::create([sprite, home, &callbacks] {
                                                // Back to the start of the cycle.
                                                sprite->setPosition(home);
                                                sprite->setScale(1);
                                                ++callbacks;
                                            }));
        sprite->runAction(eng::RepeatForever::create(cycle));
    }
    director->runWithScene(scene);
    director->mainLoop(0);
    // Two seconds of frames first, so that every sprite has been round its
    // cycle at least once and the timed frames are the steady state.
    for (int frame = 0; frame < 120; ++frame)
        director->mainLoop(kFrame);
    if (callbacks < count) {
        state.SkipWithError("the sprites' action cycles did not complete");
        eng::Director::reset();
        return;
    }

    // Something of every kind the actions change, summed over the sprites.
    auto looks = [layer] {
        double sum = 0;
        for (eng::Node* sprite : layer->getChildren())
            sum += sprite->getPositionX() + sprite->getPositionY() + sprite->getScale() * 1000 +
                   sprite->getOpacity();
        return sum;
    };
    double before = looks();
    uint64_t firstFrame = director->frameCount();
    for (auto _ : state) {
        director->mainLoop(kFrame);
    }
    if (director->frameCount() - firstFrame != static_cast<uint64_t>(state.iterations()) || looks() == before)
        state.SkipWithError("the frames did not move the sprites");
    eng::Director::reset();
}
BENCHMARK(BM_FrameWithAnimatedSprites)->Arg(500)->Unit(benchmark::kMicrosecond);

// The hit test of a treatment step: a collider that moves with the finger,
// its bounding box tested against every progress cell's.
void BM_HitTestMovingBox(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    eng::Director::reset();
    auto* layer = eng::Layer::create();
    layer->retain();
    std::vector<eng::Sprite*> cells;
    for (int i = 0; i < count; ++i) {
        auto* cell = eng::Sprite::create("BenchCell.png");
        cell->setPosition(gridPosition(i, count));
        cell->setScale(0.5f + 0.1f * (i % 5));
        cell->setRotation(static_cast<float>(i % 4) * 15.0f);
        layer->addChild(cell);
        cells.push_back(cell);
    }
    auto* collider = eng::Sprite::create("BenchCollider.png");
    collider->setScale(1.5f);
    layer->addChild(collider);

    long hits = 0;
    long step = 0;
    for (auto _ : state) {
        // The finger sweeps the design area in a loop.
        float t = static_cast<float>(step++ % 2000) / 2000.0f;
        collider->setPosition(640.0f * t, 1136.0f * (0.5f + 0.45f * std::sin(6.2831853f * t * 3)));
        eng::Rect box = collider->getBoundingBox();
        int inside = 0;
        for (eng::Sprite* cell : cells) {
            if (box.intersectsRect(cell->getBoundingBox())) ++inside;
        }
        benchmark::DoNotOptimize(inside);
        hits += inside;
    }
    state.counters["hits/test"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
    if (hits == 0) state.SkipWithError("the moving box never met a cell");
    layer->release();
    eng::Director::reset();
}
BENCHMARK(BM_HitTestMovingBox)->Arg(250)->Unit(benchmark::kMicrosecond);

// A frame of a scratch-off level headless: a render texture that takes a
// stroke of erasing stamps every frame for a whole level, with no renderer
// to take its commands. Its log and pending list stay bounded; the goal is
// that no frame costs much more than the others (`worst_us`, the slowest
// frame seen, against the mean).
void BM_RenderTextureStampFrame(benchmark::State& state) {
    eng::Director::reset();
    auto* rt = eng::RenderTexture::create(640, 1136);
    rt->retain();
    auto* stamp = eng::Sprite::create("BenchStamp.png");
    stamp->retain();
    stamp->setBlendFunc(eng::BlendFunc::erase());
    double worst = 0;
    long frame = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        rt->begin();
        for (int i = 0; i < 20; ++i) {
            stamp->setPosition(static_cast<float>((frame * 7 + i) % 640), static_cast<float>(frame % 1136));
            rt->visit(stamp);
        }
        rt->end();
        ++frame;
        worst = std::max(
            worst,
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_us"] = worst;
    state.counters["log"] = static_cast<double>(rt->log().size());
    if (rt->stampCount() != static_cast<size_t>(frame) * 20) state.SkipWithError("stamps were not counted");
    stamp->release();
    rt->release();
    eng::Director::reset();
}
BENCHMARK(BM_RenderTextureStampFrame)->Iterations(6000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
