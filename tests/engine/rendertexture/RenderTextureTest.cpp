/*
 * Checks a render texture through what it records, without reading a pixel. Clear, begin, visit,
 * end and renderNow each leave an entry in the log, while clears and accepted visits also queue
 * commands for a renderer to take. The tests drive these calls in and out of order, then compare
 * the log, the pending commands, the counters and the trace lines. The trace sink and the
 * renderNow handler are global to the process, so the fixture installs or removes them around each
 * test and also balances the references the tests take.
 */
#include "engine/rendertexture/RenderTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

using Op = RenderTextureOp;

class RenderTextureTest : public ::testing::Test {
  protected:
    // The sink captures this fixture and keeps just the detail text of render texture events, so
    // traces from other parts of the engine cannot upset the exact comparisons.
    void SetUp() override {
        Trace::setSink([this](const TraceEvent& e) {
            if (e.kind == "rendertexture") trace.push_back(e.details);
        });
    }
    // The sink goes first because it points into this fixture, and the handler because it may
    // refer to a test's local variables. Held objects are released before the drain, so whatever
    // waits in the autorelease pool goes last and nothing carries over into the next test.
    void TearDown() override {
        Trace::setSink({});
        RenderTexture::setRenderNowHandler({});
        for (Ref* r : held)
            r->release();
        AutoreleasePool::instance().drain();
    }
    // Adds a reference that TearDown gives back, so the object outlives a pool drain in the middle
    // of a test. The object must not be null, as it is retained unconditionally.
    template <class T> T* hold(T* object) {
        object->retain();
        held.push_back(object);
        return object;
    }
    RenderTexture* make(int w = 640, int h = 1136) { return hold(RenderTexture::create(w, h)); }
    // A stamp as the game makes one: the dot's texture, colour and scale, the erase blend.
    Sprite* stamp(Sprite* dot, Vec2 at) {
        // Shares the dot's texture but not its position, and is not held: after a pool drain it
        // lives only if something else, such as a pending command, has retained it.
        Sprite* s = Sprite::createWithTexture(dot->getTexture());
        s->setColor(dot->getColor());
        s->setScale(dot->getScale());
        s->setBlendFunc(BlendFunc::erase());
        s->setPosition(at);
        return s;
    }
    // Reduces the log to its operation kinds, so a whole sequence can be compared in one
    // expectation.
    static std::vector<Op::Kind> kinds(const RenderTexture* rt) {
        std::vector<Op::Kind> out;
        for (const Op& op : rt->log())
            out.push_back(op.kind);
        return out;
    }

    std::vector<std::string> trace;
    std::vector<Ref*> held;
};

TEST_F(RenderTextureTest, SizeInWholeUnitsAndCentredAnchor) {
    RenderTexture* rt = make(640, 1136);
    EXPECT_EQ(rt->getContentSize(), (Size{640, 1136}));
    EXPECT_EQ(rt->getWidth(), 640);
    EXPECT_EQ(rt->getHeight(), 1136);
    EXPECT_EQ(rt->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    rt->setPosition(320, 568);
    // The anchor is the middle, so the left edge is 320 - 0.5 * 640 = 0 and the lower edge 568 -
    // 0.5 * 1136 = 0.
    EXPECT_EQ(rt->getBoundingBox(), (Rect{0, 0, 640, 1136}));
    EXPECT_STREQ(rt->kind(), "RenderTexture");
    EXPECT_EQ(rt->dumpExtra(), " size=640,1136 stamps=0");
    // A negative side gives null, so create is called directly here: make() would retain the null.
    // Zero sides are accepted, as the last check shows.
    EXPECT_EQ(RenderTexture::create(-1, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(10, -1), nullptr);
    EXPECT_NE(make(0, 0), nullptr);
}

TEST_F(RenderTextureTest, LogsEveryOperationInOrder) {
    RenderTexture* rt = make();
    Layer* layer = hold(Layer::create());
    Sprite* a = Sprite::create("Face.png");
    Sprite* b = Sprite::create("Dirt.png");
    Sprite* hidden = Sprite::create("Hidden.png");
    // Still a child of the layer, but an invisible node must not count towards the visited
    // subtree.
    hidden->setVisible(false);
    layer->addChild(a);
    layer->addChild(b);
    layer->addChild(hidden);

    rt->clear(0, 0, 0, 0);
    rt->begin();
    EXPECT_TRUE(rt->isDrawing());
    rt->visit(layer);
    rt->visit(b);
    rt->end();
    EXPECT_FALSE(rt->isDrawing());
    rt->renderNow();

    EXPECT_EQ(kinds(rt),
              (std::vector<Op::Kind>{Op::Clear, Op::Begin, Op::Visit, Op::Visit, Op::End, Op::RenderNow}));
    const auto& log = rt->log();
    EXPECT_EQ(log[0].color, (Color4F{0, 0, 0, 0}));
    EXPECT_EQ(log[2].nodeKind, "Layer");
    EXPECT_EQ(log[2].picture, "");
    EXPECT_EQ(log[2].subtreeNodes, 3u); // the layer and its two shown sprites
    EXPECT_EQ(log[3].nodeKind, "Sprite");
    EXPECT_EQ(log[3].picture, "Dirt.png");
    EXPECT_EQ(log[3].subtreeNodes, 1u);
    for (const Op& op : log)
        EXPECT_FALSE(op.ignored);
    EXPECT_EQ(rt->visitCount(), 2u);
    EXPECT_EQ(rt->stampCount(), 0u);
    // Six log entries make two trace lines: one for the clear and one summing up the whole
    // begin/end pass. The renderNow adds none.
    EXPECT_EQ(trace, (std::vector<std::string>{"clear 0,0,0,0", "draw visits=2 stamps=0"}));
}

TEST_F(RenderTextureTest, StampsAreCountedWithTheirPictureAndPlace) {
    RenderTexture* rt = make();
    Sprite* dot = hold(Sprite::create("DOT.png"));
    // Far from where the stamps go, so a stamp that wrongly took over the dot's position would
    // show in the checks below.
    dot->setPosition(100, 100000);
    dot->setScale(0.6f);
    dot->setColor({200, 100, 50});

    rt->begin();
    for (int k = 0; k < 5; ++k)
        rt->visit(stamp(dot, {100.0f + k, 200}));
    Sprite* plain = Sprite::create("Plain.png"); // not erasing: drawn, not a stamp
    rt->visit(plain);
    rt->end();

    EXPECT_EQ(rt->stampCount(), 5u);
    EXPECT_EQ(rt->visitCount(), 6u);
    // Entry 0 is the begin, so stamp k sits at k + 1: entry 5 is the stamp with k = 4 at x = 104,
    // and entry 6 is the plain sprite.
    const Op& first = rt->log()[1];
    EXPECT_EQ(first.kind, Op::Visit);
    EXPECT_EQ(first.picture, "DOT.png");
    EXPECT_EQ(first.position, (Vec2{100, 200}));
    EXPECT_EQ(first.scale, (Vec2{0.6f, 0.6f}));
    EXPECT_EQ(first.blend, (BlendFunc{0, 771}));
    // The log stores colour as fractions, so the byte 200 becomes 200 / 255, about 0.784.
    EXPECT_FLOAT_EQ(first.color.r, 200 / 255.0f);
    EXPECT_FLOAT_EQ(first.color.a, 1.0f);
    EXPECT_EQ(rt->log()[5].position, (Vec2{104, 200}));
    EXPECT_EQ(rt->log()[6].blend, BlendFunc::alphaPremultiplied());
    EXPECT_EQ(trace.back(), "draw visits=6 stamps=5");
    EXPECT_EQ(rt->dumpExtra(), " size=640,1136 stamps=5");

    // An invisible erasing sprite draws nothing and is no stamp.
    Sprite* ghost = stamp(dot, {1, 1});
    ghost->setVisible(false);
    rt->begin();
    rt->visit(ghost);
    rt->end();
    EXPECT_EQ(rt->stampCount(), 5u);
    // The last entry is the end, so the one before it is the ghost's visit: logged, yet with no
    // nodes drawn.
    EXPECT_EQ(rt->log()[rt->log().size() - 2].subtreeNodes, 0u);
}

TEST_F(RenderTextureTest, OutOfOrderOperationsAreFlaggedAndDrawNothing) {
    RenderTexture* rt = make();
    Sprite* dot = hold(Sprite::create("DOT.png"));
    rt->visit(stamp(dot, {5, 5})); // outside begin/end
    rt->end();                     // end without begin
    rt->begin();
    rt->begin(); // begin while begun
    rt->end();

    const auto& log = rt->log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_TRUE(log[0].ignored);
    EXPECT_EQ(log[0].kind, Op::Visit);
    EXPECT_TRUE(log[1].ignored);
    EXPECT_FALSE(log[2].ignored);
    // The second begin does not nest: the single end that follows closes the pass and is itself
    // accepted.
    EXPECT_TRUE(log[3].ignored);
    EXPECT_FALSE(log[4].ignored);
    EXPECT_EQ(rt->stampCount(), 0u);
    EXPECT_EQ(rt->visitCount(), 0u);
    // Ignored visits are logged but queue no command, so a renderer taking the list sees nothing
    // of them.
    EXPECT_TRUE(rt->pendingCommands().empty());
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0], "ignored visit Sprite DOT.png");
    EXPECT_EQ(trace.back(), "draw visits=0 stamps=0");
    // A null node is no operation at all.
    rt->visit(nullptr);
    EXPECT_EQ(rt->log().size(), 5u);
}

TEST_F(RenderTextureTest, PendingCommandsCaptureTransformsAtVisitTime) {
    RenderTexture* rt = make();
    Layer* content = hold(Layer::create());
    content->setPosition(0, 84);
    Sprite* face = Sprite::create("Face.png");
    face->setPosition(320, 568);
    content->addChild(face);

    rt->clear(0, 0, 0, 0);
    content->setPosition(0, 0); // as the game does before drawing
    rt->begin();
    rt->visit(content);
    rt->end();
    content->setPosition(0, 84); // and puts it back right after

    const auto& pending = rt->pendingCommands();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].kind, RenderTextureCommand::Clear);
    EXPECT_EQ(pending[1].kind, RenderTextureCommand::Draw);
    // The layer comes first and its child second, each with its own transform.
    ASSERT_EQ(pending[1].items.size(), 2u);
    EXPECT_EQ(pending[1].items[1].node.get(), face);
    // Mapping the face's anchor point through the stored transform gives the place its position
    // had at the visit: 568 + 0 with the layer at 0. The live node, with the layer back at 84,
    // gives 568 + 84 = 652.
    Vec2 centre = pending[1].items[1].world.apply(face->getAnchorPointInPoints());
    EXPECT_FLOAT_EQ(centre.x, 320);
    EXPECT_FLOAT_EQ(centre.y, 568);
    // The node has moved on since; the command has not.
    EXPECT_FLOAT_EQ(face->convertToWorldSpaceAR({0, 0}).y, 652);
}

TEST_F(RenderTextureTest, ClearDropsEverythingPendingBeforeIt) {
    RenderTexture* rt = make();
    Sprite* dot = hold(Sprite::create("DOT.png"));
    rt->begin();
    rt->visit(stamp(dot, {1, 1}));
    rt->visit(stamp(dot, {2, 2}));
    rt->end();
    // Each visit queues its own command, while begin and end queue none.
    EXPECT_EQ(rt->pendingCommands().size(), 2u);
    rt->clear(1, 0, 0, 0.5f);
    ASSERT_EQ(rt->pendingCommands().size(), 1u);
    EXPECT_EQ(rt->pendingCommands()[0].color, (Color4F{1, 0, 0, 0.5f}));
    EXPECT_EQ(trace.back(), "clear 1,0,0,0.5");
}

TEST_F(RenderTextureTest, CommandsKeepStampsAliveUntilTaken) {
    RenderTexture* rt = make();
    Sprite* dot = hold(Sprite::create("DOT.png"));
    // Counted before the stamp exists, while the texture and dot are held, so the final comparison
    // shows whether the stamp was freed.
    int64_t before = Ref::liveCount();
    rt->begin();
    rt->visit(stamp(dot, {7, 8}));
    rt->end();
    AutoreleasePool::instance().drain(); // the frame ends; nobody else holds the stamp
    ASSERT_EQ(rt->pendingCommands().size(), 1u);
    auto* kept = dynamic_cast<Sprite*>(rt->pendingCommands()[0].items[0].node.get());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getPosition(), (Vec2{7, 8}));
    EXPECT_EQ(kept->pictureName(), "DOT.png");

    std::vector<RenderTextureCommand> taken = rt->takePendingCommands();
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_TRUE(rt->pendingCommands().empty());
    // The taken list now owns the last reference to the stamp, so emptying it frees the stamp.
    taken.clear();
    EXPECT_EQ(Ref::liveCount(), before);
}

TEST_F(RenderTextureTest, RenderNowAsksTheInstalledRenderer) {
    RenderTexture* rt = make();
    std::vector<size_t> seen;
    // The handler takes the commands as a renderer would, so the first renderNow sees one and the
    // second finds the list empty, though both still reach the handler.
    RenderTexture::setRenderNowHandler(
        [&](RenderTexture& t) { seen.push_back(t.takePendingCommands().size()); });
    Sprite* dot = hold(Sprite::create("DOT.png"));
    rt->begin();
    rt->visit(stamp(dot, {1, 1}));
    rt->end();
    rt->renderNow();
    rt->renderNow();
    EXPECT_EQ(seen, (std::vector<size_t>{1, 0}));
    EXPECT_EQ(rt->log().back().kind, Op::RenderNow);
}

TEST_F(RenderTextureTest, VisitingItselfDrawsOnlyTheRest) {
    RenderTexture* rt = make();
    Layer* content = hold(Layer::create());
    content->addChild(rt);
    content->addChild(Sprite::create("Face.png"));
    rt->begin();
    rt->visit(content);
    rt->end();
    ASSERT_EQ(rt->pendingCommands().size(), 1u);
    for (const RenderTextureItem& item : rt->pendingCommands()[0].items)
        EXPECT_NE(item.node.get(), rt);
    // The layer and the face remain; the texture is left out of its own drawing although it is a
    // child of the visited layer.
    EXPECT_EQ(rt->pendingCommands()[0].items.size(), 2u);
    // The command holds the layer that holds the texture; the layer's
    // clean-up (its scene ending) lets go of it.
    uint32_t held = content->referenceCount();
    content->cleanup();
    EXPECT_TRUE(rt->pendingCommands().empty());
    // Exactly one reference goes, the one held by the dropped command.
    EXPECT_EQ(content->referenceCount(), held - 1);
}

TEST_F(RenderTextureTest, LogAndPendingListStayBounded) {
    Trace::setSink({});
    RenderTexture* rt = make();
    Sprite* dot = hold(Sprite::create("DOT.png"));
    // Chosen relative to the limit, so the log must overflow whatever the limit is set to.
    const size_t stamps = RenderTexture::kLogLimit + 500;
    rt->begin();
    for (size_t i = 0; i < stamps; ++i)
        rt->visit(stamp(dot, {static_cast<float>(i), 0}));
    rt->end();
    EXPECT_LE(rt->log().size(), RenderTexture::kLogLimit);
    // The extra two are the begin and the end. Kept and dropped entries must add up to every
    // operation made.
    EXPECT_EQ(rt->log().size() + rt->droppedLogEntries(), stamps + 2);
    EXPECT_EQ(rt->log().back().kind, Op::End);
    // The newest entries survive and the oldest are dropped: just before the end stands the last
    // stamp, at x = stamps - 1.
    EXPECT_EQ(rt->log()[rt->log().size() - 2].position.x, static_cast<float>(stamps - 1));
    EXPECT_LE(rt->pendingCommands().size(), RenderTexture::kPendingLimit);
    EXPECT_EQ(rt->pendingCommands().size() + rt->droppedCommands(), stamps);
    // The counter is independent of the log, so dropped entries do not lower it.
    EXPECT_EQ(rt->stampCount(), stamps);
    rt->clearLog();
    EXPECT_TRUE(rt->log().empty());
}

} // namespace
