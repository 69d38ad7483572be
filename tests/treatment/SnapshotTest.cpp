// The snapshot overlay: its size and place, the dot sprite parked out of
// sight, the snapshot drawn at design positions with the content layer back
// in place afterwards, and erase strokes stamping one dot per unit of
// distance (nothing for 2 units or less, which still moves the start).
#include <ostream>

#include <gtest/gtest.h>

#include "engine/rendertexture/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "tests/treatment/ProbeScene.h"

using eng::RenderTextureOp;
using eng::Vec2;
using probe::Probe;

namespace {

// Picks the draw operations out of the texture's log, in drawing order, leaving out clears and
// render calls. Entries before index from are skipped.
std::vector<RenderTextureOp> visits(const eng::RenderTexture* rt, size_t from = 0) {
    std::vector<RenderTextureOp> out;
    for (size_t i = from; i < rt->log().size(); ++i)
        if (rt->log()[i].kind == RenderTextureOp::Visit) out.push_back(rt->log()[i]);
    return out;
}

// Shifts the content layer by 50, so that drawing without first moving it to the origin would show
// up in the logged positions.
probe::ProbeSetup offsetSetup() {
    probe::ProbeSetup setup = probe::defaultSetup();
    setup.contentOffset = {0, 50};
    return setup;
}

TEST(Snapshot, OverlayCoversTheContentLayerAndTheDotIsNeverSeen) {
    Probe probe;
    treatment::SnapshotOverlay& snapshot = probe.layer->frame.snapshot;
    ASSERT_NE(snapshot.texture(), nullptr);
    EXPECT_EQ(snapshot.texture()->getWidth(), 640);
    EXPECT_EQ(snapshot.texture()->getHeight(), 1136);
    // The centre of a 640 by 1136 area, so the overlay covers it exactly.
    EXPECT_EQ(snapshot.texture()->getPosition(), Vec2(320, 568));
    EXPECT_EQ(snapshot.texture()->getParent(), probe.layer->frame.content());
    eng::Sprite* dot = snapshot.dot();
    ASSERT_NE(dot, nullptr);
    // The dot hangs on the scene layer and not on the content layer like the texture; it is only a
    // brush for the strokes.
    EXPECT_EQ(dot->getParent(), probe.layer);
    EXPECT_EQ(dot->getPosition(), Vec2(100, 100000));
    EXPECT_EQ(dot->getLocalZOrder(), -500);
    EXPECT_FLOAT_EQ(dot->getScale(), 0.6f);
    EXPECT_EQ(snapshot.blend(), eng::BlendFunc::erase());
    // Checked in world space, so the dot's scale and its parent's placement are taken into account
    // as well.
    EXPECT_FALSE(dot->getWorldBoundingBox().intersectsRect(eng::Rect{0, 0, 640, 1136}));
}

TEST(Snapshot, RenderDrawsTheLayersAtTheirDesignPlaces) {
    Probe probe(offsetSetup());
    treatment::SnapshotOverlay& snapshot = probe.layer->frame.snapshot;
    eng::RenderTexture* rt = snapshot.texture();
    // Drops whatever building the overlay logged, so that the first entry is the one render makes.
    rt->clearLog();
    snapshot.render(probe.layer->snapshotLayers);
    ASSERT_FALSE(rt->log().empty());
    EXPECT_EQ(rt->log().front().kind, RenderTextureOp::Clear);
    // Clearing to zero alpha leaves the overlay transparent wherever no layer is drawn.
    EXPECT_EQ(rt->log().front().color.a, 0);
    std::vector<RenderTextureOp> drawn = visits(rt);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].picture, "SSpaViewCharcter.png");
    // Order matters: what is drawn later covers what came before, so the hair has to follow the
    // character.
    EXPECT_EQ(drawn[1].picture, "SSpaViewCharcterHair.png");
    // Drawn with the content layer at (0, 0): the design position.
    EXPECT_EQ(drawn[0].position, Vec2(320, 400));
    EXPECT_EQ(rt->log().back().kind, RenderTextureOp::RenderNow);
    // The layer is moved to the origin only for the drawing and must be back at its offset
    // afterwards, or the whole scene would jump.
    EXPECT_EQ(probe.layer->frame.content()->getPosition(), Vec2(0, 50));
}

struct StrokeCase {
    const char* name;
    float distance;
    // The number of dots the stroke is expected to draw, and also its return value.
    int stamps;
};

void PrintTo(const StrokeCase& c, std::ostream* os) {
    *os << c.name;
}

class EraseStroke : public ::testing::TestWithParam<StrokeCase> {};

// A stroke of 5.9 units from x 200 puts dots at 200, 201, 202, 203 and 204: the first on the old
// point, none on the new one. The offset of (0, 100) moves only the dots, to y 400, not the
// remembered stroke point.
TEST_P(EraseStroke, StampsOneDotPerWholeUnit) {
    const StrokeCase& c = GetParam();
    Probe probe;
    treatment::SnapshotOverlay& snapshot = probe.layer->frame.snapshot;
    eng::RenderTexture* rt = snapshot.texture();
    const Vec2 from{200, 300}, to{200 + c.distance, 300};
    const Vec2 offset{0, 100};
    snapshot.startStroke(from);
    // Cleared after startStroke so that the log holds the work of stroke alone.
    rt->clearLog();
    EXPECT_EQ(snapshot.stroke(to, offset), c.stamps);
    std::vector<RenderTextureOp> drawn = visits(rt);
    // Has to stop the test on a mismatch, because the loop indexes the list by the expected count.
    ASSERT_EQ(static_cast<int>(drawn.size()), c.stamps);
    for (int k = 0; k < c.stamps; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(drawn[static_cast<size_t>(k)].position.x, from.x + static_cast<float>(k), 1e-4);
        EXPECT_NEAR(drawn[static_cast<size_t>(k)].position.y, from.y + 100, 1e-4);
        EXPECT_EQ(drawn[static_cast<size_t>(k)].blend, eng::BlendFunc::erase());
        EXPECT_EQ(drawn[static_cast<size_t>(k)].picture, "DOT.png");
        EXPECT_FLOAT_EQ(drawn[static_cast<size_t>(k)].scale.x, 0.6f);
    }
    // A stroke with dots ends by rendering; one without must leave the texture entirely alone,
    // with not even an empty render logged.
    if (c.stamps > 0)
        EXPECT_EQ(rt->log().back().kind, RenderTextureOp::RenderNow);
    else
        EXPECT_TRUE(rt->log().empty());
    // The next move measures from this one, drawn or not.
    EXPECT_EQ(snapshot.previousStrokePoint(), to);
}

// A length of 2 draws nothing although it holds two whole units; above that the fraction is
// dropped, so 5.9 gives 5 and 10.5 gives 10.
INSTANTIATE_TEST_SUITE_P(Snapshot, EraseStroke,
                         ::testing::Values(StrokeCase{"still", 0, 0}, StrokeCase{"twoUnits", 2, 0},
                                           StrokeCase{"fivePointNine", 5.9f, 5},
                                           StrokeCase{"tenPointFive", 10.5f, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Snapshot, ShortMovesAddUpFromEachNewPoint) {
    Probe probe;
    treatment::SnapshotOverlay& snapshot = probe.layer->frame.snapshot;
    snapshot.startStroke({100, 100});
    EXPECT_EQ(snapshot.stroke({102, 100}, {}), 0);
    EXPECT_EQ(snapshot.stroke({104, 100}, {}), 0); // 4 units from the start, 2 from the last
    // Measured from the last point, 107.5 - 104 = 3.5 gives 3 dots. Measured from the stroke's
    // start it would be 7.5 and give 7.
    EXPECT_EQ(snapshot.stroke({107.5f, 100}, {}), 3);
    EXPECT_EQ(snapshot.texture()->stampCount(), 3u);
}

TEST(Snapshot, ClearMakesEverythingBeforeItMoot) {
    Probe probe;
    treatment::SnapshotOverlay& snapshot = probe.layer->frame.snapshot;
    snapshot.startStroke({100, 100});
    snapshot.stroke({150, 100}, {});
    // Makes sure there is queued work to discard; otherwise the check after clear would prove
    // nothing.
    ASSERT_FALSE(snapshot.texture()->pendingCommands().empty());
    snapshot.clear();
    // Commands still waiting are dropped and a single Clear takes their place, since nothing drawn
    // before it could remain visible.
    ASSERT_EQ(snapshot.texture()->pendingCommands().size(), 1u);
    EXPECT_EQ(snapshot.texture()->pendingCommands()[0].kind, eng::RenderTextureCommand::Clear);
}

} // namespace
