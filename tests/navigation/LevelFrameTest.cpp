// The level frame every activity scene starts with: its one build call and
// what it builds, the input lock (background, quit popup, a scene's own
// locks), both listener kinds driven by real touches on a portrait and a
// landscape frame, and set-ups in the wrong order failing at once.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "navigation/LevelFrame.h"
#include "navigation/SettingPanel.h"
#include "tests/shell/GameTestKit.h"
#include "treatment/TreatmentFrame.h"

using eng::Touch;
using eng::Vec2;
using gametest::Game;
using testsupport::GameHarness;

namespace {

// A scene on nothing but the level frame; its handlers keep what the guard
// let through, per phase.
class FrameScene : public eng::Layer {
  public:
    explicit FrameScene(ListenerKind kind) : kind_(kind) {}
    bool init() override {
        if (!Layer::init()) return false;
        frame.build(this, {currentScreenFit(), "SSpaViewBg.png"});
        // The lambda captures the layer and reads the flag whenever the guard asks, so a test can
        // switch the lock on and off after the build.
        frame.addInputLock([this] { return sceneLock; });
        // Listening comes after the build call; the order tests below show that the reverse
        // throws.
        if (kind_ == ListenerKind::OneByOne) {
            frame.listen(OneByOneHandlers{
                [this](Touch* t, eng::Event*) {
                    seen(frame.admit(t), began);
                    // Claims the touch even when the guard refused it. A one-by-one listener gets
                    // the moves and the end only of a touch it claimed, and the tests count those
                    // handler runs under a lock too.
                    return true;
                },
                [this](Touch* t, eng::Event*) { seen(frame.admit(t), moved); },
                [this](Touch* t, eng::Event*) { seen(frame.admit(t), ended); },
            });
        } else {
            frame.listen(AllAtOnceHandlers{
                [this](const std::vector<Touch*>& t, eng::Event*) { seen(frame.admit(t), began); },
                [this](const std::vector<Touch*>& t, eng::Event*) { seen(frame.admit(t), moved); },
                [this](const std::vector<Touch*>& t, eng::Event*) { seen(frame.admit(t), ended); },
            });
        }
        return true;
    }

    LevelFrame frame;
    bool sceneLock = false;
    int calls = 0;
    // Points the guard let through, in the content layer's design space rather than in world
    // space.
    std::vector<Vec2> began, moved, ended;

  private:
    // Counts the run before looking at the point. This way calls tells how often the handlers ran,
    // while the vectors tell how often the guard agreed; a locked touch raises the first and
    // leaves the second alone.
    void seen(std::optional<Vec2> point, std::vector<Vec2>& into) {
        ++calls;
        if (point) into.push_back(*point);
    }
    ListenerKind kind_;
};

struct FrameCase {
    const char* name;
    ListenerKind kind;
    eng::Size frame;
};

class LevelFrameTouches : public testing::TestWithParam<FrameCase> {
  protected:
    // The frame size must be in the options before Game is constructed, hence the pointer filled
    // here instead of a plain member.
    void SetUp() override {
        gametest::LaunchOptions options;
        options.frame = GetParam().frame;
        game = std::make_unique<Game>(options);
        scene = new FrameScene(GetParam().kind);
        // Checked before autorelease and before the layer joins a scene: if the set-up fails, the
        // fixture stops here and the test body does not run.
        ASSERT_TRUE(scene->init());
        // Gives up the reference from new. The holder scene takes its own when the layer is added,
        // so the raw pointer stays good while that scene is running.
        scene->autorelease();
        eng::Scene* holder = eng::Scene::create();
        holder->addChild(scene);
        eng::Director::getInstance()->replaceScene(holder);
        (*game)->frames(1);
    }
    // A design point of the content layer, where a finger has to go for it.
    Vec2 worldOf(Vec2 design) const { return scene->frame.content()->convertToWorldSpace(design); }

    std::unique_ptr<Game> game;
    FrameScene* scene = nullptr;
};

TEST_P(LevelFrameTouches, BuildsThePanelTheContentAndTheLockedBackground) {
    LevelFrame& frame = scene->frame;
    SettingPanel* panel = frame.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), scene);
    EXPECT_EQ(panel->getLocalZOrder(), 20);
    EXPECT_FALSE(panel->nextButton->isVisible());

    eng::Layer* content = frame.content();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getParent(), scene);
    EXPECT_EQ(content->getPosition(), Vec2(GameLayerPositionX, GameLayerPositionY));
    EXPECT_FLOAT_EQ(content->getScale(), 1);
    // On the 1136 by 640 frame the portrait content is centred, leaving room at both sides, so its
    // horizontal offset has to be positive. The portrait frame makes no such demand.
    if (GetParam().frame.width > GetParam().frame.height) {
        EXPECT_GT(GameLayerPositionX, 0);
    }

    ASSERT_FALSE(content->getChildren().empty());
    // Being the first child, the background is drawn beneath siblings of the same z order that are
    // added later.
    EXPECT_EQ(content->getChildren().front(), frame.background());
    EXPECT_EQ(frame.background()->getPosition(), Vec2(320, 568));
    EXPECT_EQ(frame.background()->pictureName(), "SSpaViewBg.png");
    // The frame starts out locked: no time has passed but the single frame run by the fixture.
    EXPECT_TRUE(frame.inputLocked());
}

TEST_P(LevelFrameTouches, TheGuardLetsTouchesThroughInTheContentLayersSpace) {
    // The first star opens the unique_ptr, the second is Game's own operator that yields the
    // harness.
    GameHarness& h = **game;
    const Vec2 from{200, 500}, to{300, 650};
    // Inside the 1.2 s start lock: every handler runs, nothing gets through.
    h.drag(worldOf(from), worldOf(to), 3);
    // One begin, three moves and one end. Both listener kinds must reach the same count, so the
    // lock is shown to act in the guard and not by keeping the handlers from running.
    EXPECT_EQ(scene->calls, 5);
    EXPECT_TRUE(scene->began.empty() && scene->moved.empty() && scene->ended.empty());

    // Just past the 1.2 s start lock. The locked drag before it left the vectors empty, so the
    // sizes below belong to the second drag alone.
    h.advance(1.3);
    ASSERT_FALSE(scene->frame.inputLocked());
    h.drag(worldOf(from), worldOf(to), 3);
    ASSERT_EQ(scene->began.size(), 1u);
    ASSERT_EQ(scene->moved.size(), 3u);
    ASSERT_EQ(scene->ended.size(), 1u);
    // The points travel from design space to world space and back in float arithmetic, so exact
    // equality would be too strict.
    auto near = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; };
    EXPECT_TRUE(near(scene->began[0], from));
    // Only the last of the three moves is compared, because it is the one that lands on the drag's
    // target.
    EXPECT_TRUE(near(scene->moved.back(), to));
    EXPECT_TRUE(near(scene->ended[0], to));
}

TEST_P(LevelFrameTouches, EveryLockStopsTouches) {
    GameHarness& h = **game;
    h.advance(1.3);
    struct Lock {
        const char* name;
        std::function<void()> on, off;
    };
    // Each entry knows how to switch its lock on and how to end it. The timed one ends by letting
    // 0.6 s pass over its 0.5 s delay; the other two flip a flag back.
    const std::vector<Lock> locks = {
        {"a delay on the background", [&] { scene->frame.lockInput(0.5); }, [&] { h.advance(0.6); }},
        {"the quit popup", [] { IsQuitBool = true; }, [] { IsQuitBool = false; }},
        {"the scene's own lock", [&] { scene->sceneLock = true; }, [&] { scene->sceneLock = false; }},
    };
    // The locks are tried one at a time: each is released and seen to be released before the next
    // is set, so a refused tap can be put down to the lock named in the trace.
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.name);
        lock.on();
        EXPECT_TRUE(scene->frame.inputLocked());
        // Read anew on each pass because every released lock lets one more tap in: began holds 0,
        // 1 and 2 points at the start of the three passes.
        const size_t before = scene->began.size();
        h.tap(worldOf({320, 600}));
        EXPECT_EQ(scene->began.size(), before);
        lock.off();
        EXPECT_FALSE(scene->frame.inputLocked());
        h.tap(worldOf({320, 600}));
        EXPECT_EQ(scene->began.size(), before + 1);
    }
}

// Two listener kinds times two orientations. The touch tests run unchanged on the four, which is
// why they convert design points through the content layer instead of using fixed screen
// positions.
INSTANTIATE_TEST_SUITE_P(Kinds, LevelFrameTouches,
                         testing::Values(FrameCase{"OneByOnePortrait", ListenerKind::OneByOne, {640, 1136}},
                                         FrameCase{"OneByOneLandscape", ListenerKind::OneByOne, {1136, 640}},
                                         FrameCase{"AllAtOncePortrait", ListenerKind::AllAtOnce, {640, 1136}},
                                         FrameCase{
                                             "AllAtOnceLandscape", ListenerKind::AllAtOnce, {1136, 640}}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST(LevelFrameQuitPopup, ASceneMayLeaveTheQuitPopupOutOfItsLock) {
    Game game;
    eng::Layer* layer = eng::Layer::create();
    LevelFrame frame;
    LevelFrameSetup setup{currentScreenFit(), "ManicureBg.png"};
    // Both fields must be set before the build call, which reads the whole set-up.
    setup.startLock = 0.1;
    setup.quitPopupLocks = false;
    frame.build(layer, setup);
    // Ends the start lock by removing the action that holds it on the background, without waiting.
    // What remains is the quit popup flag, the one lock this test is about.
    frame.background()->stopAllActions();
    IsQuitBool = true;
    EXPECT_FALSE(frame.inputLocked());
    // The flag is global, so leaving it true would lock the frames of later tests.
    IsQuitBool = false;
}

// Set-ups in the wrong order: each fails at once, loudly.
TEST(LevelFrameOrder, PiecesBeforeTheBuildCallFail) {
    Game game;
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // The cases are closures so that nothing runs until the loop calls them inside its check. Most
    // use a temporary frame that has not been built, which is the state being tested.
    const std::vector<Case> cases = {
        {"listening before the build", [] { LevelFrame().listen(OneByOneHandlers{}); }},
        {"all-at-once listening before the build", [] { LevelFrame().listen(AllAtOnceHandlers{}); }},
        {"a lock before the build", [] { LevelFrame().lockInput(1); }},
        {"a build without a scene layer", [] { LevelFrame().build(nullptr, {}); }},
        {"a second build",
         [] {
             // The same frame is built twice, each time with a new valid layer and picture, so the
             // repeat itself is the only thing that can be refused.
             LevelFrame frame;
             frame.build(eng::Layer::create(), {currentScreenFit(), "SSpaViewBg.png"});
             frame.build(eng::Layer::create(), {currentScreenFit(), "SSpaViewBg.png"});
         }},
        {"tray before the treatment frame's build",
         [] {
             treatment::TreatmentFrame().buildTray({{"SpaToolPenal_1.png", {100, 100}, 0, std::nullopt}});
         }},
        {"cells before the treatment frame's build", [] { treatment::TreatmentFrame().buildCells({}); }},
        {"collider before the treatment frame's build", [] { treatment::TreatmentFrame().buildCollider(); }},
        {"the first tray call before the treatment frame's build",
         [] { treatment::TreatmentFrame().startFirstTrayCall([] {}); }},
        {"touches before the treatment frame's build",
         [] { treatment::TreatmentFrame().bindTouches(OneByOneHandlers{}); }},
        {"all-at-once handlers on a one-by-one scene",
         [] {
             // Default parameters give a one-by-one scene. The build succeeds first, so the throw
             // comes from the mismatch of handler kind and not from a missing build.
             treatment::TreatmentFrame frame;
             frame.build(eng::Layer::create(), currentScreenFit());
             frame.bindTouches(AllAtOnceHandlers{});
         }},
        {"a snapshot overlay the parameters leave out",
         [] {
             // The default parameters have no snapshot overlay, so asking for one must throw even
             // after a proper build.
             treatment::TreatmentFrame frame;
             frame.build(eng::Layer::create(), currentScreenFit());
             frame.buildSnapshotOverlay();
         }},
        {"one-by-one handlers on an all-at-once scene",
         [] {
             // The listener kind goes into the parameters before the frame is constructed, since
             // the frame takes them in its constructor. This mirrors the default-parameter case
             // above with the two kinds swapped.
             treatment::TreatmentParams params;
             params.listenerKind = ListenerKind::AllAtOnce;
             treatment::TreatmentFrame frame(params);
             frame.build(eng::Layer::create(), currentScreenFit());
             frame.bindTouches(OneByOneHandlers{});
         }},
    };
    // EXPECT rather than ASSERT, so one set-up that fails to throw does not hide the cases after
    // it.
    for (const Case& c : cases)
        EXPECT_THROW(c.run(), std::logic_error) << c.name;
}

} // namespace
