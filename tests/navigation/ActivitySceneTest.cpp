// Every activity scene's panel: made by the scene's own set-up, added to its
// layer above the content with the next button hidden; and a scene without a
// panel when the panel cannot be made.
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "engine/scene/DrawOrder.h"
#include "footcare/ManicureView.h"
#include "footcare/PadicureFrentView.h"
#include "footcare/PadicureView.h"
#include "footcare/PadicureView1.h"
#include "makeover/DennerView.h"
#include "makeover/DressupView.h"
#include "makeover/MakeupView.h"
#include "makeover/NailVIew.h"
#include "makeover/ShoppingView.h"
#include "navigation/ActivityScene.h"
#include "spa/BackSpaView.h"
#include "spa/BathSpaView.h"
#include "spa/HairSpaView.h"
#include "spa/SpaView.h"
#include "tests/navigation/PanelTestKit.h"

using gametest::Game;
using namespace paneltest;

namespace {

// The name serves three purposes: it is the test's suffix, the label in failure output and the
// class name the scene's layer must report. The scene is held as a factory, not a ready object,
// because the parameters exist before a test has started its Game.
struct SceneCase {
    const char* name;
    std::function<eng::Scene*()> create;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const SceneCase& c, std::ostream* os) {
    *os << c.name;
}

class ActivityPanel : public ::testing::TestWithParam<SceneCase> {};

TEST_P(ActivityPanel, SceneAddsItsPanelAboveTheContent) {
    const SceneCase& c = GetParam();
    Game game;
    // The scene is created here, after Game, so the class's set-up runs inside a started game.
    OpenedLevel level = openScene(game, c.create(), c.name);
    SettingPanel* panel = level.panel;
    ASSERT_NE(panel, nullptr);
    eng::Node* sceneLayer = game->scene()->getChildren().front();
    EXPECT_EQ(sceneLayer->gameClassName(), c.name);
    EXPECT_EQ(panel->getParent(), sceneLayer);
    EXPECT_EQ(panel->getLocalZOrder(), 20);
    EXPECT_FALSE(panel->nextButton->isVisible());
    // The predicate returns the cast pointer, which counts as true when it is not null. A size of
    // 1 also catches a set-up that attaches its panel twice.
    EXPECT_EQ(game->findAll([](const eng::Node* n) { return dynamic_cast<const SettingPanel*>(n); }).size(),
              1u);

    // Drawn after every node of the content (but those raised to a global z
    // order, like particles).
    std::vector<eng::DrawItem> order = eng::drawOrder(game->scene());
    // Stays -1 when the settings button is not in the draw order, which the check after the loop
    // turns into a failure.
    long settings = -1;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i].node == settingsButton(game, panel)) settings = static_cast<long>(i);
    ASSERT_GE(settings, 0);
    // Climbs the parent chain, so the panel itself and its descendants at any depth count as part
    // of the panel.
    auto inPanel = [panel](const eng::Node* node) {
        for (; node; node = node->getParent())
            if (node == panel) return true;
        return false;
    };
    size_t content = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (inPanel(order[i].node) || order[i].node->getGlobalZOrder() > 0) continue;
        ++content;
        EXPECT_LT(static_cast<long>(i), settings) << order[i].node->dumpName();
    }
    // Without this minimum the loop above would pass on a scene that drew no content, since it
    // would have compared nothing.
    EXPECT_GE(content, 3u); // the scene, its layer, the content layer and more

    // The panel works in every scene: the fan opens on a real press.
    advanceTo(game, level.t0 + 1.6);
    // Taken before the press, so that clicks logged while the scene opened are not counted.
    size_t mark = game->mark();
    press(game, settingsButton(game, panel));
    EXPECT_EQ(clicks(game, mark), 1u);
    EXPECT_EQ(settingsButton(game, panel)->getOpacity(), 254);
}

// Builds the name and the factory from one token so they cannot drift apart: SCENE(SpaView) gives
// "SpaView" together with a lambda calling SpaView::createScene().
#define SCENE(Class)                                                                                         \
    SceneCase {                                                                                              \
#Class, [] { return Class::createScene(); }                                                          \
    }

INSTANTIATE_TEST_SUITE_P(Scenes, ActivityPanel,
                         ::testing::Values(SCENE(BathSpaView), SCENE(HairSpaView), SCENE(SpaView),
                                           SCENE(BackSpaView), SCENE(PadicureFrentView), SCENE(PadicureView1),
                                           SCENE(PadicureView), SCENE(ManicureView), SCENE(NailVIew),
                                           SCENE(MakeupView), SCENE(ShoppingView), SCENE(DressupView),
                                           SCENE(DennerView)),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a suffix
                             // and needs each to be unique; the class names meet both rules.
                             return std::string(info.param.name);
                         });

#undef SCENE

// A layer whose set-up can be made to fail.
class TestLayer : public eng::Layer {
  public:
    // Static because createActivityScene makes the layer itself and runs init before the test
    // could reach an instance.
    static inline bool failInit = false;
    bool init() override {
        if (failInit || !Layer::init()) return false;
        // Runs after the base set-up has succeeded; on the failing path the field keeps its null.
        panel = attachSettingPanel(this);
        return true;
    }
    SettingPanel* panel = nullptr;
};

TEST(ActivityScene, CreateSceneHoldsTheLayerOnlyWhenItsSetUpRan) {
    Game game;
    for (bool fail : {false, true}) {
        TestLayer::failInit = fail;
        eng::Scene* scene = createActivityScene<TestLayer>();
        // A failed set-up still yields a scene. It is an empty one, as the child count below
        // shows, so callers need no null check.
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->getChildrenCount(), fail ? 0u : 1u) << fail;
        if (!fail) {
            auto* layer = dynamic_cast<TestLayer*>(scene->getChildren().front());
            ASSERT_NE(layer, nullptr);
            ASSERT_NE(layer->panel, nullptr);
            EXPECT_EQ(layer->panel->getParent(), layer);
        }
    }
    // The loop's last pass leaves the flag true, and being static it would outlast this test.
    TestLayer::failInit = false;
    game->frames(1);
}

TEST(ActivityScene, WithoutAPanelEveryPanelCallIsSkipped) {
    Game game;
    eng::Layer* layer = eng::Layer::create();
    // The second argument replaces the way the panel is made; returning null here stands for a
    // panel that could not be created.
    SettingPanel* panel = attachSettingPanel(layer, [] { return static_cast<SettingPanel*>(nullptr); });
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(attachSettingPanel(nullptr), nullptr);

    // Chooses the done key that finishing a level would write, IsViewDone_4, so its absence below
    // proves finishLevel was skipped.
    LevelInt = 4;
    size_t mark = game->mark();
    hideSettingPanel(panel);
    showSettingPanel(panel);
    praiseStep(panel);
    finishLevel(panel);
    // An empty log shows that none of the four calls played a sound or left another logged event.
    EXPECT_TRUE(game->since(mark).empty());
    EXPECT_FALSE(eng::SettingsStore::instance().contains("IsViewDone_4"));
}

TEST(ActivityScene, PanelCallsReachThePanel) {
    Game game;
    OpenedLevel level = openLevel(game, 4);
    size_t mark = game->mark();
    hideSettingPanel(level.panel);
    EXPECT_FALSE(settingsButton(game, level.panel)->isVisible());
    showSettingPanel(level.panel);
    EXPECT_TRUE(settingsButton(game, level.panel)->isVisible());
    praiseStep(level.panel);
    EXPECT_EQ(game->count("effect", "play appritation_", mark), 1u);
    // Finishing has three visible results, checked in turn: the done key of level 4 is stored, the
    // next button appears and the fan opens, seen in the settings button's opacity of 254.
    finishLevel(level.panel);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool("IsViewDone_4"));
    EXPECT_TRUE(level.panel->nextButton->isVisible());
    EXPECT_EQ(settingsButton(game, level.panel)->getOpacity(), 254);
}

} // namespace
