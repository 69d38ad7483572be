/*
 * Turns a scene tree into one frame's vertex and command lists without touching the GPU. A frame
 * starts in buildFrame, which picks the scene through the fade tracker, walks its draw order in
 * appendTree and lays the fade colour on top. The walk opens and closes clip and scissor scopes as
 * it goes and hands each visible node to drawNode, whose helpers end in appendQuad or
 * appendTriangles. Both get their command from batchFor, which extends the last one when its state
 * matches. The optional stencil threshold is shared state: while it is set, whatever the helpers
 * draw becomes stencil.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/clipping/ClippingNode.h"
#include "engine/label/Label.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/progress/ProgressTimer.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scrollview/ScrollView.h"

namespace eng {

// Clip and scissor commands are left out, so the result can be smaller than the number of
// commands.
size_t DrawList::drawCalls() const {
    return static_cast<size_t>(std::count_if(commands.begin(), commands.end(), [](const DrawCommand& c) {
        return c.type == DrawCommand::Type::Draw;
    }));
}

// Adding 127 before dividing by 255 rounds to the nearest value: 200 at opacity 128 gives 25727 /
// 255 = 100, and 255 gives back the opacity exactly. The clamp comes first so that the products
// fit a byte.
Color4B premultiplied(Color3B color, int opacity) {
    opacity = std::clamp(opacity, 0, 255);
    auto mul = [opacity](uint8_t c) { return static_cast<uint8_t>((c * opacity + 127) / 255); };
    return {mul(color.r), mul(color.g), mul(color.b), static_cast<uint8_t>(opacity)};
}

// Keeps its state from frame to frame, so it must see the frames of a fade in order, and also a
// frame without an outgoing scene, which resets it.
Scene* FadeTracker::sceneToDraw(Scene* running, Scene* outgoing, float amount) {
    if (!outgoing) {
        outgoing_ = incoming_ = nullptr;
        last_ = 0;
        turned_ = false;
        return running;
    }
    if (outgoing != outgoing_ || running != incoming_) {
        // A new fade starts on the outgoing side.
        outgoing_ = outgoing;
        // Both scenes identify a fade, so replacing either one restarts the tracking. Starting
        // again from 0 keeps the last amount of the old fade from looking like a turn.
        incoming_ = running;
        last_ = 0;
        turned_ = false;
    }
    // The colour peaks at the half-way point, where the incoming scene takes over.
    if (amount >= 1 || amount < last_) turned_ = true;
    // Stored only after the comparison above. With amounts 0.4, 0.8, 0.7 the first two frames draw
    // the outgoing scene; 0.7 is below 0.8, so the third turns, and the turn holds for the rest of
    // the fade.
    last_ = amount;
    return turned_ ? running : outgoing;
}

namespace {

// Pictures and colours reach the GPU premultiplied, so a source factor of
// source alpha would apply alpha twice: it is one.
BlendFunc forPremultiplied(BlendFunc blend) {
    if (blend.src == BlendFunc::kSrcAlpha) blend.src = BlendFunc::kOne;
    return blend;
}

// Premultiplied colours over the usual destination factors leave the target
// as it is when fully transparent.
bool drawsNothing(const Color4B& color, BlendFunc blend) {
    // With other destination factors even a transparent colour can change the target, so those
    // draws are kept.
    return color.a == 0 && (blend.dst == BlendFunc::kOne || blend.dst == BlendFunc::kOneMinusSrcAlpha);
}

// Returns the command the next vertices belong to. Call it before adding them, since a new command
// starts at the current end of the vertex list, then raise its count by the number added. Only the
// last command is considered, so a clip or scissor command in between ends a batch and draw order
// is kept. The reference is valid until the next command is pushed.
DrawCommand& batchFor(DrawList& out, const TextureRef& texture, BlendFunc blend,
                      const std::optional<float>& stencil) {
    bool isStencil = stencil.has_value();
    // Ordinary draws all carry -1, so the threshold comparison below cannot split them.
    float threshold = isStencil ? *stencil : -1;
    if (!out.commands.empty()) {
        DrawCommand& last = out.commands.back();
        if (last.type == DrawCommand::Type::Draw && last.texture == texture && last.blend == blend &&
            last.stencil == isStencil && last.alphaThreshold == threshold)
            return last;
    }
    DrawCommand cmd;
    cmd.type = DrawCommand::Type::Draw;
    cmd.texture = texture;
    cmd.blend = blend;
    cmd.stencil = isStencil;
    cmd.alphaThreshold = threshold;
    cmd.first = static_cast<uint32_t>(out.vertices.size());
    out.commands.push_back(cmd);
    return out.commands.back();
}

// Applying the transform here, rather than per draw, is what lets nodes with different transforms
// share one command.
Vertex makeVertex(const AffineTransform& m, float x, float y, float u, float v, Color4B c) {
    Vertex vx;
    vx.x = m.a * x + m.c * y + m.tx;
    vx.y = m.b * x + m.d * y + m.ty;
    vx.u = u;
    vx.v = v;
    vx.r = c.r, vx.g = c.g, vx.b = c.b, vx.a = c.a;
    return vx;
}

// Written as "greater than" so that a size that is not a number also counts as empty.
bool hasArea(Size s) {
    return s.width > 0 && s.height > 0;
}

// The clip a node opens for its subtree.
enum class Scope { None, Clip, HideAll, Scissor };

// The scope holds for the node's descendants, not for the node itself: appendTree starts asking at
// an item's parent.
Scope scopeOf(const Node* node) {
    if (auto* clip = dynamic_cast<const ClippingNode*>(node)) {
        // Without a stencil an inverted node hides nothing and a plain one everything.
        if (!clip->getStencil()) return clip->isInverted() ? Scope::None : Scope::HideAll;
        return Scope::Clip;
    }
    if (auto* scroll = dynamic_cast<const ScrollView*>(node))
        return scroll->isClippingToBounds() ? Scope::Scissor : Scope::None;
    return Scope::None;
}

} // namespace

// Returns before asking for a batch when nothing would show, so an invisible quad neither adds a
// command nor splits a run. World y points up while v = 0 is a picture's top row, hence v0 goes to
// the upper corners and v1 to the lower ones.
void FrameBuilder::appendQuad(DrawList& out, const AffineTransform& world, const Rect& local,
                              const TextureRef& texture, BlendFunc blend, Color4B color, float u0, float v0,
                              float u1, float v1, std::optional<float> stencilThreshold) {
    if (drawsNothing(color, blend)) return;
    DrawCommand& cmd = batchFor(out, texture, blend, stencilThreshold);
    float x0 = local.minX(), y0 = local.minY(), x1 = local.maxX(), y1 = local.maxY();
    Vertex bl = makeVertex(world, x0, y0, u0, v1, color), br = makeVertex(world, x1, y0, u1, v1, color),
           tr = makeVertex(world, x1, y1, u1, v0, color), tl = makeVertex(world, x0, y1, u0, v0, color);
    // Two triangles sharing the diagonal from bottom left to top right; there is no index list, so
    // those two corners are repeated.
    out.vertices.insert(out.vertices.end(), {bl, br, tr, tr, tl, bl});
    cmd.count += 6;
}

void FrameBuilder::appendTriangles(DrawList& out, const Vertex* vertices, size_t count,
                                   const TextureRef& texture, BlendFunc blend,
                                   std::optional<float> stencilThreshold) {
    // Leftover vertices that make no whole triangle are dropped (7 becomes 6), which keeps every
    // command's count a multiple of 3. Nothing left means no command at all.
    count -= count % 3;
    if (count == 0) return;
    DrawCommand& cmd = batchFor(out, texture, blend, stencilThreshold);
    out.vertices.insert(out.vertices.end(), vertices, vertices + count);
    cmd.count += static_cast<uint32_t>(count);
}

// A flip swaps texture coordinates and leaves the quad in place, so the sprite still covers the
// same rectangle.
void FrameBuilder::drawSprite(DrawList& out, const Sprite* sprite, const AffineTransform& world,
                              int opacity) {
    const Texture* texture = sprite->getTexture();
    Size size = sprite->getContentSize();
    if (!texture || !hasArea(size)) return;
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (sprite->isFlippedX()) std::swap(u0, u1);
    if (sprite->isFlippedY()) std::swap(v0, v1);
    appendQuad(out, world, Rect(0, 0, size.width, size.height), TextureRef::picture(texture),
               forPremultiplied(sprite->getBlendFunc()), premultiplied(sprite->getColor(), opacity), u0, v0,
               u1, v1, stencil_);
}

// Asks the provider for the text as one picture and places it in the label's box. Nothing is drawn
// without a provider, without lines, or with a font size that is zero, negative or not a number.
void FrameBuilder::drawLabel(DrawList& out, const Label* label, const AffineTransform& world, int opacity) {
    if (!text_ || label->lines().empty() || !(label->getFontSize() > 0)) return;
    TextRequest request;
    request.lines = label->lines();
    request.font = label->fontPath();
    request.fontSize = label->getFontSize();
    TextHAlignment h = label->getHorizontalAlignment();
    request.alignment = h == TextHAlignment::Center ? 1 : h == TextHAlignment::Right ? 2 : 0;
    TextProvider::Rendered image = text_->text(request);
    if (!image.key) return;
    Size box = label->getContentSize();
    // Centred by default: a text 80 wide in a box of 100 starts at 10, and one 120 wide starts at
    // -10, overhanging both sides equally.
    float x = (box.width - image.size.width) / 2, y = (box.height - image.size.height) / 2;
    if (label->hasDimensions()) {
        // In a fixed box the text keeps to its alignment; a free box is the
        // headless estimate of the text, so the real text is centred in it.
        if (h == TextHAlignment::Left)
            x = 0;
        else if (h == TextHAlignment::Right)
            x = box.width - image.size.width;
        TextVAlignment v = label->getVerticalAlignment();
        if (v == TextVAlignment::Top)
            y = box.height - image.size.height;
        else if (v == TextVAlignment::Bottom)
            y = 0;
    }
    Color4B tc = label->getTextColor();
    Color3B nc = label->getColor();
    // The text colour is tinted by the node colour channel by channel; the text's own alpha scales
    // the displayed opacity below, so 128 with alpha 128 gives 64.
    Color3B c{static_cast<uint8_t>(tc.r * nc.r / 255), static_cast<uint8_t>(tc.g * nc.g / 255),
              static_cast<uint8_t>(tc.b * nc.b / 255)};
    appendQuad(out, world, Rect(x, y, image.size.width, image.size.height),
               {TextureRef::Kind::Text, image.key}, BlendFunc::alphaPremultiplied(),
               premultiplied(c, opacity * tc.a / 255), 0, 0, 1, 1, stencil_);
}

// Picture, flips and blend come from the sprite; size, colour and opacity come from the timer.
void FrameBuilder::drawProgress(DrawList& out, const ProgressTimer* timer, const AffineTransform& world,
                                int opacity) {
    const Sprite* sprite = timer->getSprite();
    const Texture* texture = sprite ? sprite->getTexture() : nullptr;
    Size size = timer->getContentSize();
    if (!texture || !hasArea(size)) return;
    Color4B color = premultiplied(timer->getColor(), opacity);
    BlendFunc blend = sprite->getBlendFunc();
    bool fx = sprite->isFlippedX(), fy = sprite->isFlippedY();
    // Texture coordinates of a point of the timer's content rectangle.
    auto uv = [&](float x, float y) {
        // y grows upwards and v downwards: in a height of 100, y = 25 lies at v = 0.75. Flips
        // mirror the result afterwards, so the shown shape stays put and only the picture inside
        // it turns over.
        float u = x / size.width, v = 1 - y / size.height;
        return std::make_pair(fx ? 1 - u : u, fy ? 1 - v : v);
    };
    if (timer->getType() == ProgressTimer::Type::Bar) {
        Rect r = timer->visibleRect();
        if (r.isEmpty()) return;
        // The rectangle's top-left and bottom-right corners, in the order appendQuad expects. A
        // bar showing the lower half of a height of 40 has maxY 20, so unflipped it samples v from
        // 0.5 to 1 and the picture is cut, not squeezed.
        auto [u0, v0] = uv(r.minX(), r.maxY());
        auto [u1, v1] = uv(r.maxX(), r.minY());
        appendQuad(out, world, r, TextureRef::picture(texture), blend, color, u0, v0, u1, v1, stencil_);
        return;
    }
    float sweep = timer->radialSweepDegrees();
    if (sweep == 0 || timer->visibleRect().isEmpty()) return;
    // A full turn covers the whole rectangle whatever the midpoint, so one quad replaces the fan.
    if (std::fabs(sweep) >= 360) {
        auto [u0, v0] = uv(0, size.height);
        auto [u1, v1] = uv(size.width, 0);
        appendQuad(out, world, Rect(0, 0, size.width, size.height), TextureRef::picture(texture), blend,
                   color, u0, v0, u1, v1, stencil_);
        return;
    }
    // A fan about the midpoint through the rectangle's edge: from twelve
    // o'clock, clockwise by `sweep` (counter-clockwise when negative),
    // bending at every corner on the way.
    Vec2 mid = timer->getMidpoint();
    Vec2 c{mid.x * size.width, mid.y * size.height};
    auto edgePoint = [&](float degrees) {
        // Angles run clockwise from straight up, so x takes the sine and y the cosine. The ray
        // stops at the nearest side it heads for; sides almost parallel to it are skipped to avoid
        // dividing by nearly zero. In a 100 x 100 rectangle with its centre as midpoint, 45
        // degrees gives t of about 70.7 and the corner (100, 100).
        double a = degrees * 3.14159265358979323846 / 180.0;
        double dx = std::sin(a), dy = std::cos(a);
        double t = 1e30;
        if (dx > 1e-9) t = std::min(t, (size.width - c.x) / dx);
        if (dx < -1e-9) t = std::min(t, -c.x / dx);
        if (dy > 1e-9) t = std::min(t, (size.height - c.y) / dy);
        if (dy < -1e-9) t = std::min(t, -c.y / dy);
        return Vec2{static_cast<float>(c.x + dx * t), static_cast<float>(c.y + dy * t)};
    };
    auto angleOf = [&](Vec2 p) {
        // The arguments are x then y, the reverse of the usual order, to match edgePoint's
        // clockwise angles from the top. Negative results are moved into 0 to 360.
        double a = std::atan2(p.x - c.x, p.y - c.y) * 180.0 / 3.14159265358979323846;
        if (a < 0) a += 360;
        return static_cast<float>(a);
    };
    std::vector<float> angles{0};
    Vec2 corners[4] = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
    std::vector<float> bends;
    for (Vec2 k : corners) {
        // A midpoint on a corner has no direction to it, so that corner gives no bend.
        if (k.x == c.x && k.y == c.y) continue;
        float a = angleOf(k);
        // Turns the angle into the distance travelled in the direction of the sweep: a corner at
        // 315 degrees is reached after 45 when sweeping counter-clockwise.
        float along = sweep > 0 ? a : (a == 0 ? 0 : 360 - a);
        // Corners exactly at the start or end are left out, as the fan already has an edge there.
        // A sweep of 90 about the centre of a square keeps one bend at 45, giving angles 0, 45, 90
        // and two triangles.
        if (along > 0 && along < std::fabs(sweep)) bends.push_back(along);
    }
    std::sort(bends.begin(), bends.end());
    for (float b : bends)
        angles.push_back(b);
    angles.push_back(std::fabs(sweep));
    std::vector<Vertex> tris;
    auto vertexAt = [&](Vec2 p) {
        auto [u, v] = uv(p.x, p.y);
        return makeVertex(world, p.x, p.y, u, v, color);
    };
    Vertex centre = vertexAt(c);
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        // The angles were sorted as positive distances; the sign of the sweep goes back on here.
        float a0 = sweep > 0 ? angles[i] : -angles[i], a1 = sweep > 0 ? angles[i + 1] : -angles[i + 1];
        tris.push_back(centre);
        tris.push_back(vertexAt(edgePoint(a0)));
        tris.push_back(vertexAt(edgePoint(a1)));
    }
    // appendTriangles does not make this check itself, unlike appendQuad.
    if (drawsNothing(color, blend)) return;
    appendTriangles(out, tris.data(), tris.size(), TextureRef::picture(texture), blend, stencil_);
}

// Draws each particle as a square of its own, all with one texture and blend, so a system normally
// fits in a single command.
void FrameBuilder::drawParticles(DrawList& out, const ParticleSystem* system, const AffineTransform& world,
                                 int opacity) {
    const Emitter& emitter = system->emitter();
    const std::vector<Particle>& particles = emitter.particles();
    if (particles.empty() || opacity <= 0) return;
    // Without its picture a particle is a soft dot: a box with a file name
    // per particle would hide the scene.
    const Texture* texture = system->getTexture();
    TextureRef ref = texture && !texture->missing() ? TextureRef::picture(texture)
                                                    : TextureRef{TextureRef::Kind::Dot, nullptr};
    const BlendFunc blend = forPremultiplied(emitter.config().blendFunc);
    float nodeAlpha = opacity / 255.0f;
    for (const Particle& p : particles) {
        // The particle's alpha times the node's opacity scales the colour as well, which makes it
        // premultiplied without a call to premultiplied().
        float a = std::clamp(p.color.a, 0.0f, 1.0f) * nodeAlpha;
        if (!(p.size > 0) || a <= 0) continue;
        auto byte = [a](float c) {
            return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * a * 255));
        };
        Color4B color{byte(p.color.r), byte(p.color.g), byte(p.color.b),
                      static_cast<uint8_t>(std::lround(a * 255))};
        Vec2 at = emitter.drawPosition(p);
        float half = p.size / 2;
        // The square is centred on the origin of this transform, so the rotation turns the
        // particle about its own middle.
        AffineTransform m = world.concat(AffineTransform::translation(at.x, at.y));
        if (p.rotation != 0) m = m.concat(AffineTransform::rotation(p.rotation));
        appendQuad(out, m, Rect(-half, -half, p.size, p.size), ref, blend, color, 0, 0, 1, 1, stencil_);
    }
}

// Picks the helper by the node's run-time type; the first match wins, so a type derived from
// another one listed here must be tested before it. A node that matches nothing adds nothing, and
// children are not visited: the caller supplies them as separate items.
void FrameBuilder::drawNode(DrawList& out, Node* node, const AffineTransform& world, int opacity) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        drawSprite(out, sprite, world, opacity);
    } else if (auto* layer = dynamic_cast<LayerColor*>(node)) {
        Size size = layer->getContentSize();
        if (hasArea(size))
            appendQuad(out, world, Rect(0, 0, size.width, size.height), TextureRef::solid(),
                       BlendFunc::alphaPremultiplied(), premultiplied(layer->getColor(), opacity), 0, 0, 1, 1,
                       stencil_);
    } else if (auto* label = dynamic_cast<Label*>(node)) {
        drawLabel(out, label, world, opacity);
    } else if (auto* target = dynamic_cast<RenderTexture*>(node)) {
        Size size = target->getContentSize();
        if (!hasArea(size) || target->getWidth() <= 0 || target->getHeight() <= 0) return;
        // Each target is listed once, where it is first met. Draws made for a stencil or for
        // captured items do not list it.
        if (collectTargets_ && !stencil_ &&
            std::find(targets_.begin(), targets_.end(), target) == targets_.end())
            targets_.push_back(target);
        // The target's first row is its bottom one.
        appendQuad(out, world, Rect(0, 0, size.width, size.height), {TextureRef::Kind::Target, target},
                   BlendFunc::alphaPremultiplied(), premultiplied(target->getColor(), opacity), 0, 1, 1, 0,
                   stencil_);
    } else if (auto* timer = dynamic_cast<ProgressTimer*>(node)) {
        drawProgress(out, timer, world, opacity);
    } else if (auto* particles = dynamic_cast<ParticleSystem*>(node)) {
        drawParticles(out, particles, world, opacity);
    }
}

// Draw order is a flat list, so the nesting of clips is rebuilt from it: for each item the scopes
// it needs are compared with those open, and only the difference is closed and opened.
void FrameBuilder::appendTree(DrawList& out, Node* root) {
    if (!root) return;
    std::vector<DrawItem> items = drawOrder(root);
    struct Open {
        Node* node;
        Scope scope;
        int level; // clip level, for Clip
    };
    // A stack with the outermost scope first; scopes are closed from its end, so begin and end
    // commands nest properly.
    std::vector<Open> open;
    std::vector<std::pair<Node*, Scope>> wanted;
    int clipLevel = 0;
    auto close = [&] {
        const Open& o = open.back();
        // Level 0 marks a clip that was too deep to get a level. It wrote no begin command, so it
        // must write no end.
        if (o.scope == Scope::Clip && o.level > 0) {
            DrawCommand end;
            end.type = DrawCommand::Type::ClipEnd;
            end.level = o.level;
            out.commands.push_back(end);
            --clipLevel;
        } else if (o.scope == Scope::Scissor) {
            DrawCommand pop;
            pop.type = DrawCommand::Type::ScissorPop;
            out.commands.push_back(pop);
        }
        open.pop_back();
    };
    auto enter = [&](Node* node, Scope scope) {
        Open o{node, scope, 0};
        // Once all 8 levels are in use, a ninth nested clip is still pushed on the stack with
        // level 0, so that the comparison of scopes keeps working, but it emits no commands.
        if (scope == Scope::Clip && clipLevel < kMaxClipLevels) {
            auto* clip = static_cast<ClippingNode*>(node);
            o.level = ++clipLevel;
            DrawCommand begin;
            begin.type = DrawCommand::Type::ClipBegin;
            begin.level = o.level;
            out.commands.push_back(begin);
            // A threshold of 1 keeps the fully opaque pixels only.
            float t = clip->getAlphaThreshold();
            // Only alpha above the threshold passes, so a plain 1 would reject everything. 254.5 /
            // 255 lets 255 through and stops 254.
            stencil_ = t >= 1 ? 254.5f / 255.0f : t;
            for (const DrawItem& s : clip->stencilDrawOrder())
                drawNode(out, s.node, s.world, s.opacity);
            // Must come before the children are drawn, or they would be marked as stencil draws
            // too.
            stencil_.reset();
            DrawCommand content;
            content.type = DrawCommand::Type::ClipContent;
            content.level = o.level;
            content.inverted = clip->isInverted();
            out.commands.push_back(content);
        } else if (scope == Scope::Scissor) {
            DrawCommand push;
            push.type = DrawCommand::Type::ScissorPush;
            push.rect = static_cast<ScrollView*>(node)->getViewRect();
            out.commands.push_back(push);
        }
        open.push_back(o);
    };
    // Siblings come one after another, so the scopes of the last parent are
    // usually the ones wanted again.
    const Node* lastParent = nullptr;
    bool hidden = false;
    for (const DrawItem& item : items) {
        const Node* parent = item.node == root ? nullptr : item.node->getParent();
        if (parent != lastParent || item.node == root) {
            // The clips this node lies in, outermost first.
            lastParent = parent;
            wanted.clear();
            hidden = false;
            // Starts at the parent, because a clip does not cut the node that owns it, and stops
            // at the root, so clips above the root have no effect.
            for (Node* p = item.node == root ? nullptr : item.node->getParent(); p; p = p->getParent()) {
                Scope s = scopeOf(p);
                if (s == Scope::HideAll) hidden = true;
                if (s != Scope::None) wanted.emplace_back(p, s);
                if (p == root) break;
            }
            std::reverse(wanted.begin(), wanted.end());
        }
        // Skipped before the open scopes are touched. This also means enter never receives a
        // HideAll scope.
        if (hidden) continue;
        // Length of the shared outer part. With A, B, C open and A, D wanted it is 1: C and B are
        // closed, then D is opened inside A.
        size_t common = 0;
        while (common < open.size() && common < wanted.size() && open[common].node == wanted[common].first)
            ++common;
        while (open.size() > common)
            close();
        for (size_t i = common; i < wanted.size(); ++i)
            enter(wanted[i].first, wanted[i].second);
        drawNode(out, item.node, item.world, item.opacity);
    }
    // The last item may leave scopes open; closing them gives each begin its end, so whatever is
    // appended next is not clipped by this tree.
    while (!open.empty())
        close();
}

// Draws the items in the order given with their captured transform and opacity; entries without a
// node are skipped.
void FrameBuilder::appendItems(DrawList& out, const std::vector<RenderTextureItem>& items) {
    // A render texture drawn into another one shows what it holds now.
    collectTargets_ = false;
    for (const RenderTextureItem& item : items)
        if (item.node) drawNode(out, item.node.get(), item.world, item.opacity);
    collectTargets_ = true;
}

// Rebuilds the builder's own list from scratch. The fade quad comes last, after appendTree has
// closed its scopes, so it covers the scene unclipped.
void FrameBuilder::buildFrame(Scene* running, Scene* outgoing, float fade, Color3B fadeColor,
                              const Rect& frameWorld) {
    list_.clear();
    targets_.clear();
    // Runs on every frame, even outside a fade, because that is how the tracker learns that a fade
    // has ended.
    appendTree(list_, fade_.sceneToDraw(running, outgoing, fade));
    if (outgoing && fade > 0) {
        // Rounded to the nearest step: a fade of 0.5 gives 127.5 + 0.5 = 128.
        int amount = static_cast<int>(std::clamp(fade, 0.0f, 1.0f) * 255 + 0.5f);
        appendQuad(list_, AffineTransform::translation(frameWorld.minX(), frameWorld.minY()),
                   Rect(0, 0, frameWorld.size.width, frameWorld.size.height), TextureRef::solid(),
                   BlendFunc::alphaPremultiplied(), premultiplied(fadeColor, amount));
    }
}

} // namespace eng
