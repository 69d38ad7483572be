// The nail art, the makeup, the dress-up and the dinner from the level map to the next level with real
// touches only, on the default frame and a landscape one: the map's play
// button, every category picked and an item chosen in each, the panel's
// level-end operations in order and once, the stars stopped 3 s later, a
// choice after the end, and the next button; after the dinner the row starts
// again at the bath with every done key cleared.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/clipping/ClippingNode.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "navigation/LevelScreen.h"
#include "navigation/SettingPanel.h"
#include "shell/Globals.h"
#include "tests/makeover/MakeoverPlayers.h"
#include "tests/navigation/PanelTestKit.h"
#include "treatment/Names.h"

using gametest::Game;
using gametest::kTimeTolerance;
using gametest::LaunchOptions;

namespace {

struct Case {
    const char* name;
    int level;
    eng::Size frame;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DecorationPlaythrough : public ::testing::TestWithParam<Case> {};

// Every done key of the levels before `level` set, as if the row was played.
std::map<std::string, bool> levelsDoneBefore(int level) {
    std::map<std::string, bool> stored{
        {"isGameLaunchFirstTime", true}, {"isMusicOn", true}, {"isSoundOn", true}};
    for (int done = 1; done < level; ++done)
        stored[viewDoneKey(done)] = true;
    return stored;
}

// The level's player on the running View: the frame, the play to the
// level end, and `again`, a pick and a choice with the same player.
template <class View, class Player>
void playLevel(testsupport::GameHarness& h, std::optional<Player>& player,
               const decoration::DecorationFrame*& frame, bool& played,
               std::function<bool(int, int)>& again) {
    auto* view = gametest::runningLayer<View>(h);
    ASSERT_NE(view, nullptr);
    player.emplace(h, view);
    frame = &view->decorationFrame();
    played = player->playToEnd();
    again = [&player](int category, int item) { return player->pick(category) && player->choose(item); };
}

TEST_P(DecorationPlaythrough, FromTheMapToTheNextLevel) {
    const Case& c = GetParam();
    Game game(LaunchOptions{c.frame, levelsDoneBefore(c.level), {}});
    testsupport::GameHarness& h = *game;
    ASSERT_TRUE(h.launched());
    auto& store = eng::SettingsStore::instance();

    // The level map with the level in the middle, and its play button.
    LevelInt = c.level;
    eng::Director::getInstance()->replaceScene(LevelScreen::createScene());
    h.frames(1);
    h.advance(1.1);
    paneltest::press(game, h.findByPicture("LevelScreenPlay.png"));
    const std::string sceneName = paneltest::levelSceneName(c.level);
    ASSERT_TRUE(h.waitForScene(sceneName, 4));
    EXPECT_FALSE(store.getBool(viewDoneKey(c.level)));
    h.advance(0.6); // the fade

    const size_t levelStart = h.mark();
    const decoration::DecorationFrame* frame = nullptr;
    std::optional<makeovertest::DressupPlayer> dressup;
    std::optional<makeovertest::DennerPlayer> denner;
    std::optional<makeovertest::MakeupPlayer> makeup;
    std::optional<makeovertest::NailPlayer> nails;
    // Picks a category again and chooses another item in it (after the end).
    std::function<bool(int, int)> again;
    bool played = false;
    if (c.level == 10)
        ASSERT_NO_FATAL_FAILURE(playLevel<DressupView>(h, dressup, frame, played, again));
    else if (c.level == 6)
        ASSERT_NO_FATAL_FAILURE(playLevel<NailVIew>(h, nails, frame, played, again));
    else if (c.level == 8)
        ASSERT_NO_FATAL_FAILURE(playLevel<MakeupView>(h, makeup, frame, played, again));
    else
        ASSERT_NO_FATAL_FAILURE(playLevel<DennerView>(h, denner, frame, played, again));
    ASSERT_TRUE(played);
    const char* const layerPictures = c.level == 10  ? "DressupMainItem_%d_%d.png"
                                      : c.level == 8 ? "MakeupViewMainItem_%d_%d.png"
                                                     : "DennerViewMainItem_%d_%d.png";
    if (c.level == 6) {
        // The hand: the chosen shape's mask, nail 1 painted, nail 2 glittered,
        // nail 3 patterned, nail 4 with a stone, the three accessories.
        auto* view = gametest::runningLayer<NailVIew>(h);
        auto item = [](int k) { return makeovertest::DecorationPlayer::itemFor(k); };
        for (int k = 1; k <= NailVIew::kCategories; ++k)
            EXPECT_EQ(view->marker(k)->getTag(), decoration::kDoneTag) << k;
        auto* stencil = dynamic_cast<eng::Sprite*>(view->mask()->getStencil());
        ASSERT_NE(stencil, nullptr);
        EXPECT_EQ(stencil->pictureName(), treatment::numbered("NailViewWhiteNail_%d.png", item(1)));
        const eng::Color3B paint = NailVIew::paletteColour(item(2));
        const eng::Color3B painted = view->nailLayer(NailVIew::kColour, 1)->getColor();
        EXPECT_EQ(std::tie(painted.r, painted.g, painted.b), std::tie(paint.r, paint.g, paint.b));
        EXPECT_EQ(view->nailLayer(NailVIew::kGlitter, 2)->pictureName(),
                  treatment::numbered("NailViewGillter_%d.png", item(3)));
        EXPECT_EQ(view->nailLayer(NailVIew::kPattern, 3)->pictureName(),
                  treatment::numbered("NailViewPattern_%d.png", item(4)));
        EXPECT_EQ(view->nailLayer(NailVIew::kStones, 4)->pictureName(),
                  treatment::numbered("NaliViewStone_%d.png", item(5)));
        EXPECT_EQ(view->accessory(NailVIew::kMehndi)->pictureName(),
                  treatment::numbered("NaliViewMahndi_%d.png", item(6)));
        EXPECT_EQ(view->accessory(NailVIew::kRing)->pictureName(),
                  treatment::numbered("NaliViewRing_%d.png", item(7)));
        EXPECT_EQ(view->accessory(NailVIew::kBracelet)->pictureName(),
                  treatment::numbered("NaliViewBraslate_%d.png", item(8)));
    }
    for (int k = 1; c.level != 6 && k <= frame->params().categories; ++k) {
        EXPECT_EQ(frame->categoryLayer(k)->getTag(), decoration::kDoneTag) << k;
        EXPECT_EQ(frame->categoryLayer(k)->pictureName(),
                  decoration::pictureName(layerPictures, k, makeovertest::DecorationPlayer::itemFor(k)))
            << k;
        if (c.level == 8) {
            EXPECT_EQ(MakeupSelectedItem[k], makeovertest::DecorationPlayer::itemFor(k)) << k;
        }
    }

    // The level end: the fan opens, the level is stored once, the cheer (the
    // dinner's own first), the next button; the stars stop 3 s later.
    SettingPanel* panel = frame->panel();
    ASSERT_NE(panel, nullptr);
    const std::string doneKey = "set " + viewDoneKey(c.level) + " true";
    EXPECT_EQ(h.count("store", doneKey, levelStart), 1u);
    EXPECT_TRUE(store.getBool(viewDoneKey(c.level)));
    EXPECT_EQ(paneltest::settingsButton(game, panel)->getOpacity(), 254);
    EXPECT_TRUE(panel->nextButton->isVisible());
    std::vector<std::string> ends;
    for (const eng::TraceEvent& e : h.since(levelStart))
        if ((e.kind == "store" && e.details == doneKey) ||
            (e.kind == "effect" && e.details.rfind("play Kids Cheering", 0) == 0))
            ends.push_back(e.kind);
    EXPECT_EQ(ends, c.level == 8 || c.level == 11 ? (std::vector<std::string>{"effect", "store", "effect"})
                                                  : (std::vector<std::string>{"store", "effect"}));
    const double ended = game.timeOf("store", doneKey, levelStart);
    ASSERT_TRUE(panel->winnerStars->isActive());
    ASSERT_TRUE(h.waitUntil([&] { return !panel->winnerStars->isActive(); }, 4));
    EXPECT_NEAR(h.now() - ended, 3.0, 2 * kTimeTolerance);
    EXPECT_EQ(frame->doneNode()->getTag(), decoration::kDoneTag);

    // Choices after the end still change the subject and end nothing again:
    // the doll's category 3 (whose first picture stays over the doll), the
    // makeup's first category (back on the bar's first page), the dinner's
    // background (wiped in), the nail art's ring (popped in).
    size_t mark = h.mark();
    const int category = c.level == 10 ? 3 : c.level == 8 ? 1 : c.level == 6 ? NailVIew::kRing : 9;
    ASSERT_TRUE(again(category, 9));
    h.advance(1.5);
    if (c.level == 6) {
        EXPECT_EQ(gametest::runningLayer<NailVIew>(h)->accessory(category)->pictureName(),
                  "NaliViewRing_9.png");
    } else {
        EXPECT_EQ(frame->categoryLayer(category)->pictureName(),
                  decoration::pictureName(layerPictures, category, 9));
    }
    EXPECT_EQ(h.count("effect",
                      c.level == 11  ? "play particle 1.mp3"
                      : c.level == 6 ? "play RingSound.mp3"
                                     : "play sound_6.mp3",
                      mark),
              1u);
    if (c.level == 8) {
        EXPECT_EQ(MakeupSelectedItem[category], 9);
    }
    EXPECT_EQ(h.count("store", "set IsViewDone_", mark), 0u);
    EXPECT_EQ(h.count("effect", "play Kids Cheering", mark), 0u);
    if (c.level == 10) {
        auto* view = gametest::runningLayer<DressupView>(h);
        EXPECT_EQ(view->topCategory3()->pictureName(), "DressupMainItem_3_0.png");
    }

    // The next button leads on: to the dinner, or round to the bath with
    // every done key cleared.
    mark = h.mark();
    paneltest::press(game, panel->nextButton);
    const int next = c.level == 11 ? 1 : c.level + 1;
    ASSERT_TRUE(h.waitForScene(paneltest::levelSceneName(next), 6));
    EXPECT_EQ(LevelInt, next);
    EXPECT_EQ(h.count("store", "set IsViewDone_", mark), c.level == 11 ? 11u : 0u);
    for (int done = 1; done <= 11; ++done)
        EXPECT_EQ(store.getBool(viewDoneKey(done)), c.level != 11 && done <= c.level) << done;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DecorationPlaythrough,
    ::testing::Values(Case{"NailPortrait", 6, {640, 1136}}, Case{"NailLandscape", 6, {2340, 1080}},
                      Case{"MakeupPortrait", 8, {640, 1136}}, Case{"MakeupLandscape", 8, {2340, 1080}},
                      Case{"DressupPortrait", 10, {640, 1136}}, Case{"DressupLandscape", 10, {2340, 1080}},
                      Case{"DennerPortrait", 11, {640, 1136}}, Case{"DennerLandscape", 11, {2340, 1080}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
