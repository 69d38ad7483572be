// The decoration frame's pieces that the dress-up and the dinner do not show,
// in a small decoration scene run inside the headless game: thumbs on a layer
// the scene pages itself, the scan that stops at its first hit, lock times
// per category, the done node's tests, and a level end without a panel.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "decoration/DecorationFrame.h"
#include "decoration/Effects.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/progress/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "navigation/ActivityScene.h"
#include "tests/navigation/PanelTestKit.h"
#include "tests/support/DecorationBot.h"
#include "tests/support/TreatmentBot.h"
#include "treatment/Names.h"

using decoration::DecorationFrame;
using decoration::DecorationParams;
using eng::Vec2;
using gametest::Game;
using gametest::kFrame;

namespace {

// Two categories (or nine) of three items; thumbs on a bar of two pages that
// the scene turns itself, or on a strip without a touch of its own; the item
// lists in a side panel.
class ProbeDecoration : public eng::Layer {
  public:
    // The scene is created by type with no arguments, so its settings travel through these
    // statics: the constructor copies nextParams into the frame and init reads the others. They
    // outlive each scene, so Probe writes every one of them, gap included, before it creates the
    // next.
    static inline DecorationParams nextParams;
    static inline bool withPanel = true;
    // -1 means that init gives the done node no tag; any other value is set on it as it stands, 0
    // included.
    static inline int doneTag = 0;
    static inline bool withStrip = false;
    // Sets both the spacing of the thumbs and the shift of a page turn, so the two agree: thumb 2
    // stands at x 790 on the bar, and turning to page 1 moves the bar by -640, which brings it to
    // 150, where thumb 1 was.
    static constexpr float kPageWidth = 640;

    ProbeDecoration() : frame(nextParams) {}

    bool init() override {
        if (!Layer::init()) return false;
        // Two different nulls: with a panel the frame gets a null function pointer, without one it
        // gets a real function that returns no panel. The lambda captures nothing, which lets it
        // convert to the plain pointer type.
        SettingPanel* (*noPanel)() = [] { return static_cast<SettingPanel*>(nullptr); };
        frame.setUp(this, currentScreenFit(), withPanel ? nullptr : noPanel);
        for (int c = 1; c <= frame.params().categories; ++c) {
            eng::Sprite* layer =
                eng::Sprite::create(decoration::pictureName("DressupMainItem_%d_%d.png", c, 0));
            layer->setPosition(200, 300.f + 200 * c);
            frame.content()->addChild(layer);
            frame.setCategoryLayer(c, layer);
        }
        done = eng::Sprite::create("DressupViewBody.png");
        done->setPosition(200, 400);
        if (doneTag != -1) done->setTag(doneTag);
        frame.content()->addChild(done);
        frame.setDoneNode(done);

        // Exactly one of the two thumb holders is built. On the strip branch bar stays null, and
        // the touch end below uses that to tell which kind of scene it is in.
        if (withStrip) {
            // The thumbs on a strip at the bottom that takes no touch of its own.
            eng::Sprite* stripPanel = eng::Sprite::create("NailVIewDownSpenal.png");
            stripPanel->setPosition(320, 80);
            frame.content()->addChild(stripPanel, 10);
            frame.buildThumbStrip(stripPanel, "DennerMainThumb_%d.png", decoration::bottomPanelStrip());
        } else {
            // Thumb 1 on page 0, thumb 2 on page 1.
            bar = eng::Layer::create();
            frame.content()->addChild(bar, 10);
            for (int k = 1; k <= frame.params().categories; ++k) {
                eng::Sprite* thumb = eng::Sprite::create(treatment::numbered("DressupMainThumb_%d.png", k));
                thumb->setPosition(static_cast<float>(k - 1) * kPageWidth + 150, 120);
                bar->addChild(thumb);
                frame.setThumb(k, thumb);
            }
        }
        panel = eng::Sprite::create("NailVIewSideSpenal.png");
        panel->setPosition(568, 607);
        frame.content()->addChild(panel);
        decoration::RowLayout layout;
        layout.gap = gap;
        frame.buildItemLists(panel, "DressupSubThumb_%d_%d.png", layout);
        frame.buildStarParticle();
        frame.onThumbEntry = [this] { frame.revealCurrentList(); };
        // Keeps every application in order as (category, item), so the tests can tell an item that
        // was merely tapped from one that was applied, and see how often that happened.
        frame.onApply = [this](int c, int i) { applied.push_back({c, i}); };
        frame.onCheck = [this] { frame.checkComplete(); };
        frame.bindTouches(decoration::OneByOneHandlers{
            [this](eng::Touch* t, eng::Event*) {
                frame.trackBegan(t);
                return true;
            },
            [this](eng::Touch* t, eng::Event*) { frame.trackMoved(t); },
            [this](eng::Touch* t, eng::Event*) {
                if (!bar) {
                    frame.endTouchOnStrip(t);
                    return;
                }
                // The order matters here: a locked frame drops the touch end before it is tracked,
                // the tap test reads what trackEnded has just recorded, and a thumb hit returns
                // before the items are tried, so one tap never does both.
                if (frame.inputLocked()) return;
                frame.trackEnded(t);
                const Vec2 gl = DecorationFrame::glPoint(t);
                if (!frame.endedAsTap()) return;
                // The point is converted into the bar's own space, which undoes the page turn: on
                // page 1 a touch at x 150 becomes 790, where thumb 2 was placed.
                if (frame.pickAt(bar->convertToNodeSpace(gl)) > 0) return;
                frame.tapItemAt(gl);
            },
        });
        return true;
    }
    // Moves the bar at once, without an action, so no frame has to pass before the new page can be
    // tapped. It needs the bar, so it is not for scenes built with the strip.
    void turnPage(int page) { bar->setPositionX(-static_cast<float>(page) * kPageWidth); }

    // The gap between items in the side lists; a negative value makes neighbours overlap, which
    // the scan test relies on.
    static inline float gap = 20;
    DecorationFrame frame;
    eng::Layer* bar = nullptr;
    eng::Sprite* panel = nullptr;
    eng::Sprite* done = nullptr;
    std::vector<std::pair<int, int>> applied;
};

// The common starting point; each test changes its own copy. categories and itemCounts describe
// the same set and have to be changed together, as the strip test does for nine.
DecorationParams probeParams() {
    DecorationParams p;
    p.categories = 2;
    p.itemCounts = decoration::sameItemCounts(2, 3);
    p.backgroundPicture = "DressupViewBg.png";
    p.itemLock = 0.5;
    p.checkDelay = 0.5;
    return p;
}

// Starts a game, puts a ProbeDecoration built from the given settings on screen and drives it with
// a bot. The bot is made from the game and declared after it, so it is destroyed first.
struct Probe {
    explicit Probe(DecorationParams params = probeParams(), bool panel = true, int doneTag = 0,
                   float gap = 20, bool strip = false) {
        ProbeDecoration::nextParams = std::move(params);
        ProbeDecoration::withStrip = strip;
        ProbeDecoration::withPanel = panel;
        ProbeDecoration::doneTag = doneTag;
        ProbeDecoration::gap = gap;
        // Taken before the scene is replaced, so counts from this mark take in whatever the scene
        // does while it is set up.
        mark = game->mark();
        eng::Director::getInstance()->replaceScene(createActivityScene<ProbeDecoration>());
        // A frame is run between the replacement and the lookup, so that the new scene is the
        // running one when its layer is asked for.
        game->frames(1);
        view = gametest::runningLayer<ProbeDecoration>(*game);
        bot = std::make_unique<testsupport::DecorationBot>(*game, view->frame.background());
    }
    testsupport::GameHarness& h() { return *game; }
    const DecorationFrame& f() const { return view->frame; }
    // Picks category c by a tap on its thumb once input is open.
    bool pick(int c) {
        // The first wait keeps the tap from falling into a lock, where the scene would drop it.
        // The second leaves input open for the caller, so a test may tap directly after a
        // successful pick. The thumb must already be on the visible page.
        if (!bot->waitForInput(5)) return false;
        bot->tap(view->frame.thumb(c));
        return view->frame.currentCategory == c && bot->waitForInput(5);
    }
    // Taps item i, counted from 1, of the current category, so a pick has to come first. Unlike
    // pick, it does not wait after the tap: the item's lock may still be running on return, which
    // is what lets the lock test measure it.
    bool choose(int i) {
        const int c = view->frame.currentCategory;
        if (!bot->waitForInput(5) || !bot->scrollIntoView(view->frame.itemList(c), view->frame.item(c, i)))
            return false;
        if (!bot->waitForInput(5)) return false;
        bot->tap(view->frame.item(c, i));
        return view->frame.currentItem == i;
    }

    Game game;
    size_t mark = 0;
    ProbeDecoration* view = nullptr;
    std::unique_ptr<testsupport::DecorationBot> bot;
};

TEST(DecorationFrame, ThumbsOnALayerTheScenePagesArePickedWhereThatLayerStands) {
    Probe p;
    ASSERT_NE(p.view, nullptr);
    ASSERT_TRUE(p.pick(1));
    // Thumb 2 stands on the second page, out of the frame, until the page turns.
    EXPECT_GT(p.f().thumb(2)->getWorldBoundingBox().minX(), 640);
    p.view->turnPage(1);
    ASSERT_TRUE(p.pick(2));
    // One sound for each of the two picks.
    EXPECT_EQ(p.h().count("effect", "play BtnSound_10.mp3", p.mark), 2u);
    // Without the thumb tint reset, the thumbs never pulse.
    EXPECT_EQ(p.f().thumb(2)->getActionByTag(decoration::kThumbPulseTag), nullptr);
}

// What one tap inside the overlap must lead to: the item left as current, and how many item sounds
// are heard, one per hit.
struct ScanCase {
    const char* name;
    decoration::ItemScan scan;
    int chosen;
    size_t sounds;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScanCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}
class DecorationScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(DecorationScan, ATapOnTwoOverlappingItemsTakesTheFirstOrEveryHit) {
    DecorationParams params = probeParams();
    params.itemScan = GetParam().scan;
    // Items overlap by 30 units.
    Probe p(params, true, 0, -30);
    ASSERT_TRUE(p.pick(1));
    const eng::Rect a = p.f().item(1, 1)->getWorldBoundingBox(), b = p.f().item(1, 2)->getWorldBoundingBox();
    ASSERT_GT(a.maxY(), b.minY());
    const size_t mark = p.h().mark();
    // Aims at the middle of the overlap: if item 1 spans y 0 to 100 and item 2 spans 70 to 170,
    // the tap lands at 85, inside both.
    p.h().tap({a.center().x, (a.maxY() + b.minY()) / 2});
    EXPECT_EQ(p.f().currentItem, GetParam().chosen);
    EXPECT_EQ(p.h().count("effect", "play Other button.mp3", mark), GetParam().sounds);
    p.h().advance(0.5);
    // Half a second is the itemLock of probeParams. Even when both items were hit and sounded,
    // only the last one chosen is applied, and only once.
    EXPECT_EQ(p.view->applied, (std::vector<std::pair<int, int>>{{1, GetParam().chosen}}));
}

INSTANTIATE_TEST_SUITE_P(Scans, DecorationScan,
                         ::testing::Values(ScanCase{"FirstHit", decoration::ItemScan::FirstHit, 1, 1},
                                           ScanCase{"EveryHit", decoration::ItemScan::EveryHit, 2, 2}),
                         [](const ::testing::TestParamInfo<ScanCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DecorationFrame, ACategoryCanHaveItsOwnItemLock) {
    DecorationParams params = probeParams();
    params.itemLock = 0.8;
    params.itemLockByCategory = {{2, 0.3}};
    Probe p(params);
    for (auto [category, lock] : {std::pair{1, 0.8}, std::pair{2, 0.3}}) {
        SCOPED_TRACE("category " + std::to_string(category));
        ASSERT_TRUE(p.pick(category));
        ASSERT_TRUE(p.choose(1));
        // Takes one frame off the time at which choose returned as the moment of the choice; the
        // tolerance of two frames below absorbs the rounding to whole frames.
        const double chosen = p.h().now() - kFrame;
        ASSERT_TRUE(p.bot->waitForInput(2));
        EXPECT_NEAR(p.h().now() - chosen, lock, 2 * kFrame);
        // The thumb of category 2 is on the second page, so the next round's pick needs the page
        // turned first.
        if (category == 1) p.view->turnPage(1);
    }
}

// Pairs a done test with the tag the node starts with, and says whether the level then ends.
struct DoneCase {
    const char* name;
    decoration::DoneTest test;
    int tag; // -1: the tag a node has until it is given one
    bool ends;
};
void PrintTo(const DoneCase& c, std::ostream* os) {
    *os << c.name;
}
class DecorationDone : public ::testing::TestWithParam<DoneCase> {};

TEST_P(DecorationDone, TheLevelEndsOnceWhenEveryCategoryHasAnItemAndTheDoneNodePasses) {
    const DoneCase& c = GetParam();
    DecorationParams params = probeParams();
    params.doneTest = c.test;
    Probe p(params, true, c.tag);
    ASSERT_TRUE(p.pick(1));
    ASSERT_TRUE(p.choose(2));
    // One second covers itemLock and checkDelay, 0.5 each, so a level end that was going to come
    // would have come by now.
    p.h().advance(1);
    EXPECT_FALSE(p.f().markersDone());
    EXPECT_EQ(p.h().count("store", "set IsViewDone_", p.mark), 0u);
    p.view->turnPage(1);
    ASSERT_TRUE(p.pick(2));
    ASSERT_TRUE(p.choose(3));
    p.h().advance(1);
    EXPECT_TRUE(p.f().markersDone());
    EXPECT_EQ(p.h().count("store", "set IsViewDone_", p.mark), c.ends ? 1u : 0u);
    // Ending the level writes kDoneTag into the node; a node that fails its test keeps the tag it
    // had, which is -1 in TagZeroNeverGiven.
    EXPECT_EQ(p.view->done->getTag(), c.ends ? decoration::kDoneTag : c.tag);
    // Later choices apply their items and end nothing again.
    ASSERT_TRUE(p.choose(1));
    p.h().advance(1);
    EXPECT_EQ(p.view->applied.back(), (std::pair<int, int>{2, 1}));
    EXPECT_EQ(p.h().count("store", "set IsViewDone_", p.mark), c.ends ? 1u : 0u);
}

// The tests differ on a node that was never tagged: its -1 is not zero, so TagIsZero refuses it
// although all markers are done, while TagNotDone accepts both -1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Tests, DecorationDone,
    ::testing::Values(DoneCase{"TagZeroGiven", decoration::DoneTest::TagIsZero, 0, true},
                      DoneCase{"TagZeroNeverGiven", decoration::DoneTest::TagIsZero, -1, false},
                      DoneCase{"NotDoneNeverGiven", decoration::DoneTest::TagNotDone, -1, true},
                      DoneCase{"NotDoneGivenZero", decoration::DoneTest::TagNotDone, 0, true}),
    [](const ::testing::TestParamInfo<DoneCase>& info) { return std::string(info.param.name); });

TEST(DecorationFrame, WithoutAPanelTheLevelEndsAndTheStarStopFindsNothingToStop) {
    DecorationParams params = probeParams();
    params.ownCheer = true;
    Probe p(params, false);
    EXPECT_EQ(p.f().panel(), nullptr);
    EXPECT_EQ(paneltest::panelOf(p.game), nullptr);
    ASSERT_TRUE(p.pick(1));
    ASSERT_TRUE(p.choose(1));
    p.view->turnPage(1);
    ASSERT_TRUE(p.pick(2));
    ASSERT_TRUE(p.choose(1));
    // The wait stops soon after the level ends, so the star's delay has barely begun when it is
    // checked below.
    ASSERT_TRUE(p.h().waitUntil([&] { return p.view->done->getTag() == decoration::kDoneTag; }, 2));
    // The scene's own cheer only: no panel stores the level or cheers.
    EXPECT_EQ(p.h().count("effect", "play Kids Cheering Sound Effect.mp3", p.mark), 1u);
    EXPECT_EQ(p.h().count("store", "set IsViewDone_", p.mark), 0u);
    // The star particle carries the 3 s delay; its end stops nothing and the scene goes on.
    eng::ParticleSystem* star = p.f().starParticle();
    EXPECT_EQ(star->getNumberOfRunningActions(), 1u);
    // 2.9 s leaves the 3 s delay still running, and a further 0.2 s brings the total to 3.1 s,
    // past its end.
    p.h().advance(2.9);
    EXPECT_EQ(star->getNumberOfRunningActions(), 1u);
    p.h().advance(0.2);
    EXPECT_EQ(star->getNumberOfRunningActions(), 0u);
    ASSERT_TRUE(p.choose(2));
    EXPECT_EQ(p.f().currentItem, 2);
}

TEST(DecorationFrame, ABarWipeGrowsItsTintedPictureAndHandsOverWhenWhole) {
    Probe p;
    int started = 0, finished = 0;
    decoration::WipeParams wipe;
    wipe.picture = "DressupMainItem_1_4.png";
    wipe.position = {200, 500};
    wipe.midpoint = {0, 0};
    wipe.rate = {0, 1};
    wipe.z = 3;
    wipe.time = 1.0;
    wipe.color = {252, 0, 20};
    wipe.atStart = [&] { ++started; };
    eng::ProgressTimer* bar = decoration::barWipe(p.f().content(), wipe, [&] { ++finished; });
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParent(), p.f().content());
    EXPECT_EQ(bar->getLocalZOrder(), 3);
    EXPECT_EQ(bar->getSprite()->getColor(), (eng::Color3B{252, 0, 20}));
    EXPECT_EQ(bar->getPercentage(), 0);
    p.h().frames(1);
    EXPECT_EQ(started, 1);
    p.h().advance(0.5);
    EXPECT_NEAR(bar->getPercentage(), 50, 3);
    EXPECT_EQ(finished, 0);
    // Together with the earlier steps this passes 1.05 s, just over the wipe's 1.0 s. The bar has
    // left the scene by then, so the last check searches by type and does not touch the old
    // pointer.
    p.h().advance(0.55);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(p.h().findByType<eng::ProgressTimer>(p.f().content()), nullptr);
}

TEST(DecorationFrame, AStripWithoutItsOwnTouchIsScrolledByItsButtonsAndPickedByATap) {
    DecorationParams params = probeParams();
    // Nine thumbs make the strip longer than its view, so its far end differs from offset zero and
    // there is something to scroll.
    params.categories = 9;
    params.itemCounts = decoration::sameItemCounts(9, 3);
    Probe p(params, true, 0, 20, true);
    eng::ScrollView* strip = p.f().thumbStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isTouchEnabled());
    // The strip opens at its far end, with the last thumbs showing; that is why thumb 1 has to be
    // scrolled to before it can be picked.
    EXPECT_EQ(strip->getContentOffset(), DecorationFrame::farEndOffset(strip));
    // A drag over the strip does not move it.
    ASSERT_TRUE(p.bot->waitForInput(3));
    const Vec2 middle = strip->getViewRect().center();
    p.bot->drag(middle, middle + Vec2{200, 0});
    EXPECT_EQ(strip->getContentOffset(), DecorationFrame::farEndOffset(strip));
    // The first thumbs come into view only through the button's scroll.
    EXPECT_FALSE(testsupport::wellInView(strip, p.f().thumb(1)));
    p.view->frame.scrollStripTo(false, 0.7);
    // Stops one frame short of the 0.7 s scroll to show that it is gradual; two more frames carry
    // it past the end, where the offset must be exactly zero.
    p.h().advance(0.7 - kFrame);
    EXPECT_NE(strip->getContentOffset(), (Vec2{0, 0}));
    p.h().advance(2 * kFrame);
    EXPECT_EQ(strip->getContentOffset(), (Vec2{0, 0}));
    ASSERT_TRUE(p.pick(1));
    p.view->frame.scrollStripTo(true, 0.7);
    p.h().advance(0.7 + kFrame);
    EXPECT_EQ(strip->getContentOffset(), DecorationFrame::farEndOffset(strip));
    ASSERT_TRUE(testsupport::wellInView(strip, p.f().thumb(9)));
    ASSERT_TRUE(p.pick(9));
}

} // namespace
