// The shopping through the real scene on the headless engine: the tables,
// the drawn list, the set-up and the opening, the picks and drops by real
// touches (a listed product, another, a release, a second finger, a
// cancelled touch), the checkout's popup, notes and sparkle, and the level
// from the map to the next level on two frames.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "engine/base/Random.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/platform/CalendarClock.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"
#include "navigation/LevelScreen.h"
#include "navigation/SettingPanel.h"
#include "tests/makeover/ShoppingPlayer.h"
#include "tests/navigation/PanelTestKit.h"

using eng::Vec2;
using gametest::Game;
using gametest::kTimeTolerance;

namespace {

struct Shop {
    explicit Shop(eng::Size frameSize = {640, 1136},
                  int64_t launchTime = eng::FixedCalendarClock::kDefaultLaunchTime)
        : game(gametest::LaunchOptions{frameSize, {}, {}, launchTime}), level(paneltest::openLevel(game, 9)),
          view(gametest::runningLayer<ShoppingView>(*game)), player(*game, view) {}
    testsupport::GameHarness& h() { return *game; }
    void at(double t) { gametest::advanceTo(game, level.t0 + t); }
    // The first id that is not on the list.
    int unlisted() const {
        for (int id = 1;; ++id)
            if (std::find(view->shuffled().begin(), view->shuffled().begin() + 10, id) ==
                view->shuffled().begin() + 10)
                return id;
    }
    Vec2 worldOf(const eng::Node* node) const { return testsupport::GameHarness::worldCenter(node); }

    Game game;
    paneltest::OpenedLevel level;
    ShoppingView* view;
    makeovertest::ShoppingPlayer player;
};

std::set<int> allIds() {
    std::set<int> ids;
    for (int id = 1; id <= 65; ++id)
        ids.insert(id);
    return ids;
}

TEST(ShoppingTables, CategoriesScalesAndRotations) {
    struct Case {
        int id, category;
        float scale, rotation;
    };
    const Case cases[] = {{1, 1, 1, 0},       {9, 1, 1, 0},      {10, 2, 0.7f, 0}, {18, 2, 0.7f, 0},
                          {19, 3, 1, 0},      {27, 3, 1, 0},     {28, 4, 1, 0},    {36, 4, 1, 0},
                          {37, 5, 0.7f, 0},   {46, 5, 0.7f, 0},  {47, 6, 0.8f, 0}, {55, 6, 0.8f, 0},
                          {56, 7, 0.5f, -45}, {65, 7, 0.5f, -45}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShoppingView::categoryOf(c.id), c.category) << c.id;
        EXPECT_FLOAT_EQ(ShoppingView::categoryScale(c.category), c.scale) << c.id;
        EXPECT_FLOAT_EQ(ShoppingView::categoryRotation(c.category), c.rotation) << c.id;
    }
    // Outside the ids and the tables' ranges: nothing, never a neighbour's row.
    EXPECT_EQ(ShoppingView::categoryOf(0), 0);
    EXPECT_EQ(ShoppingView::categoryOf(66), 0);
    EXPECT_EQ(ShoppingView::trolleySlot(8, 0), Vec2{});
    EXPECT_EQ(ShoppingView::trolleySlot(1, 10), Vec2{});
    EXPECT_EQ(ShoppingView::trolleySlot(7, 9), (Vec2{325, 322}));
    EXPECT_EQ(ShoppingView::trolleySlot(1, 0), (Vec2{189, 186}));
    EXPECT_EQ(ShoppingView::notePoint(10), (Vec2{171, 307}));
    EXPECT_EQ(ShoppingView::notePoint(11), Vec2{});
    EXPECT_EQ(ShoppingView::drawerSlotPoint(5), (Vec2{177, 704}));
    EXPECT_EQ(ShoppingView::drawerSlotPoint(0), Vec2{});
}

TEST(ShoppingList, TenDistinctProductsThatTheSameRunRepeats) {
    std::vector<int> first;
    {
        Shop s;
        ASSERT_NE(s.view, nullptr);
        const std::vector<int>& ids = s.view->shuffled();
        ASSERT_EQ(ids.size(), 65u);
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 65u);
        EXPECT_EQ(*std::min_element(ids.begin(), ids.end()), 1);
        EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), 65);
        first = ids;
        // The list's thumbs and trolley pictures follow the first ten, each
        // tagged with its product's id.
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(s.view->listThumb(k)->getTag(), ids[k]) << k;
            EXPECT_EQ(s.view->trolleyProduct(k)->getTag(), ids[k]) << k;
            EXPECT_EQ(s.view->trolleyProduct(k)->pictureName(),
                      "ShoppingItem_" + std::to_string(ids[k]) + ".png")
                << k;
        }
        // A second scene in the same run goes on with the list's own generator.
        paneltest::openLevel(s.game, 9);
        auto* again = gametest::runningLayer<ShoppingView>(s.h());
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again->shuffled(), first);
    }
    Shop repeat;
    EXPECT_EQ(repeat.view->shuffled(), first);
}

// The list's draw worked out from the standard generators alone: a standard
// shuffle by a std::mt19937 in its default state that runs on from list to
// list, then a swap at each place p with the one u = rand() % (65 - p) places
// on, from the C library's generator seeded with the calendar second.
class ListDraws {
  public:
    std::vector<int> next(int64_t calendarSecond) {
        std::vector<int> ids(65);
        std::iota(ids.begin(), ids.end(), 1);
        std::shuffle(ids.begin(), ids.end(), first_);
        std::srand(static_cast<unsigned>(calendarSecond));
        for (int p = 0; p < 64; ++p)
            if (const int u = std::rand() % (65 - p); u != 0) std::swap(ids[p], ids[p + u]);
        return ids;
    }

  private:
    std::mt19937 first_;
};

// A new shopping scene's whole shuffled list; the scene itself is let go
// with the frame's autorelease pool.
std::vector<int> newSceneList() {
    eng::Scene* scene = ShoppingView::createScene();
    auto* view = scene && !scene->getChildren().empty()
                     ? dynamic_cast<ShoppingView*>(scene->getChildren().front())
                     : nullptr;
    return view ? view->shuffled() : std::vector<int>{};
}

TEST(ShoppingList, ScenesOfOneSecondReplayItsSwapsOverShufflesThatRunOn) {
    Game game;
    ListDraws draws;
    const int64_t launched = eng::calendarSeconds();
    EXPECT_EQ(launched, eng::FixedCalendarClock::kDefaultLaunchTime);
    paneltest::openLevel(game, 9);
    auto* view = gametest::runningLayer<ShoppingView>(*game);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shuffled(), draws.next(launched));

    // Two more scenes within the same second: the same swaps over the next
    // two shuffles, so two lists of their own.
    const int64_t second = eng::calendarSeconds();
    EXPECT_EQ(second, launched);
    const std::vector<int> a = newSceneList(), b = newSceneList();
    EXPECT_EQ(a, draws.next(second));
    EXPECT_EQ(b, draws.next(second));
    EXPECT_NE(a, b);
    EXPECT_NE(a, view->shuffled());

    // A second later in the game is a second later on the calendar.
    game->advance(1);
    EXPECT_EQ(eng::calendarSeconds(), second + 1);
    EXPECT_EQ(newSceneList(), draws.next(second + 1));
    game->advance(60.5);
    EXPECT_EQ(eng::calendarSeconds(), second + 61);
    EXPECT_EQ(newSceneList(), draws.next(second + 61));

    // The engine's shared random engine plays no part.
    eng::Random::seed(12345);
    EXPECT_EQ(newSceneList(), draws.next(second + 61));
}

TEST(ShoppingList, AnyProductComesAtAnyPlaceOfTheList) {
    Shop s;
    ASSERT_NE(s.view, nullptr);
    // Each scene in a calendar second of its own.
    int64_t draw = 0;
    eng::CalendarClock::install(std::make_unique<eng::FixedCalendarClock>(
        eng::FixedCalendarClock::kDefaultLaunchTime, [&draw] { return static_cast<double>(draw); }));
    std::set<std::pair<int, int>> seen; // (place, id)
    constexpr int kMostDraws = 1500;
    for (; draw < kMostDraws && seen.size() < 10 * 65; ++draw) {
        const std::vector<int> ids = newSceneList();
        ASSERT_EQ(ids.size(), 65u) << "draw " << draw;
        ASSERT_EQ(std::set<int>(ids.begin(), ids.end()), allIds()) << "draw " << draw;
        for (int k = 0; k < 10; ++k)
            seen.emplace(k, ids[k]);
        if (draw % 25 == 0) s.h().frames(1); // let the scenes go
    }
    EXPECT_EQ(seen.size(), 10u * 65u) << "after " << draw << " draws";
}

TEST(ShoppingList, AnotherCalendarSecondAtLaunchDrawsAnotherList) {
    const int64_t launch = eng::FixedCalendarClock::kDefaultLaunchTime;
    std::vector<std::vector<int>> lists;
    for (int64_t at : {launch, launch + 1, launch + 3600, int64_t{0}}) {
        Shop s({640, 1136}, at);
        ASSERT_NE(s.view, nullptr) << at;
        lists.emplace_back(s.view->shuffled().begin(), s.view->shuffled().begin() + 10);
    }
    for (size_t i = 0; i < lists.size(); ++i)
        for (size_t j = i + 1; j < lists.size(); ++j)
            EXPECT_NE(lists[i], lists[j]) << i << " and " << j;
}

TEST(ShoppingSetUp, ShelfTrolleyListAndTheOpening) {
    Shop s;
    ShoppingView* v = s.view;
    eng::ScrollView* shelf = v->shelf();
    // Products at their shelf points over their fillers; the shelf starts at
    // the checkout end.
    for (int id = 1; id <= 65; ++id) {
        EXPECT_EQ(v->shelfProduct(id)->getPosition(), ShoppingView::shelfPoint(id)) << id;
        EXPECT_TRUE(v->shelfProduct(id)->isVisible()) << id;
    }
    const auto fillers = s.h().findAll([](const eng::Node* n) {
        const auto* sprite = dynamic_cast<const eng::Sprite*>(n);
        if (!sprite) return false;
        const std::string p = sprite->pictureName();
        return p == "ShoppingItem_0.png" || p == "ShoppingItem_00.png" || p == "ShoppingItem_000.png" ||
               p == "ShoppingItem_0000.png" || p == "ShoppingItem_66.png";
    });
    EXPECT_EQ(fillers.size(), 47u);
    EXPECT_EQ(shelf->getContentOffset(), shelf->minContainerOffset());
    EXPECT_LT(shelf->minContainerOffset().x, ShoppingView::kCheckoutOffset);
    // Trolley pictures hidden at their slots, ticks hidden over the thumbs.
    for (int k = 0; k < 10; ++k) {
        const int c = ShoppingView::categoryOf(v->listId(k));
        eng::Sprite* p = v->trolleyProduct(k);
        EXPECT_FALSE(p->isVisible()) << k;
        EXPECT_EQ(p->getPosition(), ShoppingView::trolleySlot(c, k)) << k;
        EXPECT_FLOAT_EQ(p->getScale(), ShoppingView::categoryScale(c)) << k;
        EXPECT_FLOAT_EQ(p->getRotation(), ShoppingView::categoryRotation(c)) << k;
        EXPECT_EQ(p->getParent(), v->trolley()) << k;
        EXPECT_FALSE(v->listTick(k)->isVisible()) << k;
        EXPECT_EQ(v->listTick(k)->getPosition(), v->listThumb(k)->getPosition()) << k;
    }
    EXPECT_FALSE(v->arrow()->isVisible());
    EXPECT_FALSE(v->sparkleParticle()->isActive());
    EXPECT_EQ(v->panelSprite()->getPosition(), (Vec2{320, -425}));
    EXPECT_FALSE(shelf->isTouchEnabled());

    // The opening: input opens at 0.7 s, the shelf takes touches from 0.4 s
    // and reaches -400 at 2.4 s; the panel is up at 1.2 s and its list rolls
    // to its start by 2.2 s, taking touches from 1.5 s.
    s.at(0.65);
    EXPECT_TRUE(s.view->levelFrame().inputLocked());
    EXPECT_TRUE(shelf->isTouchEnabled());
    s.at(0.75);
    EXPECT_FALSE(s.view->levelFrame().inputLocked());
    s.at(1.25);
    EXPECT_EQ(v->panelSprite()->getPosition(), (Vec2{320, 75}));
    EXPECT_FALSE(v->list()->isTouchEnabled());
    s.at(1.55);
    EXPECT_TRUE(v->list()->isTouchEnabled());
    s.at(2.45);
    EXPECT_EQ(shelf->getContentOffset(), (Vec2{-400, 0}));
    EXPECT_EQ(v->list()->getContentOffset(), (Vec2{0, 0}));
}

TEST(ShoppingDrops, AListedProductFliesToItsSlot) {
    Shop s;
    ShoppingView* v = s.view;
    const int id = v->listId(0);
    ASSERT_TRUE(s.player.bringIntoView(id));
    const Vec2 from = s.worldOf(v->shelfProduct(id));
    s.h().down(from);
    EXPECT_EQ(v->held(), id);
    EXPECT_FALSE(v->shelfProduct(id)->isVisible());
    EXPECT_TRUE(v->arrow()->isVisible());
    EXPECT_EQ(v->drag()->pictureName(), "ShoppingItem_" + std::to_string(id) + ".png");
    EXPECT_FLOAT_EQ(v->drag()->getScale(), id >= 56 ? 0.6f : 1.0f);
    const size_t mark = s.h().mark();
    const Vec2 to = s.worldOf(v->arrow());
    s.h().move(to);
    const double dropped = s.h().now();
    EXPECT_FALSE(v->arrow()->isVisible());
    EXPECT_TRUE(v->trolleyProduct(0)->isVisible());
    s.h().up(to);
    EXPECT_EQ(v->held(), id); // the flight goes on
    ASSERT_TRUE(s.h().waitUntil([&] { return v->listTick(0)->isVisible(); }, 1));
    EXPECT_NEAR(s.h().now() - dropped, 0.6, 2 * kTimeTolerance);
    EXPECT_EQ(v->held(), 0);
    EXPECT_EQ(v->placed(), 1);
    const int c = ShoppingView::categoryOf(id);
    EXPECT_EQ(v->trolleyProduct(0)->getPosition(), ShoppingView::trolleySlot(c, 0));
    EXPECT_EQ(v->sparkleParticle()->getPosition(), ShoppingView::trolleySlot(c, 0));
    EXPECT_TRUE(v->sparkleParticle()->isActive());
    EXPECT_EQ(s.h().count("effect", "play Sparkle68.mp3", mark), 1u);
    EXPECT_FALSE(v->shelfProduct(id)->isVisible());
    // Picked again it cannot be: a collected product stays off the shelf.
    ASSERT_TRUE(s.player.bot.waitForInput(2));
    s.h().tap(from);
    EXPECT_EQ(v->held(), 0);
}

TEST(ShoppingDrops, AnotherProductShakesBackAndTheNextPickIsUpright) {
    Shop s;
    ShoppingView* v = s.view;
    const int id = s.unlisted();
    ASSERT_TRUE(s.player.bringIntoView(id));
    const Vec2 from = s.worldOf(v->shelfProduct(id));
    // Picked off centre: it comes back to where the finger first touched.
    const Vec2 touched = from + Vec2{20, -15};
    s.h().down(touched);
    ASSERT_EQ(v->held(), id);
    s.h().move(s.worldOf(v->arrow()));
    const double dropped = s.h().now();
    EXPECT_FALSE(v->arrow()->isVisible());
    EXPECT_TRUE(s.view->levelFrame().inputLocked());
    // Three turns of 0.4 s end at 10 degrees; then 0.3 s back to the point
    // the finger first touched.
    const Vec2 home = v->levelFrame().content()->convertToNodeSpace(touched);
    const Vec2 shakenAt = v->drag()->getPosition();
    s.h().advance(1.3);
    EXPECT_FLOAT_EQ(v->drag()->getRotation(), 10);
    gametest::advanceTo(s.game, dropped + 1.5 - 1.5 * gametest::kFrame);
    const Vec2 left = v->drag()->getPosition() - home;
    const Vec2 travel = shakenAt - home;
    EXPECT_LT(std::hypot(left.x, left.y), 0.2f * std::hypot(travel.x, travel.y));
    ASSERT_TRUE(s.h().waitUntil([&] { return v->held() == 0; }, 1));
    EXPECT_NEAR(s.h().now() - dropped, 1.5, 2 * kTimeTolerance);
    EXPECT_TRUE(v->shelfProduct(id)->isVisible());
    EXPECT_EQ(v->placed(), 0);
    for (int k = 0; k < 10; ++k)
        EXPECT_FALSE(v->listTick(k)->isVisible()) << k;
    s.h().up(touched);
    ASSERT_TRUE(s.player.bot.waitForInput(2));
    // The next pick shows its product upright.
    s.h().down(from);
    ASSERT_EQ(v->held(), id);
    EXPECT_FLOAT_EQ(v->drag()->getRotation(), 0);
}

TEST(ShoppingDrops, ReleaseSecondFingerAndCancel) {
    Shop s;
    ShoppingView* v = s.view;
    const int a = s.unlisted();
    ASSERT_TRUE(s.player.bringIntoView(a));
    // Another product in view, for the second finger.
    int b = 0;
    for (int id = 1; id <= 65 && !b; ++id) {
        const Vec2 c = v->levelFrame().content()->convertToNodeSpace(s.worldOf(v->shelfProduct(id)));
        if (id != a && c.x > 60 && c.x < 580) b = id;
    }
    ASSERT_NE(b, 0);
    const Vec2 from = s.worldOf(v->shelfProduct(a));

    // Released elsewhere: back to the touch point in 0.3 s, then on the shelf.
    s.h().down(from);
    ASSERT_EQ(v->held(), a);
    s.h().move(from + Vec2{0, -40});
    s.h().up(from + Vec2{0, -40});
    EXPECT_FALSE(v->arrow()->isVisible());
    s.h().advance(0.32);
    EXPECT_EQ(v->held(), 0);
    EXPECT_TRUE(v->shelfProduct(a)->isVisible());
    ASSERT_TRUE(s.player.bot.waitForInput(1));

    // A second finger while one holds a product picks nothing.
    s.h().down(from);
    ASSERT_EQ(v->held(), a);
    s.h().down(s.worldOf(v->shelfProduct(b)), 1);
    EXPECT_EQ(v->held(), a);
    EXPECT_TRUE(v->shelfProduct(b)->isVisible());
    EXPECT_EQ(v->drag()->pictureName(), "ShoppingItem_" + std::to_string(a) + ".png");
    s.h().up(s.worldOf(v->shelfProduct(b)), 1);
    // That finger's lift was the release (the list form takes the last
    // touch): the product goes home all the same and nothing is lost.
    ASSERT_TRUE(s.h().waitUntil([&] { return v->held() == 0; }, 1));
    EXPECT_TRUE(v->shelfProduct(a)->isVisible());
    EXPECT_TRUE(v->shelfProduct(b)->isVisible());
    s.h().up(from);
    ASSERT_TRUE(s.player.bot.waitForInput(1));

    // A cancelled touch lets go like a lift.
    s.h().down(from);
    ASSERT_EQ(v->held(), a);
    EXPECT_TRUE(v->arrow()->isVisible());
    s.h().cancel(from);
    EXPECT_FALSE(v->arrow()->isVisible());
    ASSERT_TRUE(s.h().waitUntil([&] { return v->held() == 0; }, 1));
    EXPECT_TRUE(v->shelfProduct(a)->isVisible());
    EXPECT_TRUE(v->shelf()->isTouchEnabled());
}

TEST(ShoppingDrops, TheDropSquareReachesRightAndUpFromTheFinger) {
    // The square of 50 at the finger lies to its right and above it: a
    // finger left of or below the arrow drops, one right of or above it not.
    struct Case {
        const char* name;
        float dx, dy; // from the arrow box's corner named by the case
        bool drops;
    };
    const Case cases[] = {{"left of it", -40, 0, true},
                          {"below it", 0, -40, true},
                          {"right of it", 8, 0, false},
                          {"above it", 0, 8, false}};
    Shop s;
    ShoppingView* v = s.view;
    const int id = s.unlisted();
    ASSERT_TRUE(s.player.bringIntoView(id));
    for (const Case& c : cases) {
        ASSERT_TRUE(s.player.bot.waitForInput(3)) << c.name;
        const Vec2 from = s.worldOf(v->shelfProduct(id));
        s.h().down(from);
        ASSERT_EQ(v->held(), id) << c.name;
        const eng::Rect box = v->arrow()->getBoundingBox();
        const bool rightOrAbove = c.dx > 0 || c.dy > 0;
        const Vec2 corner =
            rightOrAbove ? Vec2{c.dx > 0 ? box.maxX() : box.midX(), c.dy > 0 ? box.maxY() : box.midY()}
                         : Vec2{c.dx < 0 ? box.minX() : box.midX(), c.dy < 0 ? box.minY() : box.midY()};
        s.h().move(s.player.world(corner + Vec2{c.dx, c.dy}));
        EXPECT_EQ(!v->arrow()->isVisible(), c.drops) << c.name;
        s.h().up(s.player.world(corner + Vec2{c.dx, c.dy}));
        ASSERT_TRUE(s.h().waitUntil([&] { return v->held() == 0; }, 3)) << c.name;
    }
}

TEST(ShoppingDrops, ATouchOnTheListPanelPicksNothingAndHoldsTheShelf) {
    Shop s;
    ShoppingView* v = s.view;
    s.at(2.5);
    const Vec2 onPanel = s.player.world({320, 75});
    s.h().down(onPanel);
    EXPECT_EQ(v->held(), 0);
    EXPECT_FALSE(v->shelf()->isTouchEnabled());
    s.h().move(onPanel + Vec2{-100, 0});
    EXPECT_FALSE(v->shelf()->isTouchEnabled());
    s.h().up(onPanel + Vec2{-100, 0});
    EXPECT_TRUE(v->shelf()->isTouchEnabled());
    EXPECT_EQ(v->held(), 0);
}

TEST(ShoppingCheckout, PopupNotesSparkleAndLevelEnd) {
    Shop s;
    ShoppingView* v = s.view;
    for (int k = 0; k < 9; ++k)
        ASSERT_TRUE(s.player.collect(k)) << k;
    const size_t mark = s.h().mark();
    ASSERT_TRUE(s.player.dropOnArrow(v->listId(9)));
    // The flight ends 0.6 s after the drop; the panel leaves in 0.3 s and
    // the popup opens 1.5 s later.
    ASSERT_TRUE(s.h().waitUntil([&] { return v->listTick(9)->isVisible(); }, 1));
    const double placed = s.h().now();
    ASSERT_TRUE(s.h().waitUntil([&] { return v->billIsOpen(); }, 4));
    EXPECT_NEAR(s.h().now() - placed, 1.8, 2 * kTimeTolerance);
    EXPECT_EQ(s.h().count("effect", "play Kids Cheering", mark), 1u);
    EXPECT_EQ(v->shelf()->getContentOffset(), (Vec2{ShoppingView::kCheckoutOffset, 0}));
    EXPECT_EQ(v->panelSprite()->getPosition(), (Vec2{320, -425}));
    EXPECT_EQ(v->placed(), 0);
    // The notes' kinds: four of 1 or 2, four of 3 or 4, then 3..5 and 5.
    for (int n = 1; n <= 10; ++n) {
        const int kind = v->noteKind(n);
        const int lo = n <= 4 ? 1 : n <= 8 ? 3 : n == 9 ? 3 : 5;
        const int hi = n <= 4 ? 2 : n <= 8 ? 4 : 5;
        EXPECT_GE(kind, lo) << n;
        EXPECT_LE(kind, hi) << n;
        EXPECT_EQ(v->note(n)->getTag(), kind) << n;
        EXPECT_EQ(v->note(n)->getOpacity(), 254) << n;
        EXPECT_EQ(v->note(n)->getPosition(), (ShoppingView::notePoint(n) - Vec2{0, 500})) << n;
    }
    // The popup scales in over 0.5 s, then the notes take touches and rise.
    const double opened = s.h().now();
    ASSERT_TRUE(s.h().waitUntil([&] { return v->note(1)->getOpacity() == 255; }, 1));
    EXPECT_NEAR(s.h().now() - opened, 0.5, 2 * kTimeTolerance);
    ASSERT_TRUE(s.player.waitForNotes());
    EXPECT_NEAR(s.h().now() - opened, 1.0, 2 * kTimeTolerance);
    // The panel's buttons do not lie live under the popup.
    SettingPanel* panel = v->levelFrame().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(paneltest::settingsButton(s.game, panel)->isVisible());

    // A note over another kind's slot stays with the finger; let go, it
    // goes back to where it was picked up.
    const int wrongSlot = v->noteKind(1) == 1 ? 2 : 1;
    const Vec2 noteAt = s.worldOf(v->note(1));
    s.h().down(noteAt);
    ASSERT_EQ(v->held(), 1);
    EXPECT_EQ(v->note(1)->getGlobalZOrder(), 2);
    const Vec2 over = s.worldOf(v->drawerSlot(wrongSlot));
    s.h().move(over);
    s.h().advance(0.4);
    EXPECT_EQ(v->held(), 1);
    EXPECT_EQ(v->note(1)->getPosition(), v->bill()->convertToNodeSpace(over));
    s.h().up(over);
    ASSERT_TRUE(s.h().waitUntil([&] { return v->held() == 0; }, 1));
    EXPECT_EQ(v->note(1)->getPosition(), ShoppingView::notePoint(1));
    EXPECT_EQ(v->note(1)->getGlobalZOrder(), 1);
    EXPECT_FALSE(paneltest::settingsButton(s.game, panel)->isVisible());

    // Each note to its slot: the sparkle bursts over it, above the popup.
    for (int n = 1; n <= 9; ++n)
        ASSERT_TRUE(s.player.payNote(n, v->noteKind(n))) << n;
    eng::ParticleSystem* sparkle = v->sparkleParticle();
    EXPECT_GT(sparkle->getGlobalZOrder(), v->note(9)->getGlobalZOrder());
    EXPECT_GT(sparkle->getGlobalZOrder(), 2);
    const Vec2 sparkleWorld = sparkle->getParent()->convertToWorldSpace(sparkle->getPosition());
    const Vec2 slotWorld = v->bill()->convertToWorldSpace(v->drawerSlot(v->noteKind(9))->getPosition());
    EXPECT_NEAR(sparkleWorld.x, slotWorld.x, 0.01);
    EXPECT_NEAR(sparkleWorld.y, slotWorld.y, 0.01);
    EXPECT_FALSE(paneltest::settingsButton(s.game, panel)->isVisible());

    const size_t last = s.h().mark();
    ASSERT_TRUE(s.player.payNote(10, 5));
    const double landed = s.h().now();
    ASSERT_TRUE(s.h().waitUntil([&] { return panel->nextButton->isVisible(); }, 2));
    EXPECT_NEAR(s.h().now() - landed, 0.8, 3 * kTimeTolerance);
    EXPECT_EQ(s.h().count("store", "set IsViewDone_9 true", last), 1u);
    EXPECT_EQ(s.h().count("effect", "play pop up Window close.mp3", last), 1u);
    EXPECT_FLOAT_EQ(v->bill()->getScale(), 0);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(v->note(n)->getOpacity(), 254) << n;
    // Nothing in the scene takes a touch after the end.
    s.h().down(s.worldOf(v->note(3)));
    EXPECT_EQ(v->held(), 0);
}

// The level from the map to the next level with real touches only.
class ShoppingPlaythrough : public ::testing::TestWithParam<eng::Size> {};

TEST_P(ShoppingPlaythrough, FromTheMapToTheNextLevel) {
    std::map<std::string, bool> stored{
        {"isGameLaunchFirstTime", true}, {"isMusicOn", true}, {"isSoundOn", true}};
    for (int done = 1; done < 9; ++done)
        stored[viewDoneKey(done)] = true;
    Game game(gametest::LaunchOptions{GetParam(), stored, {}});
    testsupport::GameHarness& h = *game;
    ASSERT_TRUE(h.launched());
    LevelInt = 9;
    eng::Director::getInstance()->replaceScene(LevelScreen::createScene());
    h.frames(1);
    h.advance(1.1);
    paneltest::press(game, h.findByPicture("LevelScreenPlay.png"));
    ASSERT_TRUE(h.waitForScene("ShoppingView", 4));
    h.advance(0.6);
    auto* view = gametest::runningLayer<ShoppingView>(h);
    ASSERT_NE(view, nullptr);
    const size_t start = h.mark();
    ASSERT_TRUE(makeovertest::ShoppingPlayer(h, view).playToEnd());
    SettingPanel* panel = view->levelFrame().panel();
    ASSERT_TRUE(h.waitUntil([&] { return panel->nextButton->isVisible(); }, 3));
    EXPECT_EQ(h.count("store", "set IsViewDone_9 true", start), 1u);
    EXPECT_TRUE(eng::SettingsStore::instance().getBool(viewDoneKey(9)));
    // The fan opens at the level end; its buttons take touches once it is open.
    h.advance(1.5);
    const size_t mark = h.mark();
    paneltest::press(game, panel->nextButton);
    ASSERT_TRUE(h.waitForScene(paneltest::levelSceneName(10), 6));
    EXPECT_EQ(LevelInt, 10);
    EXPECT_EQ(h.count("store", "set IsViewDone_", mark), 0u);
}

INSTANTIATE_TEST_SUITE_P(Frames, ShoppingPlaythrough,
                         ::testing::Values(eng::Size{640, 1136}, eng::Size{2340, 1080}));

} // namespace
