// Boxes, hits and the geometry of layers, scenes and sprites.
#include <cmath>

#include "tests/engine/core/CoreTest.h"

namespace coretest {
namespace {

using namespace eng;

CORE_TEST_ROWS_PRINT_BY_NAME

void expectRect(const Rect& got, const Rect& want, float tolerance = 1e-3f) {
    // Compares the lower-left corner and the size. The tolerance absorbs the float rounding of
    // sines, cosines and square roots, and the trailing labels tell which of the four values
    // failed.
    EXPECT_NEAR(got.minX(), want.minX(), tolerance) << "x";
    EXPECT_NEAR(got.minY(), want.minY(), tolerance) << "y";
    EXPECT_NEAR(got.size.width, want.size.width, tolerance) << "width";
    EXPECT_NEAR(got.size.height, want.size.height, tolerance) << "height";
}

// One row of placement and the box it must give. Rotation is in degrees and positive is clockwise:
// the rows for 90 and -90 swing the rectangle below and to the left of its anchor.
struct BoxCase {
    const char* name;
    Vec2 anchor, position;
    float scaleX, scaleY, rotation;
    Rect box; // of a 100 x 50 content rectangle, in the parent's space
};

// A 45 degree turn of a 100 x 50 rectangle needs (100 + 50) / sqrt(2) each way.
const float kDiag = 150 / std::sqrt(2.f);

// The anchor is a fraction of the content and lands on the position; scale and turn happen about
// it. ScaledPerAxis: x = 200 - 0.5 * 100 * 2 = 100, y = 300 - 0.5 * 50 * 0.5 = 287.5, size 200 x
// 25. Mirrored runs from 10 left to -90, yet its width stays positive. A clockwise quarter turn
// about the lower left sends (x, y) to (y, -x), so 100 x 50 covers x 0 to 50 and y -100 to 0.
const BoxCase kBoxes[] = {
    {"LowerLeftAnchor", {0, 0}, {10, 20}, 1, 1, 0, {10, 20, 100, 50}},
    {"CentreAnchor", {0.5f, 0.5f}, {200, 300}, 1, 1, 0, {150, 275, 100, 50}},
    {"UpperRightAnchor", {1, 1}, {100, 100}, 1, 1, 0, {0, 50, 100, 50}},
    {"Scaled", {0.5f, 0.5f}, {200, 300}, 2, 2, 0, {100, 250, 200, 100}},
    {"ScaledPerAxis", {0.5f, 0.5f}, {200, 300}, 2, 0.5f, 0, {100, 287.5f, 200, 25}},
    {"Mirrored", {0, 0}, {10, 20}, -1, 1, 0, {-90, 20, 100, 50}},
    {"TurnedClockwise90", {0, 0}, {0, 0}, 1, 1, 90, {0, -100, 50, 100}},
    {"TurnedBack90", {0, 0}, {0, 0}, 1, 1, -90, {-50, 0, 50, 100}},
    {"ScaledAndTurned90AboutCentre", {0.5f, 0.5f}, {200, 300}, 2, 2, 90, {150, 200, 100, 200}},
    {"Turned45AboutCentre",
     {0.5f, 0.5f},
     {200, 300},
     1,
     1,
     45,
     {200 - kDiag / 2, 300 - kDiag / 2, kDiag, kDiag}},
    {"Turned450IsTurned90", {0, 0}, {0, 0}, 1, 1, 450, {0, -100, 50, 100}},
};

class BoxTest : public CoreTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxTest, BoxOfTheContentUnderAnchorPositionScaleAndRotation) {
    const BoxCase& c = GetParam();
    Node* parent = Node::create();
    // The parent is in no scene, so this reference is what holds it for the length of the test.
    RefPtr<Node> keep(parent);
    parent->setPosition(1000, 1000); // the box is in the parent's space: the parent's place does not count
    parent->setScale(3);
    Node* n = Node::create();
    parent->addChild(n);
    n->setContentSize({100, 50});
    n->setAnchorPoint(c.anchor);
    n->setPosition(c.position);
    n->setScale(c.scaleX, c.scaleY);
    n->setRotation(c.rotation);
    expectRect(n->getBoundingBox(), c.box);

    // Neither hiding nor fading changes it.
    n->setVisible(false);
    n->setOpacity(0);
    expectRect(n->getBoundingBox(), c.box);

    // In the world the parent's transform applies on top.
    const Rect b = c.box;
    // A parent-space coordinate p lands at 1000 + 3p, so LowerLeftAnchor's {10, 20, 100, 50}
    // becomes {1030, 1060, 300, 150}. The tolerance is wider because floats are coarser at these
    // magnitudes and the parent's scale triples any error.
    expectRect(n->getWorldBoundingBox(),
               {1000 + 3 * b.minX(), 1000 + 3 * b.minY(), 3 * b.size.width, 3 * b.size.height}, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxTest, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// Edges are closed on all four sides, so two boxes that share only an edge or a corner count as
// meeting.
TEST(RectRules, EdgesBelongToTheBoxAndTouchingBoxesMeet) {
    const Rect r(0, 0, 10, 10);
    for (Vec2 p : {Vec2{0, 0}, Vec2{10, 10}, Vec2{10, 5}, Vec2{5, 0}, Vec2{0, 10}})
        EXPECT_TRUE(r.containsPoint(p));
    for (Vec2 p : {Vec2{10.001f, 5}, Vec2{5, -0.001f}, Vec2{-0.001f, -0.001f}})
        EXPECT_FALSE(r.containsPoint(p));
    EXPECT_TRUE(r.intersectsRect({10, 0, 5, 5}));   // side to side
    EXPECT_TRUE(r.intersectsRect({10, 10, 1, 1}));  // corner to corner
    EXPECT_TRUE(r.intersectsRect({-5, -5, 5, 20})); // from the left
    EXPECT_TRUE(r.intersectsRect({2, 2, 1, 1}));    // inside
    EXPECT_FALSE(r.intersectsRect({10.01f, 0, 5, 5}));
    // The top edge is at -5 + 4.99 = -0.01, just short of the box's lower edge at 0.
    EXPECT_FALSE(r.intersectsRect({0, -5, 10, 4.99f}));
}

TEST(RectRules, ZeroWidthBoxHoldsNoPointAndMeetsNothing) {
    // No width, no height, neither, and a negative width. Closed edges alone would let the first
    // hold (5, 5), since 5 <= 5 <= 5, so emptiness has to be ruled out separately.
    for (Rect flat : {Rect(5, 0, 0, 10), Rect(0, 5, 10, 0), Rect(5, 5, 0, 0), Rect(5, 5, -3, 4)}) {
        EXPECT_TRUE(flat.isEmpty());
        EXPECT_FALSE(flat.containsPoint(flat.origin));
        EXPECT_FALSE(flat.containsPoint({5, 5}));
        EXPECT_FALSE(flat.intersectsRect({0, 0, 10, 10}));
        // Asked both ways round, because the empty box may be the receiver or the argument.
        EXPECT_FALSE(Rect(0, 0, 10, 10).intersectsRect(flat));
        EXPECT_FALSE(flat.intersectsRect(flat));
    }
}

class NodeGeometryTest : public CoreTest {};

// The point lies on the collapsed box's line and the rectangle surrounds it, so ordinary
// closed-edge comparisons would report a hit for both.
TEST_F(NodeGeometryTest, NodeOfZeroWidthIsHitByNothing) {
    Node* n = Node::create();
    RefPtr<Node> keep(n);
    n->setContentSize({0, 50});
    n->setPosition(10, 10);
    const Rect box = n->getBoundingBox();
    EXPECT_FALSE(box.containsPoint({10, 20}));
    EXPECT_FALSE(box.intersectsRect({0, 0, 100, 100}));
}

// A zero scale has no inverse, and dividing by it would give infinity or NaN. The conversion must
// still return finite coordinates, and they must fall outside the content so that a collapsed node
// can't be touched.
TEST_F(NodeGeometryTest, ConvertingIntoAScaleZeroNodeGivesAFinitePointThatHitsNothing) {
    Node* parent = Node::create();
    RefPtr<Node> keep(parent);
    Node* n = Node::create();
    parent->addChild(n);
    n->setContentSize({100, 100});
    n->setPosition(50, 50);
    const Rect content(0, 0, 100, 100);
    struct Scaling {
        Node* who;
        float sx, sy;
    };
    // Both axes, one axis at a time, and a collapsed parent above a node of normal scale.
    for (Scaling s : {Scaling{n, 0, 0}, Scaling{n, 0, 1}, Scaling{n, 1, 0}, Scaling{parent, 0, 0}}) {
        // Undoes the previous round, which may have left either node at zero.
        n->setScale(1), parent->setScale(1);
        s.who->setScale(s.sx, s.sy);
        for (Vec2 world : {Vec2{50, 50}, Vec2{100, 100}, Vec2{0, 0}}) {
            const Vec2 local = n->convertToNodeSpace(world);
            EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y));
            EXPECT_FALSE(content.containsPoint(local));
            EXPECT_FALSE(n->getBoundingBox().containsPoint(local));
            const Vec2 ar = n->convertToNodeSpaceAR(world);
            EXPECT_TRUE(std::isfinite(ar.x) && std::isfinite(ar.y));
            EXPECT_FALSE(content.containsPoint(ar));
        }
    }
    // Back at scale 1 the point is found again.
    n->setScale(1), parent->setScale(1);
    EXPECT_EQ(n->convertToNodeSpace({60, 70}), Vec2(10, 20));
}

TEST_F(NodeGeometryTest, SpritesAnchorAtTheirCentreAndPlainNodesAtTheirLowerLeft) {
    StandInPictures pictures;
    Sprite* s = Sprite::create("b.png"); // 30 x 40
    RefPtr<Sprite> keepSprite(s);
    s->setPosition(100, 100);
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Half the size comes off each way: 100 - 15 = 85 and 100 - 20 = 80.
    expectRect(s->getBoundingBox(), {85, 80, 30, 40});
    // Node space is measured from the lower-left corner, not the anchor, so the sprite's own
    // position converts to half its size.
    EXPECT_EQ(s->convertToNodeSpace({100, 100}), Vec2(15, 20));

    Node* n = Node::create();
    RefPtr<Node> keepNode(n);
    n->setContentSize({30, 40});
    n->setPosition(100, 100);
    EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0));
    expectRect(n->getBoundingBox(), {100, 100, 30, 40});
}

TEST_F(NodeGeometryTest, StandInRowsWithoutAUsableSizeFallBackToTheDefault) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of one another's directory.
    fs::path dir = fs::temp_directory_path() / ("vestrimo-standins-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the cache looks for it. "nan" and "inf" are spellings that strtod accepts as numbers,
    // so parsing alone would not turn them away.
    std::ofstream(dir / "pictures.tsv") << "ok.png\t10\t20\n"
                                        << "nan.png\tnan\t20\n"
                                        << "inf.png\t10\tinf\n"
                                        << "negative.png\t-10\t20\n"
                                        << "word.png\twide\t20\n";
    AssetPaths::setRoots({dir.string()});
    TextureCache& cache = TextureCache::instance();
    EXPECT_EQ(cache.standInSize("ok.png"), Size(10, 20));
    // One bad field discards the whole row: nan.png gets 64 x 64, not a width of 64 beside its
    // usable height of 20.
    for (const char* bad : {"nan.png", "inf.png", "negative.png", "word.png"})
        EXPECT_EQ(cache.standInSize(bad), Size(64, 64)) << bad;
    RefPtr<Sprite> sprite(Sprite::create("nan.png"));
    EXPECT_EQ(sprite->getContentSize(), Size(64, 64));
    sprite.reset();
    // The roots are set through a static call and would outlast this test. The checks above are
    // EXPECT rather than ASSERT, so a failed one still reaches this cleanup.
    AssetPaths::setRoots({});
    fs::remove_all(dir);
}

struct ViewCase {
    const char* name;
    Size frame;
    ResolutionPolicy policy;
};

class FullScreenTest : public CoreTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(FullScreenTest, LayersAndScenesTakeTheVisibleSizeSitAtTheirCornerAndTurnAboutTheirCentre) {
    const ViewCase& c = GetParam();
    auto view = std::make_unique<View>(c.frame);
    view->setDesignResolutionSize(640, 1136, c.policy);
    director_->setOpenGLView(std::move(view));
    // Fixed width keeps 640 and derives the height: TallPhone gives 640 * 2340 / 1080 = 1386.67.
    // Fixed height keeps 1136 and derives the width: Tablet gives 1136 * 1536 / 2048 = 852.
    const Size v = director_->getVisibleSize();

    Layer* layer = Layer::create();
    Scene* scene = Scene::create();
    LayerColor* colour = LayerColor::create({1, 2, 3, 4});
    LayerColor* sized = LayerColor::create({1, 2, 3, 4}, 50, 60);
    RefPtr<Node> keep[] = {layer, scene, colour, sized};
    EXPECT_EQ(layer->getContentSize(), v);
    EXPECT_EQ(scene->getContentSize(), v);
    EXPECT_EQ(colour->getContentSize(), v);
    EXPECT_EQ(sized->getContentSize(), Size(50, 60));

    layer->setPosition(10, 20);
    // The position places the lower-left corner even though scale and rotation work about the
    // centre.
    expectRect(layer->getBoundingBox(), {10, 20, v.width, v.height});
    EXPECT_EQ(layer->convertToNodeSpace({10, 20}), Vec2(0, 0));
    layer->setPosition(0, 0);
    layer->setScale(0.5f);
    // Halving about the centre leaves a quarter of the size free on each side; 640 x 1136 gives
    // {160, 284, 320, 568}.
    expectRect(layer->getBoundingBox(), {v.width / 4, v.height / 4, v.width / 2, v.height / 2});
    layer->setScale(1);
    layer->setRotation(90);
    // A quarter turn swaps the sides around an unmoved centre; 640 x 1136 gives {-248, 248, 1136,
    // 640}.
    expectRect(layer->getBoundingBox(),
               {v.width / 2 - v.height / 2, v.height / 2 - v.width / 2, v.height, v.width});
    sized->setPosition(100, 100);
    sized->setScale(2);
    // The unscaled centre is (100 + 25, 100 + 30) = (125, 130), and the doubled 100 x 120 box is
    // laid around it.
    expectRect(sized->getBoundingBox(), {75, 70, 100, 120});
}

INSTANTIATE_TEST_SUITE_P(Views, FullScreenTest,
                         ::testing::Values(ViewCase{"Design", {640, 1136}, ResolutionPolicy::FixedWidth},
                                           ViewCase{"TallPhone", {1080, 2340}, ResolutionPolicy::FixedWidth},
                                           ViewCase{"Tablet", {1536, 2048}, ResolutionPolicy::FixedHeight},
                                           ViewCase{
                                               "Landscape", {2340, 1080}, ResolutionPolicy::FixedHeight}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeGeometryTest, ResetBringsBackTheDefaultVisibleSize) {
    auto view = std::make_unique<View>(Size{1080, 2340});
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    director_->setOpenGLView(std::move(view));
    EXPECT_NEAR(ViewMetrics::visibleSize().height, 1386.67f, 1e-2);
    Director::reset();
    // The fixture's pointer was taken before the reset, so it has to be fetched again before use.
    director_ = Director::getInstance();
    EXPECT_EQ(director_->getVisibleSize(), Size(640, 1136));
    // ViewMetrics is read statically, apart from the director, so it is checked on its own; the
    // new layer then shows that sizes taken at creation follow the default too.
    EXPECT_EQ(ViewMetrics::visibleSize(), Size(640, 1136));
    RefPtr<Layer> layer(Layer::create());
    EXPECT_EQ(layer->getContentSize(), director_->getVisibleSize());
}

} // namespace
} // namespace coretest
