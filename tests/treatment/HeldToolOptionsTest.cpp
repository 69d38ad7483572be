// The held-tool protocol's options for scenes without a tray: a tool's own
// pick test, a held home at the touch or given, a release that keeps the
// sounds, and one hold at a time against a second finger.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "tests/treatment/ProbeScene.h"
#include "treatment/Sounds.h"

using eng::Sprite;
using eng::Vec2;
using probe::Probe;
using probe::runTo;

namespace {

// Gives each test a running game with held tools switched on. A test configures the session itself
// through setUp, and the ones that loop over a rule call SetUp again to begin each round with a
// fresh game.
class HeldToolOptions : public testing::Test {
  protected:
    void SetUp() override {
        probe::ProbeSetup setup = probe::defaultSetup();
        setup.heldTools = true;
        // Assigning the new Probe alone would construct it before the old one is destroyed, so the
        // old one is released first.
        probe.reset(); // one running game at a time
        probe = std::make_unique<Probe>(setup);
        layer = probe->layer;
        runTo(game(), 2.0); // input open, page 1 in
    }
    testsupport::GameHarness& game() { return probe->game(); }
    treatment::HeldToolSession& session() { return layer->frame.session; }
    Sprite* tool(int k) { return layer->frame.tray.tool(k); }
    Vec2 world(Vec2 design) const { return layer->frame.content()->convertToWorldSpace(design); }
    // A sprite of the scene's own in the content layer.
    Sprite* ownSprite(Vec2 at) {
        Sprite* s = Sprite::create("SpaToolPenal_1.png");
        s->setPosition(at);
        layer->frame.content()->addChild(s);
        return s;
    }
    // Sends touch id 1 straight through the director, beside the finger the harness holds down.
    // The director takes frame pixels, hence the conversion, and the frame run afterwards lets the
    // queued touch be handled.
    void secondFinger(eng::TouchPhase phase, Vec2 worldPoint) {
        eng::Director* director = eng::Director::getInstance();
        director->queueTouch(phase, 1, director->getOpenGLView()->worldToFrame(worldPoint));
        game().frames(1);
    }

    std::unique_ptr<Probe> probe;
    probe::ProbeLayer* layer = nullptr;
};

// Tool 1 is held when the second finger lands on tool 2. With pickWhileHeld set the hold passes to
// tool 2, otherwise it stays with tool 1.
TEST_F(HeldToolOptions, ASecondFingerTakesOverTheHoldOnlyWhereTheRulesLetIt) {
    for (bool pickWhileHeld : {true, false}) {
        SCOPED_TRACE(pickWhileHeld);
        SetUp();
        treatment::ToolTable tools(2);
        tools[1].idle = tools[2].idle = "SpaToolPenal_1.png";
        treatment::SessionRules rules;
        rules.pickWhileHeld = pickWhileHeld;
        session().setUp(tools, rules);
        tool(1)->setOpacity(255);
        tool(2)->setOpacity(255);
        game().down(world(tool(1)->getPosition()));
        ASSERT_EQ(session().toolId(), 1);
        secondFinger(eng::TouchPhase::Began, world(tool(2)->getPosition()));
        EXPECT_EQ(session().toolId(), pickWhileHeld ? 2 : 1);
    }
}

// Here the sprite that is picked and the one that follows the finger differ: the piece stays where
// it lies, while the follower comes from its far-off parking place and returns there after the
// release.
TEST_F(HeldToolOptions, AnOwnPickTestAndAHeldHomeAtTheTouch) {
    Sprite* piece = ownSprite({500, 500});
    Sprite* inHand = ownSprite({100000, 100000});
    treatment::ToolTable tools(1);
    treatment::ToolEntry& entry = tools[1];
    entry.sprite = piece;
    entry.follower = inHand;
    entry.homeAtTouch = true;
    // Picked anywhere in the left half while the piece is shown, whatever
    // its opacity and box.
    entry.picks = [piece](Vec2 p) { return piece->isVisible() && p.x < 320; };
    treatment::SessionRules rules;
    // The range from 2 to 1 is empty, so tool 1 is named by firstPicks alone.
    rules.firstTool = 2;
    rules.lastTool = 1;
    rules.firstPicks = {1};
    session().setUp(tools, rules);
    // With the piece at opacity 100 and standing at (500, 500), a pick at (200, 300) can only come
    // from the tool's own test. That test refuses x 400 and accepts x 200, its limit being 320.
    piece->setOpacity(100);

    game().down(world({400, 300}));
    EXPECT_EQ(session().toolId(), 0);
    game().up(world({400, 300}));
    game().down(world({200, 300}));
    ASSERT_EQ(session().toolId(), 1);
    EXPECT_EQ(session().heldHome(), Vec2(200, 300));
    // The piece of the scene's own stays where it lies; the follower comes.
    EXPECT_EQ(piece->getPosition(), Vec2(500, 500));
    EXPECT_EQ(inHand->getPosition(), Vec2(200, 300));
    game().move(world({250, 400}));
    EXPECT_EQ(inHand->getPosition(), Vec2(250, 400));
    game().up(world({250, 400}));
    // The hold may end some frames after the finger lifts, so the resting positions are checked
    // once the tool id is back to 0.
    ASSERT_TRUE(game().waitUntil([&] { return session().toolId() == 0; }, 1));
    EXPECT_EQ(inHand->getPosition(), Vec2(100000, 100000));
    EXPECT_EQ(piece->getPosition(), Vec2(500, 500));
}

// The towel stands at y 918 but its entry gives 908. Ending 10 lower after the release shows that
// the given home is used, not the position at pick-up.
TEST_F(HeldToolOptions, AGivenHomeWinsOverWhereAnOwnSpriteStands) {
    Sprite* towel = ownSprite({273, 918});
    treatment::ToolTable tools(1);
    tools[1].sprite = towel;
    tools[1].home = Vec2{273, 908};
    treatment::SessionRules rules;
    rules.firstTool = 2;
    rules.lastTool = 1;
    rules.firstPicks = {1};
    session().setUp(tools, rules);
    towel->setOpacity(255);
    game().down(world(towel->getPosition()));
    ASSERT_EQ(session().toolId(), 1);
    EXPECT_EQ(session().heldHome(), Vec2(273, 908));
    game().up(world(towel->getPosition()));
    ASSERT_TRUE(game().waitUntil([&] { return session().toolId() == 0; }, 1));
    EXPECT_EQ(towel->getPosition(), Vec2(273, 908));
}

// Each round holds the tool, starts a looping sound and lifts the finger. One stop-all is expected
// when releaseStopsSounds is set and none when it is not.
TEST_F(HeldToolOptions, AReleaseStopsTheSoundsUnlessTheToolKeepsThem) {
    for (bool stops : {true, false}) {
        SCOPED_TRACE(stops);
        SetUp();
        treatment::ToolTable tools(1);
        tools[1].idle = "SpaToolPenal_1.png";
        tools[1].releaseStopsSounds = stops;
        session().setUp(tools, {});
        tool(1)->setOpacity(255);
        game().down(world(tool(1)->getPosition()));
        ASSERT_EQ(session().toolId(), 1);
        treatment::playSound("Shower.mp3", true);
        // The mark is taken after the sound has started, so that only what the release causes is
        // counted.
        const size_t mark = game().mark();
        game().up(world(tool(1)->getPosition()));
        EXPECT_EQ(game().count("effects", "stop-all", mark), stops ? 1u : 0u);
        ASSERT_TRUE(game().waitUntil([&] { return session().toolId() == 0; }, 1));
    }
}

} // namespace
