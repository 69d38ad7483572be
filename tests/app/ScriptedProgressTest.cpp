// The wipes of the dinner and the nail reveals of the nail art, seen from
// outside: the levels are opened and an item is applied in process with real
// touches, and the program, run on the script of those touches, dumps the
// scene halfway through the wipe. The progress timer there must show the
// direction it grows in and the tint it draws with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/progress/ProgressTimer.h"
#include "tests/app/ScriptedRun.h"
#include "tests/makeover/MakeoverPlayers.h"
#include "tests/shell/GameTestKit.h"

namespace {

using testsupport::GameHarness;
using namespace scriptedtest;

struct WipeCase {
    const char* name;
    int level; // 11 the dinner, 6 the nail art
    int category;
    int item;
    // What the dump must show of the timer.
    std::string picture, midpoint, rate;
    bool tinted; // by the nail palette's entry for the item; else white
};
std::ostream& operator<<(std::ostream& os, const WipeCase& c) {
    return os << c.name;
}

// Opens the case's level from the title and applies its item (on the first
// nail in the nail art); whether the wipe began.
bool applyItem(GameHarness& h, const WipeCase& c) {
    if (c.level == 11) {
        if (!testsupport::openLevelFromTitle(h, 11, "DennerView")) return false;
        auto* view = gametest::runningLayer<DennerView>(h);
        if (!view) return false;
        makeovertest::DennerPlayer player(h, view);
        if (!player.pick(c.category) || !player.choose(c.item)) return false;
    } else {
        if (!testsupport::openLevelFromTitle(h, 6, "NailVIew")) return false;
        auto* view = gametest::runningLayer<NailVIew>(h);
        if (!view) return false;
        makeovertest::NailPlayer player(h, view);
        if (!player.pick(c.category) || !player.choose(c.item) || !player.bot.waitForInput(5)) return false;
        player.bot.tap(view->nailLayer(NailVIew::kColour, 1));
    }
    // Well into the wipe, not at its ends.
    return h.waitUntil(
        [&] {
            const auto* timer = h.findByType<eng::ProgressTimer>();
            return timer && timer->getPercentage() >= 30;
        },
        2);
}

class ScriptedWipe : public testing::TestWithParam<WipeCase> {};

TEST_P(ScriptedWipe, TheDumpShowsWhichWayTheTimerGrowsAndItsTint) {
    const WipeCase& c = GetParam();
    gametest::Game game;
    GameHarness& h = *game;
    ASSERT_TRUE(applyItem(h, c));
    const Printed printed = runScript(h, {dumpNow(h)}, c.name);
    expectSameTrace(printed, h);
    ASSERT_EQ(printed.dumps.size(), 1u);
    const Lines timers = kindLines(printed.dumps[0], "ProgressTimer");
    ASSERT_EQ(timers.size(), 1u);
    const std::string& timer = timers[0];

    EXPECT_EQ(field(timer, "name"), c.picture);
    EXPECT_EQ(field(timer, "type"), "bar");
    EXPECT_EQ(field(timer, "midpoint"), c.midpoint);
    EXPECT_EQ(field(timer, "rate"), c.rate);
    EXPECT_EQ(field(timer, "reverse"), "0");
    const double percent = std::strtod(field(timer, "percent").c_str(), nullptr);
    EXPECT_GE(percent, 30);
    EXPECT_LT(percent, 100);
    const eng::Color3B tint = c.tinted ? NailVIew::paletteColour(c.item) : eng::Color3B{255, 255, 255};
    EXPECT_EQ(field(timer, "color"),
              std::to_string(tint.r) + "," + std::to_string(tint.g) + "," + std::to_string(tint.b));
}

INSTANTIATE_TEST_SUITE_P(
    Wipes, ScriptedWipe,
    testing::Values(
        // The dinner: categories 2 and 9 (the background) from the top down, 3 and 4 from the left edge
        // to the right.
        WipeCase{"DinnerCategory2", 11, 2, 4, "DennerViewMainItem_2_4.png", "0,1", "0,1", false},
        WipeCase{"DinnerCategory3", 11, 3, 5, "DennerViewMainItem_3_5.png", "0,1", "1,0", false},
        WipeCase{"DinnerCategory4", 11, 4, 2, "DennerViewMainItem_4_2.png", "0,1", "1,0", false},
        WipeCase{"DinnerBackground", 11, 9, 3, "DennerViewMainItem_9_3.png", "0,1", "0,1", false},
        // The nails: a colour from the root up, in the palette's colour; glitter and patterns from the
        // tip down, untinted.
        WipeCase{"NailColour", 6, 2, 7, "WhiteNail_0.png", "0,0", "0,1", true},
        WipeCase{"NailGlitter", 6, 3, 4, "NailViewGillter_4.png", "0,1", "0,1", false},
        WipeCase{"NailPattern", 6, 4, 6, "NailViewPattern_6.png", "0,1", "0,1", false}),
    [](const testing::TestParamInfo<WipeCase>& info) { return std::string(info.param.name); });

} // namespace
