// The base services under everything else: the shared random engine's
// ranges, building an object whose set-up fails, the texture cache under
// live sprites, and cancelled touches.
#include "tests/engine/core/CoreTest.h"

#include <set>

#include "engine/base/Random.h"
#include "engine/event/EventDispatcher.h"

using namespace eng;
using coretest::CoreTest;

namespace {

TEST(RandomRanges, BothEndsComeAndNothingOutsideThem) {
    Random::seed(7);
    std::set<int> seen;
    for (int i = 0; i < 600; ++i)
        seen.insert(Random::intInRange(1, 3));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(Random::intInRange(5, 5), 5);
    for (int i = 0; i < 200; ++i) {
        float f = Random::floatInRange(-1, 1);
        EXPECT_GE(f, -1);
        EXPECT_LT(f, 1);
    }
    // The same seed gives the same draws.
    Random::seed(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(Random::intInRange(0, 1000));
    Random::seed(42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random::intInRange(0, 1000), first[static_cast<size_t>(i)]);
}

// A node whose set-up succeeds or fails as it is told, and that says when it dies.
class Fussy : public Node {
  public:
    ~Fussy() override { ++deaths; }
    bool init(bool ok) { return Node::init() && ok; }
    static inline int deaths = 0;
};

class BaseTest : public CoreTest {};

TEST_F(BaseTest, AFailedSetUpDestroysTheObjectAndASuccessfulOneLivesUntilThePoolDrains) {
    Fussy::deaths = 0;
    EXPECT_EQ(createAutoreleased<Fussy>(false), nullptr);
    EXPECT_EQ(Fussy::deaths, 1);
    Fussy* kept = createAutoreleased<Fussy>(true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Fussy::deaths, 1);
    AutoreleasePool::instance().drain();
    EXPECT_EQ(Fussy::deaths, 2);
}

TEST_F(BaseTest, TheCacheLetsGoOnlyOfPicturesNobodyShows) {
    coretest::StandInPictures pictures;
    recordTrace();
    TextureCache& cache = TextureCache::instance();
    cache.resetTables();
    RefPtr<Sprite> shown(Sprite::create("a.png"));
    Sprite::create("b.png"); // made and dropped with the pool
    Sprite::create("a.png");
    AutoreleasePool::instance().drain();
    // Each missing picture is said once, however often it is asked for.
    EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "0.000 missing picture a.png"), 1);
    EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "0.000 missing picture b.png"), 1);
    ASSERT_EQ(cache.count(), 2u);

    cache.removeUnusedTextures();
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.find("a.png"), shown->getTexture());
    EXPECT_EQ(cache.find("b.png"), nullptr);

    // Emptied under a live sprite, the sprite keeps its own picture.
    cache.removeAllTextures();
    EXPECT_EQ(cache.count(), 0u);
    ASSERT_NE(shown->getTexture(), nullptr);
    EXPECT_EQ(shown->getTexture()->size(), Size(10, 20));
    EXPECT_EQ(shown->getContentSize(), Size(10, 20));
    shown.reset();
    cache.resetTables();
}

TEST_F(BaseTest, ACancelledTouchReachesBothKindsOfListener) {
    Scene* scene = runScene();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    std::vector<std::string> got;
    auto* one = EventListenerTouchOneByOne::create();
    one->onTouchBegan = [&](Touch*, Event*) {
        got.push_back("began");
        return true;
    };
    one->onTouchEnded = [&](Touch*, Event*) { got.push_back("ended"); };
    one->onTouchCancelled = [&](Touch*, Event*) { got.push_back("cancelled"); };
    director_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(one, layer);
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesEnded = [&](const std::vector<Touch*>&, Event*) { got.push_back("all ended"); };
    all->onTouchesCancelled = [&](const std::vector<Touch*>& t, Event*) {
        got.push_back("all cancelled " + std::to_string(t.size()));
    };
    director_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(all, layer);
    frames(1);

    touchDown(3);
    frames(1);
    director_->queueTouch(TouchPhase::Cancelled, 3, {100, 100});
    frames(1);
    EXPECT_EQ(got, (std::vector<std::string>{"began", "cancelled", "all cancelled 1"}));
}

} // namespace
