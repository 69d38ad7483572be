/*
 * Keeps a table from level number to a function that plays that level with touches, and strings
 * those functions into walks that begin at the title. The player template puts a level's own play
 * function between finding the running layer and waiting for the panel's next button. leaveLevel
 * then presses that button and waits for the scene that follows. A step that fails returns false,
 * which ends the walk there.
 */
#include "tests/support/LevelPlayers.h"

#include <map>

#include "engine/scene/Sprite.h"
#include "navigation/SettingPanel.h"
#include "tests/footcare/ManicurePlayer.h"
#include "tests/footcare/PadicurePlayer.h"
#include "tests/makeover/MakeoverPlayers.h"
#include "tests/makeover/ShoppingPlayer.h"
#include "tests/navigation/PanelTestKit.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/BackSpaPlayer.h"
#include "tests/spa/BathPlayer.h"
#include "tests/spa/HairSpaPlayer.h"
#include "tests/spa/SpaPlayer.h"

namespace testsupport {

namespace {

// Plays the running scene of class View with `play` (which gets the game
// and the view), then waits for the running scene's panel to show its next
// button.
template <class View, class Play> LevelPlayer player(Play play) {
    // The play function is captured by value, since the returned player outlives this call inside
    // the static table.
    return [play](GameHarness& game) {
        auto* view = gametest::runningLayer<View>(game);
        if (!view || !play(game, view)) return false;
        // The panel is looked up afresh at each check, because it may not exist yet or may belong
        // to a scene that came up during play, as in level 4.
        return game.waitUntil(
            [&game] {
                auto* panel = game.findByType<SettingPanel>();
                return panel && panel->nextButton && panel->nextButton->isVisible();
            },
            3);
    };
}

const std::map<int, LevelPlayer>& players() {
    // One line per built level.
    static const std::map<int, LevelPlayer> table = {
        {1, player<BathSpaView>(
                [](GameHarness& g, BathSpaView* v) { return spatest::BathPlayer(g, v).playToEnd(); })},
        {2, player<HairSpaView>([](GameHarness& g, HairSpaView* v) {
             return spatest::HairSpaPlayer(g, v).playTo(HairSpaView::kLastStep);
         })},
        {3, player<SpaView>([](GameHarness& g, SpaView* v) { return spatest::SpaPlayer(g, v).playTo(18); })},
        {4, player<PadicureFrentView>([](GameHarness& g, PadicureFrentView* v) {
             // Two scenes: the first hands over to the second, whose panel ends the level.
             if (!footcaretest::FrentPlayer(g, v).playTo(6) || !g.waitForScene("PadicureView1", 3))
                 return false;
             g.advance(0.6);
             // The pointer v belongs to the first scene, so the second player needs the layer of
             // the scene now running.
             auto* second = gametest::runningLayer<PadicureView1>(g);
             return second && footcaretest::View1Player(g, second).playTo(10);
         })},
        {5, player<ManicureView>([](GameHarness& g, ManicureView* v) {
             return footcaretest::ManicurePlayer(g, v).playTo(ManicureView::kLastStep);
         })},
        {7, player<BackSpaView>(
                [](GameHarness& g, BackSpaView* v) { return spatest::BackSpaPlayer(g, v).playTo(11); })},
        {6, player<NailVIew>(
                [](GameHarness& g, NailVIew* v) { return makeovertest::NailPlayer(g, v).playToEnd(); })},
        {8, player<MakeupView>(
                [](GameHarness& g, MakeupView* v) { return makeovertest::MakeupPlayer(g, v).playToEnd(); })},
        {9, player<ShoppingView>([](GameHarness& g, ShoppingView* v) {
             return makeovertest::ShoppingPlayer(g, v).playToEnd();
         })},
        {10, player<DressupView>([](GameHarness& g, DressupView* v) {
             return makeovertest::DressupPlayer(g, v).playToEnd();
         })},
        {11, player<DennerView>(
                 [](GameHarness& g, DennerView* v) { return makeovertest::DennerPlayer(g, v).playToEnd(); })},
    };
    return table;
}

} // namespace

// The result points into the static table, which is not changed once built, so it stays valid
// between calls and is not the caller's to delete.
const LevelPlayer* levelPlayer(int level) {
    auto it = players().find(level);
    return it == players().end() ? nullptr : &it->second;
}

// Call this after the level's player has returned true: that establishes that nextButton is set
// and visible, while only the panel itself is checked here.
bool leaveLevel(GameHarness& game, int level) {
    auto* panel = game.findByType<SettingPanel>();
    if (!panel) return false;
    game.advance(1); // the fan is out
    game.tap(GameHarness::worldCenter(panel->nextButton));
    // The row wraps round: leaving level 7 waits for the scene of level 8, leaving level 11 for
    // that of level 1.
    if (!game.waitForScene(paneltest::levelSceneName(level == 11 ? 1 : level + 1), 6)) return false;
    game.advance(1);
    return true;
}

namespace {

// Plays the level that has just opened, after its fade and start lock, and leaves it.
bool playOpenedLevel(GameHarness& game, int level) {
    game.advance(2);
    const LevelPlayer* play = levelPlayer(level);
    return play && (*play)(game) && leaveLevel(game, level);
}

} // namespace

bool playLevelFromTitle(GameHarness& game, int level) {
    return openLevelFromTitle(game, level, paneltest::levelSceneName(level)) && playOpenedLevel(game, level);
}

bool playRowFromTitle(GameHarness& game, const std::function<void(int level)>& afterLevel) {
    if (!openLevelFromTitle(game, 1, paneltest::levelSceneName(1))) return false;
    // Only level 1 is opened from the title. Leaving a level lands in the next one, so each turn
    // finds its level already open, and afterLevel(11) is called in level 1.
    for (int level = 1; level <= 11; ++level) {
        if (!playOpenedLevel(game, level)) return false;
        if (afterLevel) afterLevel(level);
    }
    return true;
}

} // namespace testsupport
