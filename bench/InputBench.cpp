// What a touch and a script cost the engine.
//
// Goals: a touch-move frame grows with the listeners and the nodes they hit,
// not with the nodes of the scene (the 5,000-node figure within 2x of the
// 500-node one); replaying a script costs the same per event however long
// the script is (the per-event figure of 40,000 events close to that of
// 10,000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/runner/Headless.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// A scene like a decoration level's: a few buttons over a scroll list of
// `nodes` sprites in rows (each row a node of its own), and a held tool that
// follows the finger. Every button and the tool hit-test the touch against
// their own box, as the game's listeners do.
struct ListScene {
    eng::Scene* scene = nullptr;
    eng::Sprite* tool = nullptr;
    long moves = 0;

    explicit ListScene(int nodes) {
        eng::Director::reset();
        auto* director = eng::Director::getInstance();
        scene = eng::Scene::create();
        auto* layer = eng::Layer::create();
        scene->addChild(layer);
        auto* list = eng::Node::create();
        list->setPosition(20, 100);
        layer->addChild(list, 1);
        constexpr int kPerRow = 10;
        eng::Node* row = nullptr;
        for (int i = 0; i < nodes; ++i) {
            if (i % kPerRow == 0) {
                row = eng::Node::create();
                row->setPosition(0, static_cast<float>(i / kPerRow) * 60.0f);
                list->addChild(row, i % 3);
            }
            auto* item = eng::Sprite::create("BenchItem.png");
            item->setPosition(static_cast<float>(i % kPerRow) * 60.0f, 0);
            item->setRotation(static_cast<float>(i % 5));
            row->addChild(item);
        }
        auto* dispatcher = director->getEventDispatcher();
        auto hitTest = [](eng::Node* node, eng::Touch* t) {
            eng::Vec2 p = node->convertToNodeSpace(t->getLocation());
            eng::Size s = node->getContentSize();
            return eng::Rect(0, 0, s.width, s.height).containsPoint(p);
        };
        for (int b = 0; b < 8; ++b) {
            auto* button = eng::Sprite::create("BenchButton.png");
            button->setPosition(40.0f + 70.0f * static_cast<float>(b), 1080);
            layer->addChild(button, 5);
            auto* l = eng::EventListenerTouchOneByOne::create();
            l->setSwallowTouches(true);
            l->onTouchBegan = [button, hitTest](eng::Touch* t, eng::Event*) { return hitTest(button, t); };
            dispatcher->addEventListenerWithSceneGraphPriority(l, button);
        }
        tool = eng::Sprite::create("BenchTool.png");
        tool->setPosition(320, 500);
        layer->addChild(tool, 10);
        auto* l = eng::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        l->onTouchBegan = [this, hitTest](eng::Touch* t, eng::Event*) { return hitTest(tool, t); };
        l->onTouchMoved = [this](eng::Touch* t, eng::Event*) {
            tool->setPosition(tool->getPosition() + t->getDelta());
            ++moves;
        };
        dispatcher->addEventListenerWithSceneGraphPriority(l, tool);
        // A listener of the whole layer under everything, as a level has.
        auto* all = eng::EventListenerTouchAllAtOnce::create();
        all->onTouchesMoved = [](const std::vector<eng::Touch*>& touches, eng::Event*) {
            benchmark::DoNotOptimize(touches.size());
        };
        dispatcher->addEventListenerWithSceneGraphPriority(all, layer);
        director->runWithScene(scene);
        director->mainLoop(0);
    }
    ~ListScene() { eng::Director::reset(); }
};

// One frame that delivers a move of the finger holding the tool.
void BM_TouchMoveFrame(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    ListScene s(nodes);
    auto* director = eng::Director::getInstance();
    auto* view = director->getOpenGLView();
    eng::Vec2 at = view->worldToFrame(s.tool->getPosition());
    director->queueTouch(eng::TouchPhase::Began, 0, at);
    director->mainLoop(kFrame);
    long step = 0;
    for (auto _ : state) {
        // Back and forth by a few pixels.
        at.x += (step++ / 20) % 2 == 0 ? 3.0f : -3.0f;
        director->queueTouch(eng::TouchPhase::Moved, 0, at);
        director->mainLoop(kFrame);
    }
    if (s.moves != static_cast<long>(state.iterations())) state.SkipWithError("the tool missed moves");
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_TouchMoveFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same scene's frame without input, for what the move itself adds.
void BM_IdleFrame(benchmark::State& state) {
    ListScene s(static_cast<int>(state.range(0)));
    auto* director = eng::Director::getInstance();
    for (auto _ : state)
        director->mainLoop(kFrame);
}
BENCHMARK(BM_IdleFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A small application for the program's script replay: one scene whose
// layer claims every touch.
class TouchApp : public eng::Application {
  public:
    static long touches;
    bool applicationDidFinishLaunching() override {
        auto* scene = eng::Scene::create();
        auto* layer = eng::Layer::create();
        scene->addChild(layer);
        auto* l = eng::EventListenerTouchOneByOne::create();
        l->onTouchBegan = [](eng::Touch*, eng::Event*) { return ++touches > 0; };
        l->onTouchMoved = [](eng::Touch*, eng::Event*) { ++touches; };
        l->onTouchEnded = [](eng::Touch*, eng::Event*) { ++touches; };
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
        eng::Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};
long TouchApp::touches = 0;

// The headless program on a script of `events` events: strokes of a down,
// moves and an up, four events a frame.
void BM_ScriptReplay(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    namespace fs = std::filesystem;
    const fs::path file =
        fs::temp_directory_path() / ("vestrimo-bench-" + std::to_string(::getpid()) + ".txt");
    double last = 0;
    {
        std::ofstream out(file);
        for (int i = 0; i < events; ++i) {
            double t = static_cast<double>(i / 4) / 60.0;
            const char* verb = i % 40 == 0 ? "down" : i % 40 == 39 ? "up" : "move";
            out << t << ' ' << verb << ' ' << 100 + i % 40 << ' ' << 300 + i % 7 << '\n';
            last = t;
        }
    }
    eng::ProgramOptions options;
    options.headless = true;
    options.script = file.string();
    options.seconds = last + 0.1;
    std::istringstream in;
    for (auto _ : state) {
        TouchApp::touches = 0;
        std::ostringstream out, err;
        int code = eng::runHeadless(
            options, eng::gameAssetsDir(), [] { return std::make_unique<TouchApp>(); }, in, out, err);
        if (code != 0 || !err.str().empty()) {
            state.SkipWithError(("the run failed: " + err.str()).c_str());
            break;
        }
        // Every touch is delivered; the last frame's up may lie past the end.
        if (TouchApp::touches < events - 1) {
            state.SkipWithError("events were lost");
            break;
        }
    }
    std::error_code ec;
    fs::remove(file, ec);
    state.counters["events"] = events;
    // Time per event, in seconds (printed with its unit prefix).
    state.counters["per_event"] =
        benchmark::Counter(static_cast<double>(events),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptReplay)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
