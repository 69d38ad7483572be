// The CPU side of the renderer: what a tree turns into (vertices, batches,
// clips), without any GL.
#include "engine/render/DrawList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/clipping/ClippingNode.h"
#include "engine/director/Director.h"
#include "engine/label/Label.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/progress/ProgressTimer.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"

using namespace eng;

namespace {

using Type = DrawCommand::Type;

// Answers every text with a box 10 units a character wide and the font size tall.
class FakeText : public TextProvider {
  public:
    // Stores the request and measures by the longest line, so "abcd" at size 20 gives 40 x 20. The
    // address returned with the size is that of the request list: non-null and the same for each
    // text.
    Rendered text(const TextRequest& r) override {
        requests.push_back(r);
        size_t longest = 0;
        for (const std::string& l : r.lines)
            longest = std::max(longest, l.size());
        return {&requests, Size(10.0f * longest, r.fontSize * r.lines.size())};
    }
    // Grows with every build, so back() is the request made most recently.
    std::vector<TextRequest> requests;
};

class DrawListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Creates the director before any node exists, so the tests have one although no scene is
        // ever run.
        Director::getInstance();
        scene = Scene::create();
        // The scene is never handed to the director, so the fixture must hold its own reference or
        // nothing would keep it alive.
        scene->retain();
    }
    void TearDown() override {
        // The scene goes first, while the director still exists. Emptying the texture cache keeps
        // pictures from one test out of the find() calls of the next.
        scene->release();
        Director::reset();
        TextureCache::instance().removeAllTextures();
    }
    // Without a parent the sprite goes into the test scene. The returned pointer is not retained
    // and is good as long as the parent keeps the child.
    Sprite* sprite(const std::string& picture, Vec2 at = {100, 100}, int z = 0, Node* parent = nullptr) {
        Sprite* s = Sprite::create(picture);
        s->setPosition(at);
        (parent ? parent : scene)->addChild(s, z);
        return s;
    }
    // Starts from an empty list on every call, so two builds can be compared even though they
    // share one builder. It walks the tree alone, without the scene choice and colour overlay of
    // buildFrame.
    DrawList build(Node* root = nullptr) {
        DrawList out;
        builder.appendTree(out, root ? root : scene);
        return out;
    }
    static std::vector<Type> types(const DrawList& l) {
        std::vector<Type> t;
        for (const DrawCommand& c : l.commands)
            t.push_back(c.type);
        return t;
    }
    // The world box of the vertices of draw command `i`.
    static Rect boxOf(const DrawList& l, size_t i) {
        const DrawCommand& c = l.commands[i];
        // The bounds start far outside any real coordinate so that the first vertex replaces them.
        // A command with first 6 and count 6 reads vertices 6 to 11. The command must have
        // vertices, or the box comes out with a negative size.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (uint32_t k = c.first; k < c.first + c.count; ++k) {
            x0 = std::min(x0, l.vertices[k].x), x1 = std::max(x1, l.vertices[k].x);
            y0 = std::min(y0, l.vertices[k].y), y1 = std::max(y1, l.vertices[k].y);
        }
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // Adds up half the cross product of each triangle's edges. The absolute value makes winding
    // irrelevant, but overlapping triangles would be counted twice, so a matching total also
    // speaks against overlap.
    static float areaOf(const DrawList& l, const DrawCommand& c) {
        float area = 0;
        for (uint32_t k = c.first; k + 2 < c.first + c.count + 1 && k + 2 < l.vertices.size(); k += 3) {
            const Vertex &a = l.vertices[k], &b = l.vertices[k + 1], &d = l.vertices[k + 2];
            area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
        }
        return area;
    }

    Scene* scene = nullptr;
    FakeText text;
    // Keeps a pointer to the text provider, so it is declared after it: members are destroyed in
    // reverse order and the provider outlives the builder.
    FrameBuilder builder{&text};
};

// Batching: consecutive sprites with the same picture and blend share a draw
// call; anything else between them starts a new one.
TEST_F(DrawListTest, DrawCallsFollowTextureAndBlendChangesInDrawOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> pictures; // "x.png" or "x.png/erase" or "x.png/hidden" or "x.png/clear"
        size_t calls;
    };
    // The count is the number of runs in draw order, not of different pictures: a a b b a is three
    // runs. Sprites that draw nothing must vanish before runs are formed, otherwise b.png/hidden
    // between two a.png would cut one run in two.
    const std::vector<Case> cases = {
        {"one picture", {"a.png", "a.png", "a.png", "a.png"}, 1},
        {"alternating", {"a.png", "b.png", "a.png", "b.png"}, 4},
        {"runs", {"a.png", "a.png", "b.png", "b.png", "a.png"}, 3},
        {"blend change splits", {"a.png", "a.png/erase", "a.png"}, 3},
        // Premultiplied pictures: a source-alpha blend is the usual one.
        {"source alpha is the premultiplied blend", {"a.png", "a.png/srcalpha", "a.png"}, 1},
        {"hidden sprites do not split", {"a.png", "b.png/hidden", "a.png"}, 1},
        {"transparent sprites do not split", {"a.png", "b.png/clear", "a.png"}, 1},
        {"colour layer splits", {"a.png", "layer", "a.png"}, 3},
        {"consecutive colour layers share", {"layer", "layer", "layer"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        for (const std::string& p : c.pictures) {
            if (p == "layer") {
                scene->addChild(LayerColor::create(Color4B{10, 20, 30, 255}, 50, 50));
                continue;
            }
            // Without a slash find() returns npos, and substr then yields the whole name, so plain
            // entries need no case of their own.
            std::string file = p.substr(0, p.find('/'));
            Sprite* s = sprite(file);
            if (p.ends_with("/erase")) s->setBlendFunc(BlendFunc::erase());
            if (p.ends_with("/srcalpha")) s->setBlendFunc(BlendFunc::alphaNonPremultiplied());
            // Hidden and fully transparent sprites stay in the tree; it is the builder that has to
            // leave them out.
            if (p.ends_with("/hidden")) s->setVisible(false);
            if (p.ends_with("/clear")) s->setOpacity(0);
        }
        EXPECT_EQ(build().drawCalls(), c.calls);
    }
}

TEST_F(DrawListTest, BatchesFollowTheSortedOrderNotTheOrderOfAddition) {
    // Added a, b, a, b; by local z the a's come first, then the b's.
    sprite("a.png", {0, 0}, 1);
    sprite("b.png", {0, 0}, 2);
    sprite("a.png", {0, 0}, 1);
    sprite("b.png", {0, 0}, 2);
    EXPECT_EQ(build().drawCalls(), 2u);
    // A global z pulls one b in front of everything.
    scene->getChildren()[3]->setGlobalZOrder(-1);
    // Index 3 is a b.png in the order of addition as well as in sorted order, so the line above
    // picks the same picture either way. The draw order is now b, a, a, b, which makes three runs.
    DrawList l = build();
    ASSERT_EQ(l.drawCalls(), 3u);
    EXPECT_EQ(l.commands[0].texture.key, TextureCache::instance().find("b.png"));
}

TEST_F(DrawListTest, SpriteQuadCarriesAnchorScaleRotationFlipsAndColour) {
    // Stand-in pictures are 64 x 64 without a size table.
    Sprite* s = sprite("a.png", {200, 300});
    s->setScale(2, 0.5f);
    s->setColor({255, 128, 0});
    s->setOpacity(128);
    DrawList l = build();
    // Two triangles of three vertices each; corners are repeated and not indexed.
    ASSERT_EQ(l.vertices.size(), 6u);
    // Centred on the position: 128 wide, 32 tall.
    EXPECT_EQ(boxOf(l, 0), Rect(136, 284, 128, 32));
    // Vertex 0 is the bottom-left corner, and the checks below rely on that order.
    const Vertex& bl = l.vertices[0];
    EXPECT_FLOAT_EQ(bl.u, 0);
    EXPECT_FLOAT_EQ(bl.v, 1); // the bottom row of the picture
    // Premultiplied by the opacity.
    EXPECT_EQ(bl.a, 128);
    // Colours are multiplied by opacity / 255: red 255 x 128 / 255 = 128, green 128 x 128 / 255 =
    // 64 after rounding down.
    EXPECT_EQ(bl.r, 128);
    EXPECT_EQ(bl.g, 64);
    EXPECT_EQ(bl.b, 0);

    s->setScale(1);
    s->setRotation(90); // clockwise: the bottom-left corner goes to the top-left
    s->setFlippedX(true);
    l = build();
    // Relative to the centre (200, 300), the corner (-32, -32) turns to (-32, 32), which gives
    // (168, 332). The flip leaves positions alone and swaps u, so the same vertex now samples the
    // right edge.
    EXPECT_NEAR(l.vertices[0].x, 168, 1e-3);
    EXPECT_NEAR(l.vertices[0].y, 332, 1e-3);
    EXPECT_FLOAT_EQ(l.vertices[0].u, 1);
}

TEST_F(DrawListTest, CascadingOpacityMultipliesIntoTheVertices) {
    Layer* layer = Layer::create();
    // Cascading has to be switched on in the parent for its opacity to reach the children.
    layer->setCascadeOpacityEnabled(true);
    layer->setOpacity(128);
    scene->addChild(layer);
    Sprite* s = sprite("a.png", {100, 100}, 0, layer);
    s->setOpacity(128);
    DrawList l = build();
    ASSERT_FALSE(l.vertices.empty());
    // Integer arithmetic: 16384 / 255 gives 64.
    EXPECT_EQ(l.vertices[0].a, 128 * 128 / 255);
}

TEST_F(DrawListTest, ColourLayerIsASolidQuadOfItsSize) {
    LayerColor* layer = LayerColor::create(Color4B{10, 10, 10, 210}, 640, 1136);
    scene->addChild(layer);
    DrawList l = build();
    ASSERT_EQ(l.commands.size(), 1u);
    EXPECT_EQ(l.commands[0].texture.kind, TextureRef::Kind::Solid);
    EXPECT_EQ(boxOf(l, 0), Rect(0, 0, 640, 1136));
    EXPECT_EQ(l.vertices[0].a, 210);
    // Alpha stays as given while the colour channels are premultiplied, as they are for pictures.
    EXPECT_EQ(l.vertices[0].r, 8); // 10 x 210 / 255
}

TEST_F(DrawListTest, LabelsPlaceTheirTextByAlignmentInAFixedBox) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        Rect box; // the text's quad in the label's space (label at 0,0 anchor 0,0)
    };
    // Text "abcd" at size 20: 40 x 20 in a 100 x 60 box.
    const Case cases[] = {
        {TextHAlignment::Left, TextVAlignment::Top, Rect(0, 40, 40, 20)},
        {TextHAlignment::Center, TextVAlignment::Center, Rect(30, 20, 40, 20)},
        {TextHAlignment::Right, TextVAlignment::Bottom, Rect(60, 0, 40, 20)},
    };
    // The text leaves 100 - 40 = 60 units free across and 60 - 20 = 40 up. y grows upwards, so Top
    // puts the quad at y = 40, Center halves both gaps to (30, 20), and Bottom puts it at 0.
    for (const Case& c : cases) {
        scene->removeAllChildren();
        Label* label = Label::create("abcd", "missing.ttf", 20, Size(100, 60), c.h, c.v);
        // With the anchor and position at the origin, the label's own space equals world space,
        // and boxOf can be compared directly.
        label->setAnchorPoint({0, 0});
        label->setTextColor(Color4B{255, 0, 0, 255});
        scene->addChild(label);
        DrawList l = build();
        ASSERT_EQ(l.commands.size(), 1u);
        EXPECT_EQ(l.commands[0].texture.kind, TextureRef::Kind::Text);
        EXPECT_EQ(boxOf(l, 0), c.box);
        EXPECT_EQ(l.vertices[0].r, 255);
        EXPECT_EQ(l.vertices[0].g, 0);
    }
    // The game's missing font falls back to the default one (empty name).
    EXPECT_EQ(text.requests.back().font, "");
    EXPECT_EQ(text.requests.back().lines, std::vector<std::string>{"abcd"});
}

TEST_F(DrawListTest, ClippingNodeWritesItsStencilThenDrawsItsChildren) {
    Sprite* stencil = Sprite::create("mask.png");
    stencil->setPosition(50, 50);
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setInverted(true);
    clip->setAlphaThreshold(0);
    clip->setPosition(10, 20);
    scene->addChild(clip);
    sprite("child.png", {0, 0}, 0, clip);
    // A sibling outside the clipping node: its draw has to follow ClipEnd, or the mask would cut
    // it too.
    sprite("after.png", {0, 0});
    DrawList l = build();
    ASSERT_EQ(types(l), (std::vector<Type>{Type::ClipBegin, Type::Draw, Type::ClipContent, Type::Draw,
                                           Type::ClipEnd, Type::Draw}));
    // Levels count from 1 for the outermost clip.
    EXPECT_EQ(l.commands[0].level, 1);
    // This flag separates draws that shape the mask from visible ones, and the node's alpha
    // threshold travels with them.
    EXPECT_TRUE(l.commands[1].stencil);
    EXPECT_FLOAT_EQ(l.commands[1].alphaThreshold, 0);
    // The stencil sits in the clipping node's space.
    EXPECT_EQ(boxOf(l, 1), Rect(28, 38, 64, 64));
    EXPECT_TRUE(l.commands[2].inverted);
    EXPECT_FALSE(l.commands[3].stencil);
}

TEST_F(DrawListTest, ClippingWithoutStencilHidesAllOrNothing) {
    ClippingNode* plain = ClippingNode::create();
    scene->addChild(plain);
    sprite("hidden.png", {0, 0}, 0, plain);
    ClippingNode* inverted = ClippingNode::create();
    inverted->setInverted(true);
    scene->addChild(inverted);
    sprite("shown.png", {0, 0}, 0, inverted);
    DrawList l = build();
    // Neither node emits clip commands. With no stencil the mask is empty, so a plain node drops
    // its children altogether, while an inverted one draws them as if it were not there.
    ASSERT_EQ(types(l), std::vector<Type>{Type::Draw});
    EXPECT_EQ(l.commands[0].texture.key, TextureCache::instance().find("shown.png"));
}

TEST_F(DrawListTest, NestedClipsTakeDeeperLevelsAndCloseInOrder) {
    ClippingNode* outer = ClippingNode::create(Sprite::create("m1.png"));
    ClippingNode* inner = ClippingNode::create(Sprite::create("m2.png"));
    scene->addChild(outer);
    outer->addChild(inner);
    sprite("deep.png", {0, 0}, 0, inner);
    // Added after the inner node, so it is drawn between the end of the inner clip and the end of
    // the outer one.
    sprite("shallow.png", {0, 0}, 0, outer);
    DrawList l = build();
    std::vector<std::pair<Type, int>> got;
    // Draws, those of the stencils included, are left out so that the bare nesting remains. Each
    // level must close before the one around it does.
    for (const DrawCommand& c : l.commands)
        if (c.type != Type::Draw) got.emplace_back(c.type, c.level);
    std::vector<std::pair<Type, int>> want = {{Type::ClipBegin, 1}, {Type::ClipContent, 1},
                                              {Type::ClipBegin, 2}, {Type::ClipContent, 2},
                                              {Type::ClipEnd, 2},   {Type::ClipEnd, 1}};
    EXPECT_EQ(got, want);
}

TEST_F(DrawListTest, ClippingScrollViewCutsItsContentToTheView) {
    ScrollView* view = ScrollView::create(Size(200, 100));
    view->setPosition(50, 60);
    scene->addChild(view);
    view->addChild(Sprite::create("item.png"));
    DrawList l = build();
    ASSERT_EQ(types(l), (std::vector<Type>{Type::ScissorPush, Type::Draw, Type::ScissorPop}));
    // The rectangle is in world space: the view's position with its view size, whatever the size
    // of the content.
    EXPECT_EQ(l.commands[0].rect, Rect(50, 60, 200, 100));
    view->setClippingToBounds(false);
    // Without clipping the push and the pop disappear together, since one without the other would
    // unbalance the scissor stack.
    EXPECT_EQ(types(build()), std::vector<Type>{Type::Draw});
}

TEST_F(DrawListTest, BarProgressShowsItsVisibleRectOfThePicture) {
    // 64 x 64 stand-in; filling from the bottom, half way.
    ProgressTimer* timer = ProgressTimer::createWithSprite(Sprite::create("bar.png"));
    timer->setType(ProgressTimer::Type::Bar);
    timer->setMidpoint({0, 0});
    timer->setBarChangeRate({0, 1});
    timer->setPercentage(50);
    timer->setAnchorPoint({0, 0});
    scene->addChild(timer);
    DrawList l = build();
    ASSERT_EQ(l.commands.size(), 1u);
    EXPECT_EQ(boxOf(l, 0), Rect(0, 0, 64, 32));
    // Its texture coordinates are the lower half of the picture.
    float vmin = 1, vmax = 0;
    // The timer is the only thing drawn, so all vertices of the list belong to it.
    for (const Vertex& v : l.vertices)
        vmin = std::min(vmin, v.v), vmax = std::max(vmax, v.v);
    // v is 1 at the bottom row of the picture, so the lower half runs from 0.5 to 1. The picture
    // is cut, not squeezed into the smaller box.
    EXPECT_FLOAT_EQ(vmin, 0.5f);
    EXPECT_FLOAT_EQ(vmax, 1.0f);
    timer->setPercentage(0);
    // At 0 there is no command at all, rather than one with an empty quad.
    EXPECT_TRUE(build().commands.empty());
}

TEST_F(DrawListTest, RadialProgressCoversItsSweepOfTheBox) {
    ProgressTimer* timer = ProgressTimer::createWithSprite(Sprite::create("clock.png"));
    timer->setType(ProgressTimer::Type::Radial);
    timer->setAnchorPoint({0, 0});
    scene->addChild(timer);
    // The steps are multiples of an eighth on purpose. An eighth ends at a corner or at the middle
    // of a side and covers 32 x 32 / 2 = 512 of 4096, but between those points area does not grow
    // evenly with the angle.
    for (float percent : {12.5f, 25.0f, 62.5f, 100.0f}) {
        timer->setPercentage(percent);
        DrawList l = build();
        ASSERT_EQ(l.commands.size(), 1u);
        // About the centre of a square each eighth of a turn covers an eighth of it.
        EXPECT_NEAR(areaOf(l, l.commands[0]), 64 * 64 * percent / 100, 1.0) << percent;
    }
    // The first eighth starts at twelve o'clock and turns clockwise: right of centre.
    timer->setPercentage(12.5f);
    DrawList l = build();
    // The box runs from 0 to 64, so its centre line is x = 32; the small tolerance allows for
    // rounding in the sweep.
    for (const Vertex& v : l.vertices)
        EXPECT_GE(v.x, 32 - 1e-3);
    // The same sweep taken the other way from twelve o'clock has to stay left of the centre line.
    timer->setReverseDirection(true);
    l = build();
    for (const Vertex& v : l.vertices)
        EXPECT_LE(v.x, 32 + 1e-3);
}

TEST_F(DrawListTest, RenderTextureShowsItsTargetAndIsListedForItsPendingWork) {
    RenderTexture* rt = RenderTexture::create(100, 50);
    rt->setPosition(50, 25);
    scene->addChild(rt);
    // No outgoing scene and an amount of 0 make this a frame without a fade, so no overlay is
    // added to the single command expected below.
    builder.buildFrame(scene, nullptr, 0, Color3B::black(), Rect(0, 0, 640, 1136));
    const DrawList& l = builder.list();
    ASSERT_EQ(l.commands.size(), 1u);
    EXPECT_EQ(l.commands[0].texture, (TextureRef{TextureRef::Kind::Target, rt}));
    // The target's first row is its bottom: the quad's bottom samples v = 0.
    EXPECT_FLOAT_EQ(l.vertices[0].v, 0);
    EXPECT_EQ(builder.renderTextures(), std::vector<RenderTexture*>{rt});

    // A captured visit draws at its captured transform, whatever the node does later.
    Sprite* stamp = Sprite::create("dot.png");
    stamp->setBlendFunc(BlendFunc::erase());
    stamp->setPosition(10, 10);
    // Visits between begin and end are recorded and not drawn; they wait in the render texture
    // until they are taken.
    rt->begin();
    rt->visit(stamp);
    rt->end();
    stamp->setPosition(500, 500);
    // The move to (500, 500) has already happened, so a transform read this late would give the
    // wrong box.
    std::vector<RenderTextureCommand> pending = rt->takePendingCommands();
    ASSERT_EQ(pending.size(), 1u);
    DrawList into;
    builder.appendItems(into, pending[0].items);
    ASSERT_EQ(into.commands.size(), 1u);
    EXPECT_EQ(into.commands[0].blend, BlendFunc::erase());
    // Centre (10, 10) less half of 64 gives -22. The position is relative to the target, and the
    // render texture's own place in the scene is not added.
    EXPECT_EQ(boxOf(into, 0), Rect(-22, -22, 64, 64));
}

TEST_F(DrawListTest, ParticlesAreQuadsOfTheirSizeAtTheirPlaces) {
    for (ParticleConfig::EmitterType type :
         {ParticleConfig::EmitterType::Gravity, ParticleConfig::EmitterType::Radius}) {
        SCOPED_TRACE(type == ParticleConfig::EmitterType::Gravity ? "gravity" : "radius");
        scene->removeAllChildren();
        ParticleConfig config = ParticleConfig::defaultEmitter();
        config.textureFileName = "spark_missing.png";
        config.emitterType = type;
        if (type == ParticleConfig::EmitterType::Radius) {
            config.maxRadius = 120;
            config.minRadius = 10;
            config.rotatePerSecond = 90;
        }
        ParticleSystem* system = ParticleSystem::createWithConfig(config);
        system->setPosition(300, 400);
        scene->addChild(system);
        // Advances the emitter directly, since no main loop runs here; half a second is enough for
        // particles to be alive.
        system->update(0.5f);
        size_t live = system->emitter().particleCount();
        // Has to stop the test when it fails, because the first particle is read by index further
        // down.
        ASSERT_GT(live, 0u);
        DrawList l = build();
        ASSERT_EQ(l.commands.size(), 1u); // every particle in one batch
        // A missing particle picture draws as soft dots.
        EXPECT_EQ(l.commands[0].texture.kind, TextureRef::Kind::Dot);
        size_t visible = 0;
        for (const Particle& p : system->emitter().particles())
            if (p.size > 0 && p.color.a > 0) ++visible;
        // Particles without size or alpha give no quad; the others give two triangles, six
        // vertices, each.
        EXPECT_EQ(l.commands[0].count, visible * 6);
        // Each quad is centred on its particle's place through the node's transform.
        const Particle& first = system->emitter().particles()[0];
        Vec2 at = system->nodeToWorldTransform().apply(system->emitter().drawPosition(first));
        // Vertices 0 and 2 are opposite corners, so their mean is the centre of the quad even when
        // it is rotated. This relies on the first quad belonging to the first particle, which must
        // therefore be visible.
        float cx = (l.vertices[0].x + l.vertices[2].x) / 2, cy = (l.vertices[0].y + l.vertices[2].y) / 2;
        EXPECT_NEAR(cx, at.x, 1e-2);
        EXPECT_NEAR(cy, at.y, 1e-2);
        if (type == ParticleConfig::EmitterType::Radius) {
            // On its circle: between the two radii from the source.
            float d = (first.pos - first.center).length();
            EXPECT_GE(d, 10 - 1e-2);
            EXPECT_LE(d, 120 + 1e-2);
        }
    }
}

TEST_F(DrawListTest, FadeShowsTheOutgoingSceneUntilTheColourPeaks) {
    // amount -> which scene, as the director hands them over frame by frame.
    Scene* in = Scene::create();
    Scene* out = Scene::create();
    // Keeps state between calls, so it has to be asked once a frame and in order. The amount alone
    // cannot decide: 0.4 on the way up means the outgoing scene, and 0.6 after the peak means the
    // incoming one.
    FadeTracker tracker;
    struct Step {
        float amount;
        bool incoming;
    };
    const Step steps[] = {{0, false}, {0.4f, false}, {0.8f, false}, {1.0f, true}, {0.6f, true}, {0.2f, true}};
    for (const Step& s : steps)
        EXPECT_EQ(tracker.sceneToDraw(in, out, s.amount), s.incoming ? in : out) << s.amount;
    // Frames that straddle the peak: it falls without ever reaching 1.
    const Step straddle[] = {{0, false}, {0.9f, false}, {0.9f, false}, {0.7f, true}};
    // A new incoming scene makes this a new fade, and the same tracker has to begin again with the
    // outgoing one although the last fade had already switched. The repeated 0.9 is no fall yet;
    // the drop to 0.7 is.
    Scene* next = Scene::create();
    for (const Step& s : straddle)
        EXPECT_EQ(tracker.sceneToDraw(next, in, s.amount), s.incoming ? next : in);
    // With no outgoing scene there is nothing to wait for, so the incoming one is drawn even at 0.
    EXPECT_EQ(tracker.sceneToDraw(next, nullptr, 0), next);
}

TEST_F(DrawListTest, FadeLaysItsColourOverTheFrame) {
    Scene* old = Scene::create();
    old->addChild(Sprite::create("old.png"));
    // On the first frame of a fade the amount has not fallen yet, so the old scene is drawn. The
    // rectangle starts below 0 and is taller than the design height used above, and the overlay
    // must fill it entirely.
    builder.buildFrame(scene, old, 0.5f, Color3B{255, 255, 255}, Rect(0, -10, 640, 1156));
    const DrawList& l = builder.list();
    ASSERT_EQ(l.commands.size(), 2u);
    // The picture comes first and the colour last, so that the overlay covers the scene. The
    // incoming scene must not appear in the list at all.
    EXPECT_EQ(l.commands[0].texture.key, TextureCache::instance().find("old.png"));
    EXPECT_EQ(l.commands[1].texture.kind, TextureRef::Kind::Solid);
    EXPECT_EQ(boxOf(l, 1), Rect(0, -10, 640, 1156));
    // 0.5 x 255 = 127.5, rounded up.
    EXPECT_EQ(l.vertices.back().a, 128);
}

} // namespace
