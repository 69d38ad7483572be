/*
 * Compares the text dump of small scene trees with exact expected lines. Each test builds nodes by
 * hand, then reads them back through dumpTree, which lists a tree with two spaces of indent per
 * level, through dumpLine, which gives one node without indent, or through dumpMatches, which
 * answers whether a list of names picks a node. The expected text holds node numbers, so the
 * fixture restarts the numbering before each test, and the order in which a test creates its nodes
 * matters as much as the order in which it adds them. The quoting of single values is checked
 * apart, with no scene.
 */
#include "engine/runner/Dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/picture/Texture.h"
#include "engine/progress/ProgressTimer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace dumptest {

// A game class: dump shows its class name.
class Badge : public eng::Node {
  public:
    static Badge* create() { return eng::createAutoreleased<Badge>(); }
};

// A game sprite: dump shows its class name, not its picture.
class Tool : public eng::Sprite {
  public:
    static Tool* create() {
        Tool* t = eng::createAutoreleased<Tool>();
        t->setTexture("tool.png");
        return t;
    }
};

} // namespace dumptest

namespace {

// The node on line `index` of the whole dump: depth first, siblings in draw order.
eng::Node* nodeAt(eng::Node* root, size_t index) {
    std::vector<eng::Node*> order;
    // The walk calls itself, so it needs a named std::function; a lambda held in auto could not
    // refer to itself here.
    std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
        order.push_back(n);
        for (eng::Node* c : n->sortedChildren())
            walk(c);
    };
    walk(root);
    // An index past the last node throws std::out_of_range, which fails the test instead of
    // reading beyond the list.
    return order.at(index);
}

class DumpTest : public testing::Test {
  protected:
    void SetUp() override {
        eng::Director::reset();
        // With no asset roots the picture names used below have no file behind them, so their
        // sprites get the fixed 64 x 64 size the expected boxes rely on.
        eng::AssetPaths::setRoots({});
        eng::TextureCache::instance().removeAllTextures();
        eng::ViewMetrics::set({640, 1136}, {0, 0});
        eng::Director::getInstance(); // installs the action host the counts come from
        // Comes last, so that the first node a test makes is number 1 whatever was created before
        // it.
        eng::Node::restartIds();
    }
    void TearDown() override {
        eng::Director::reset();
        eng::TextureCache::instance().removeAllTextures();
    }
};

TEST_F(DumpTest, FixedTreeGivesExactLinesInDrawOrder) {
    eng::RefPtr<eng::Scene> scene = eng::Scene::create();
    // Added out of order: dump follows local z, then order of addition.
    auto* tint = eng::LayerColor::create(eng::Color4B{255, 0, 0, 128}, 100, 50);
    scene->addChild(tint, 5);
    auto* badge = dumptest::Badge::create();
    badge->setContentSize({40, 40});
    badge->setAnchorPoint({0.5f, 0.5f});
    badge->setPosition(300, 400);
    // The 40 x 40 badge becomes 20 x 60 around its centre at 300,400, so its box starts at
    // 290,370.
    badge->setScale(0.5f, 1.5f);
    scene->addChild(badge, 3);
    auto* layer = eng::Layer::create();
    // A layer's position places its lower left corner although its anchor is 0.5,0.5: the box
    // starts at 10,20 and the anchor lies at 10 + 320, 20 + 568 in the world.
    layer->setPosition(10, 20);
    scene->addChild(layer);

    auto* hero = eng::Sprite::create("hero.png"); // no file: a 64 x 64 stand-in
    // Inside the layer this is 110,220 in the world. Doubled, the picture is 128 wide, so the box
    // starts at 110 - 64, 220 - 64, which is 46,156.
    hero->setPosition(100, 200);
    hero->setScale(2);
    hero->setColor({252, 10, 125});
    layer->addChild(hero);
    auto* label = eng::Node::create();
    label->setName("two words");
    label->setContentSize({10, 20});
    label->setAnchorPoint({0.5f, 0.5f});
    // Counted from the hero's corner at 46,156 and doubled by its scale: 46 + 100, 156 + 100 gives
    // 146,256. The quarter turn swaps 10 x 20 to 20 x 10, doubled to 40 x 20, hence the box
    // 126,246,40,20.
    label->setPosition(50, 50);
    label->setRotation(90);
    label->setOpacity(128);
    label->setGlobalZOrder(1.5f);
    hero->addChild(label, 0, 7);
    auto* behind = eng::Node::create();
    behind->setPosition(3.14159f, 2.5f);
    // The third argument is a name here and a tag for the label above, so this node keeps tag -1.
    // Its z of -1 puts it before the hero, though it was added later.
    layer->addChild(behind, -1, "behind");
    auto* hidden = eng::Node::create();
    hidden->setName("say \"hi\"\n");
    // An invisible node is still listed, with visible=0.
    hidden->setVisible(false);
    hidden->runAction(eng::DelayTime::create(1));
    layer->addChild(hidden, 2);

    // The fields after EXTRA: the node's number (in the order made), its anchor point and where that
    // point lies in the world; on a sprite, its tint last.
    const std::vector<std::string> expected = {
        "Scene name=- pos=0,0 size=640,1136 scale=1,1 rot=0 opacity=255 visible=1 tag=-1 z=0 gz=0 actions=0 "
        "box=0,0,640,1136 id=1 anchor=0.5,0.5 world=320,568",
        "  Layer name=- pos=10,20 size=640,1136 scale=1,1 rot=0 opacity=255 visible=1 tag=-1 z=0 gz=0 "
        "actions=0 "
        "box=10,20,640,1136 id=4 anchor=0.5,0.5 world=330,588",
        "    Node name=behind pos=3.14,2.5 size=0,0 scale=1,1 rot=0 opacity=255 visible=1 tag=-1 z=-1 gz=0 "
        "actions=0 box=13.14,22.5,0,0 id=7 anchor=0,0 world=13.14,22.5",
        "    Sprite name=hero.png pos=100,200 size=64,64 scale=2,2 rot=0 opacity=255 visible=1 tag=-1 z=0 "
        "gz=0 "
        "actions=0 box=46,156,128,128 id=5 anchor=0.5,0.5 world=110,220 color=252,10,125",
        "      Node name=\"two words\" pos=50,50 size=10,20 scale=1,1 rot=90 opacity=128 visible=1 tag=7 z=0 "
        "gz=1.5 actions=0 box=126,246,40,20 id=6 anchor=0.5,0.5 world=146,256",
        "    Node name=\"say \\\"hi\\\"\\x0A\" pos=0,0 size=0,0 scale=1,1 rot=0 opacity=255 visible=0 tag=-1 "
        "z=2 "
        "gz=0 actions=1 box=10,20,0,0 id=8 anchor=0,0 world=10,20",
        "  Node name=Badge pos=300,400 size=40,40 scale=0.5,1.5 rot=0 opacity=255 visible=1 tag=-1 z=3 gz=0 "
        "actions=0 box=290,370,20,60 id=3 anchor=0.5,0.5 world=300,400",
        "  LayerColor name=- pos=0,0 size=100,50 scale=1,1 rot=0 opacity=128 visible=1 tag=-1 z=5 gz=0 "
        "actions=0 box=0,0,100,50 color=255,0,0 id=2 anchor=0.5,0.5 world=50,25",
    };
    EXPECT_EQ(eng::dumpTree(scene.get()), expected);
    // The hero is two levels deep, so its line in the tree starts with four spaces that dumpLine
    // does not print.
    EXPECT_EQ(eng::dumpLine(*hero), expected[3].substr(4));
}

TEST_F(DumpTest, AProgressTimerShowsHowItGrowsAndItsTintLast) {
    eng::RefPtr<eng::Scene> scene = eng::Scene::create();
    // The inner sprite is created first and takes number 2, which makes the timer number 3. The
    // sprite gets no line of its own in the dump.
    auto* timer = eng::ProgressTimer::createWithSprite(eng::Sprite::create("nail.png"));
    timer->setType(eng::ProgressTimer::Type::Bar);
    timer->setMidpoint({0, 1});
    timer->setBarChangeRate({1, 0});
    timer->setReverseDirection(true);
    timer->setPercentage(40);
    timer->setColor({250, 20, 147});
    timer->setPosition(100, 200);
    scene->addChild(timer);
    EXPECT_EQ(eng::dumpLine(*timer),
              "ProgressTimer name=nail.png pos=100,200 size=64,64 scale=1,1 rot=0 opacity=255 visible=1 "
              "tag=-1 z=0 gz=0 actions=0 box=68,168,64,64 percent=40 type=bar midpoint=0,1 rate=1,0 "
              "reverse=1 id=3 anchor=0.5,0.5 world=100,200 color=250,20,147");
    // Found by its picture, like a sprite.
    EXPECT_EQ(eng::dumpTree(scene.get(), {"nail.png"}),
              (std::vector<std::string>{"  " + eng::dumpLine(*timer)}));
}

TEST_F(DumpTest, NamesPickNodesByDumpNameOwnNameOrPicture) {
    eng::RefPtr<eng::Scene> scene = eng::Scene::create();
    auto* layer = eng::Layer::create();
    scene->addChild(layer);
    auto* tool = dumptest::Tool::create();
    // The class name wins over this name in the dump, which shows name=Tool, yet "held" must still
    // find the node.
    tool->setName("held");
    layer->addChild(tool);
    auto* other = eng::Sprite::create("tool.png");
    layer->addChild(other, 1);
    auto* named = eng::Node::create();
    named->setName("two words");
    tool->addChild(named);
    const std::vector<std::string> whole = eng::dumpTree(scene.get());
    // Stops the test here on a wrong count, because the table below indexes whole up to 4.
    ASSERT_EQ(whole.size(), 5u); // scene, layer, tool, its child, the other sprite
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(whole[2].rfind("    Sprite name=Tool ", 0), 0u);
    ASSERT_EQ(whole[4].rfind("    Sprite name=tool.png ", 0), 0u);

    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"tool.png"}, {whole[2], whole[4]}}, // the game sprite by its picture too
        {{"Tool"}, {whole[2]}},               // by its class name
        {{"held"}, {whole[2]}},               // by its own name
        {{"two words"}, {whole[3]}},          // the name as it stands, not as dump quotes it
        {{"\"two words\""}, {}},
        {{"nowhere", "held", "Tool"}, {whole[2]}}, // a node is printed once
        {{"Scene"}, {}},                           // a kind is not a name
        {{}, whole},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eng::dumpTree(scene.get(), c.names), c.lines) << testing::PrintToString(c.names);
        // Line i of the whole dump belongs to nodeAt(i), so dumpMatches must agree with dumpTree
        // on each node. Comparing text is enough to tell nodes apart, since each line carries its
        // own number.
        for (size_t i = 0; i < whole.size(); ++i) {
            bool listed = std::find(c.lines.begin(), c.lines.end(), whole[i]) != c.lines.end();
            // An empty list means the whole tree to dumpTree; dumpMatches is not asked about that
            // case.
            if (!c.names.empty()) {
                EXPECT_EQ(eng::dumpMatches(*nodeAt(scene.get(), i), c.names), listed);
            }
        }
    }
}

TEST_F(DumpTest, NoRootNoLines) {
    EXPECT_TRUE(eng::dumpTree(nullptr).empty());
}

TEST(DumpValue, QuotesWhatWouldBreakTheLine) {
    // Spaces separate the fields of a line, so a value with a space needs quotes, and an empty one
    // shows as a pair of quotes. Within quotes, quotes and backslashes get a backslash, and
    // control bytes become \x with two capital hex digits.
    const std::pair<const char*, const char*> cases[] = {
        {"hero.png", "hero.png"},
        {"-", "-"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"tab\there", "\"tab\\x09here\""},
        {"line\nbreak", "\"line\\x0Abreak\""},
        {"del\x7f", "\"del\\x7F\""},
        {"caf\xc3\xa9", "caf\xc3\xa9"}, // UTF-8 passes as it is
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(eng::dumpValue(in), out) << in;
}

} // namespace
