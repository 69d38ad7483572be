// Touches that the system takes away, through the headless program: a product
// held in the shop and a tool held in the face spa, each let go by a lift, a
// cancel, the app going to the background or not at all. The touches are
// found by playing in process with real touches; the script of those touches,
// with dumps at the moments that tell, is then run by the program, whose trace
// must be the in-process run's, and whose trace and dumps show what the
// scene made of the ending.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/scene/Sprite.h"
#include "tests/app/ScriptedRun.h"
#include "tests/makeover/ShoppingPlayer.h"
#include "tests/shell/GameTestKit.h"
#include "tests/spa/SpaPlayer.h"

namespace {

using eng::Vec2;
using testsupport::GameHarness;
using namespace scriptedtest;

// Whether a dumped `pos` is a tray tool's home, or above it by at most the
// height of the hop it makes there.
bool atHome(const std::string& pos, Vec2 home) {
    float x = 0, y = 0;
    if (std::sscanf(pos.c_str(), "%f,%f", &x, &y) != 2) return false;
    constexpr float kHop = 10, kSlack = 0.01f;
    return std::fabs(x - home.x) <= kSlack && y >= home.y - kSlack && y <= home.y + kHop + kSlack;
}

// How a held touch comes to its end.
enum class Ending { Lift, Cancel, Background, None };

void end(GameHarness& game, Ending ending, Vec2 at, double awaySeconds, Lines& dumps) {
    switch (ending) {
    case Ending::Lift:
        game.up(at);
        break;
    case Ending::Cancel:
        game.cancel(at);
        break;
    case Ending::Background:
        game.background();
        game.advance(awaySeconds);
        dumps.push_back(dumpNow(game)); // while away
        game.foreground();              // and the frame that takes the cancel in
        break;
    case Ending::None:
        game.frames(1);
        break;
    }
}

const char* endingName(Ending e) {
    switch (e) {
    case Ending::Lift:
        return "Lift";
    case Ending::Cancel:
        return "Cancel";
    case Ending::Background:
        return "Background";
    case Ending::None:
        return "None";
    }
    return "?";
}

// --- the shop: a cancelled touch lets the product go as a lift does ---

struct ShopCase {
    Ending ending;
    bool released; // the product goes back to the shelf
};
std::ostream& operator<<(std::ostream& os, const ShopCase& c) {
    return os << endingName(c.ending);
}

class ShopTouchEnding : public testing::TestWithParam<ShopCase> {};

TEST_P(ShopTouchEnding, LetsTheHeldProductGoOrNot) {
    const ShopCase& c = GetParam();
    constexpr double kAway = 1.0;
    gametest::Game game;
    GameHarness& h = *game;
    ASSERT_TRUE(testsupport::openLevelFromTitle(h, 9, "ShoppingView"));
    ShoppingView* view = gametest::runningLayer<ShoppingView>(h);
    ASSERT_NE(view, nullptr);
    makeovertest::ShoppingPlayer player(h, view);
    const int id = view->listId(10); // not on the list: no drop could take it
    ASSERT_TRUE(player.bringIntoView(id));
    ASSERT_TRUE(player.bot.waitForInput(5));

    Lines dumps;
    const Vec2 from = GameHarness::worldCenter(view->shelfProduct(id));
    const Vec2 to = from + Vec2{0, -40};
    h.down(from);
    ASSERT_EQ(view->held(), id);
    h.move(to);
    dumps.push_back(dumpNow(h)); // 0: held
    const double endsAt = h.runner().nextFrameTime();
    end(h, c.ending, to, kAway, dumps);
    const double deliveredAt = h.now(); // the frame that took the ending in
    h.advance(0.5);
    dumps.push_back(dumpNow(h)); // last: 0.5 s on
    EXPECT_EQ(view->held() == 0, c.released);

    const Printed printed = runScript(h, dumps, std::string("shop_") + endingName(c.ending));
    expectSameTrace(printed, h);
    ASSERT_EQ(printed.dumps.size(), dumps.size());
    const uint64_t shelfId = view->shelfProduct(id)->dumpId();
    const uint64_t copyId = view->drag()->dumpId();
    const uint64_t arrowId = view->arrow()->dumpId();

    // Held: the shelf's product is gone, its copy is at the finger, the arrow shows the way.
    EXPECT_EQ(field(nodeLine(printed.dumps[0], shelfId), "visible"), "0");
    EXPECT_EQ(field(nodeLine(printed.dumps[0], copyId), "pos"), pointText(to));
    EXPECT_EQ(field(nodeLine(printed.dumps[0], arrowId), "visible"), "1");
    if (c.ending == Ending::Background) {
        // Away, nothing moved: the touch is cancelled only when the game runs again.
        EXPECT_EQ(field(nodeLine(printed.dumps[1], shelfId), "visible"), "0");
        EXPECT_EQ(field(nodeLine(printed.dumps[1], copyId), "pos"), pointText(to));
        EXPECT_GE(deliveredAt, endsAt + kAway);
    }

    // A release sends the copy home with its sound in the frame that took the ending in.
    const std::vector<double> exits = plays(printed.trace, "Panel Exit.mp3", endsAt);
    if (c.released) {
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_NEAR(exits[0], deliveredAt, 1.5 / 60);
    } else {
        EXPECT_TRUE(exits.empty());
    }
    const Lines& last = printed.dumps.back();
    EXPECT_EQ(field(nodeLine(last, shelfId), "visible"), c.released ? "1" : "0");
    EXPECT_EQ(field(nodeLine(last, copyId), "pos"), c.released ? "100000,100000" : pointText(to));
    EXPECT_EQ(field(nodeLine(last, arrowId), "visible"), c.released ? "0" : "1");
}

INSTANTIATE_TEST_SUITE_P(Endings, ShopTouchEnding,
                         testing::Values(ShopCase{Ending::Lift, true}, ShopCase{Ending::Cancel, true},
                                         ShopCase{Ending::Background, true}, ShopCase{Ending::None, false}),
                         [](const auto& info) { return std::string(endingName(info.param.ending)); });

// --- the face spa: a cancelled touch leaves the tool in the hand ---

struct SpaCase {
    Ending ending;
    bool releasedAtOnce; // false: the tool stays held until the next touch lifts
};
std::ostream& operator<<(std::ostream& os, const SpaCase& c) {
    return os << endingName(c.ending);
}

class SpaTouchEnding : public testing::TestWithParam<SpaCase> {};

TEST_P(SpaTouchEnding, ReleasesTheToolOrLeavesItForTheNextTouch) {
    const SpaCase& c = GetParam();
    gametest::Game game;
    GameHarness& h = *game;
    SpaView* view = spatest::openFaceSpaFromTitle(h);
    ASSERT_NE(view, nullptr);
    spatest::SpaPlayer player(h, view);
    eng::Sprite* tool = player.bot.waitForArmedTool(5);
    ASSERT_NE(tool, nullptr);
    const Vec2 home = tool->getPosition();

    // Far from the face, so that no cell changes; the second touch begins on no tool.
    const Vec2 first{130, 330}, second{500, 330}, secondTo{470, 360};
    Lines dumps;
    player.bot.pickUp(tool);
    h.move(first);
    dumps.push_back(dumpNow(h)); // 0: held at the first finger
    const double endsAt = h.runner().nextFrameTime();
    end(h, c.ending, first, 0, dumps);
    h.advance(1.0);              // past the release lock
    dumps.push_back(dumpNow(h)); // 1: after the ending
    h.down(second);
    h.move(secondTo);
    dumps.push_back(dumpNow(h)); // 2: the second finger moved
    const double secondEndsAt = h.runner().nextFrameTime();
    h.up(secondTo);
    h.advance(1.0);
    dumps.push_back(dumpNow(h)); // 3: after the second lift

    const Printed printed = runScript(h, dumps, std::string("spa_") + endingName(c.ending));
    expectSameTrace(printed, h);
    ASSERT_EQ(printed.dumps.size(), 4u);
    const uint64_t toolId = tool->dumpId();
    auto toolIn = [&](size_t k) { return nodeLine(printed.dumps[k], toolId); };
    auto panelShown = [&](size_t k) {
        for (const std::string& line : printed.dumps[k])
            if (line.find("Sprite name=SettingItem1.png ") != std::string::npos)
                return field(line, "visible");
        return std::string("(no settings button)");
    };

    const std::string held = field(toolIn(0), "pos");
    EXPECT_FALSE(atHome(held, home)) << held;
    EXPECT_EQ(field(toolIn(0), "gz"), "1");
    EXPECT_EQ(panelShown(0), "0");

    const std::vector<double> firstExits = plays(printed.trace, "Panel Exit.mp3", endsAt);
    const std::vector<double> secondExits = plays(printed.trace, "Panel Exit.mp3", secondEndsAt);
    if (c.releasedAtOnce) {
        // Home and hopping again, the panel back; the second touch has nothing to move.
        EXPECT_TRUE(atHome(field(toolIn(1), "pos"), home)) << toolIn(1);
        EXPECT_EQ(field(toolIn(1), "actions"), "1");
        EXPECT_EQ(field(toolIn(1), "gz"), "0");
        EXPECT_EQ(panelShown(1), "1");
        EXPECT_TRUE(atHome(field(toolIn(2), "pos"), home)) << toolIn(2);
        EXPECT_EQ(firstExits.size(), 1u);
        EXPECT_TRUE(secondExits.empty());
    } else {
        // Still in the hand where the finger was taken away: no return, no hop, the panel hidden.
        EXPECT_EQ(field(toolIn(1), "pos"), held);
        EXPECT_EQ(field(toolIn(1), "actions"), "0");
        EXPECT_EQ(field(toolIn(1), "gz"), "1");
        EXPECT_EQ(panelShown(1), "0");
        // The next finger's move carries it on, and that finger's lift is the release.
        EXPECT_NE(field(toolIn(2), "pos"), held);
        EXPECT_FALSE(atHome(field(toolIn(2), "pos"), home)) << toolIn(2);
        EXPECT_EQ(firstExits.size(), 1u); // the second lift's
        EXPECT_EQ(secondExits.size(), 1u);
    }
    // Either way the tool ends at home, hopping, the panel shown.
    EXPECT_TRUE(atHome(field(toolIn(3), "pos"), home)) << toolIn(3);
    EXPECT_EQ(field(toolIn(3), "actions"), "1");
    EXPECT_EQ(field(toolIn(3), "gz"), "0");
    EXPECT_EQ(panelShown(3), "1");
}

INSTANTIATE_TEST_SUITE_P(Endings, SpaTouchEnding,
                         testing::Values(SpaCase{Ending::Lift, true}, SpaCase{Ending::Cancel, false}),
                         [](const auto& info) { return std::string(endingName(info.param.ending)); });

} // namespace
