// Shared fixture of the engine core tests: a fresh director per test, frames
// of 1/60 s, a renderer that records what it is asked to draw, and a leak
// check of every engine object across the test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/base/Ref.h"
#include "engine/base/Trace.h"
#include "engine/director/Director.h"
#include "engine/picture/Texture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

// Table rows print by their `name` in test output (put it in the rows' namespace).
#define CORE_TEST_ROWS_PRINT_BY_NAME                                                                         \
    template <class Row>                                                                                     \
    requires requires(const Row& r) {                                                                        \
        r.name;                                                                                              \
    }                                                                                                        \
    [[maybe_unused]] void PrintTo(const Row& row, std::ostream* os) {                                        \
        *os << row.name;                                                                                     \
    }

namespace coretest {

inline constexpr double kFrame = 1.0 / 60;

using Log = std::vector<std::string>;

// One call of the renderer.
struct DrawnFrame {
    uint64_t frame;
    const eng::Scene* running;
    const eng::Scene* outgoing;
    float fade;
};

class RecordingRenderer : public eng::Renderer {
  public:
    RecordingRenderer(Log* log, std::vector<DrawnFrame>* frames) : log_(log), frames_(frames) {}
    void drawFrame(eng::Scene* running, eng::Scene* outgoing, float fade, eng::Color3B) override {
        if (log_) log_->push_back("draw " + running->sceneName());
        if (frames_)
            frames_->push_back({eng::Director::getInstance()->frameCount(), running, outgoing, fade});
    }

  private:
    Log* log_;
    std::vector<DrawnFrame>* frames_;
};

// A layer that writes its entering and leaving into a log.
class LoggingLayer : public eng::Layer {
  public:
    static LoggingLayer* create(Log* log, std::string name) {
        auto* layer = new LoggingLayer();
        layer->init();
        layer->log_ = log;
        layer->name_ = std::move(name);
        layer->autorelease();
        return layer;
    }
    void onEnter() override {
        eng::Layer::onEnter();
        log_->push_back("enter " + name_ + " @" + std::to_string(eng::Director::getInstance()->frameCount()));
    }
    void onExit() override {
        log_->push_back("exit " + name_ + " @" + std::to_string(eng::Director::getInstance()->frameCount()));
        eng::Layer::onExit();
    }

  private:
    Log* log_ = nullptr;
    std::string name_;
};

// A node that writes its destruction into a log.
class DyingNode : public eng::Node {
  public:
    static DyingNode* create(Log* log, std::string name) {
        auto* node = new DyingNode();
        node->log_ = log;
        node->label_ = std::move(name);
        node->autorelease();
        return node;
    }
    ~DyingNode() override { log_->push_back("dead " + label_); }

  private:
    Log* log_ = nullptr;
    std::string label_;
};

// A picture folder whose stand-in table gives the test pictures their sizes.
class StandInPictures {
  public:
    StandInPictures() {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');
        dir_ = std::filesystem::temp_directory_path() /
               ("vestrimo-core-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "pictures.tsv") << "# name\twidth\theight\n"
                                             << "a.png\t10\t20\n"
                                             << "b.png\t30\t40\n"
                                             << "c.png\t50\t60\n";
        eng::AssetPaths::setRoots({dir_.string()});
    }
    ~StandInPictures() {
        eng::AssetPaths::setRoots({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::filesystem::path dir_;
};

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Director::reset();
        eng::TextureCache::instance().removeAllTextures();
        eng::AutoreleasePool::instance().drain();
        baseline_ = eng::Ref::liveCount();
        director_ = eng::Director::getInstance();
    }

    void TearDown() override {
        eng::Trace::setSink({});
        eng::Director::reset();
        eng::AutoreleasePool::instance().drain();
        eng::TextureCache::instance().removeAllTextures();
        EXPECT_EQ(eng::Ref::liveCount(), baseline_) << "engine objects outlived the test";
    }

    // Runs `n` frames of `dt` seconds (the director gives the very first one no time).
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i)
            director_->mainLoop(dt);
    }
    uint64_t frameNo() const { return director_->frameCount(); }

    // A scene, run at once (before the first frame).
    eng::Scene* runScene() {
        eng::Scene* scene = eng::Scene::create();
        director_->runWithScene(scene);
        return scene;
    }

    // Records the trace from now on.
    void recordTrace() {
        eng::Trace::setSink([this](const eng::TraceEvent& e) { trace_.push_back(e.line()); });
    }

    // A touch listener on `node` that calls `began` for every touch that begins.
    eng::EventListenerTouchOneByOne* onTouch(eng::Node* node, std::function<bool(eng::Touch*)> began) {
        auto* listener = eng::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [began = std::move(began)](eng::Touch* t, eng::Event*) { return began(t); };
        director_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // Queues a tap that begins at the start of the next frame.
    void touchDown(int id = 1, eng::Vec2 pixel = {100, 100}) {
        director_->queueTouch(eng::TouchPhase::Began, id, pixel);
    }

    eng::Director* director_ = nullptr;
    Log log_;   // outlives every node of the test
    Log trace_; // trace lines, when recorded
    int64_t baseline_ = 0;
};

} // namespace coretest
