// One frame's drawing, built on the CPU: the vertices (in world units) and the
// commands that draw them, in draw order. The GL renderer plays a list back;
// building one needs no GL, so the batching can be tested and timed alone.
//
// Batching: consecutive triangles that sample the same texture with the same
// blend (and the same stencil state) go into one draw command, so a frame
// makes no more draw calls than there are texture or blend changes along its
// draw order (plus the stencils of the clipping nodes it meets).
//
// Node kinds: sprites (picture, anchor, scale, rotation, flips, colour,
// displayed opacity, blend), colour layers, labels (text from the
// TextProvider), render textures (their offscreen target over their content
// rectangle), progress timers (a bar's visibleRect, a radial timer's sector),
// clipping nodes (their stencil, then their children inside or, inverted,
// outside it), scroll views that clip (a scissor of their view rectangle) and
// particle systems. A missing picture is drawn like any other: the GL side
// gives it its stand-in box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {

class Label;
class Node;
class ParticleSystem;
class ProgressTimer;
class RenderTexture;
class Scene;
class Sprite;
class Texture;
struct RenderTextureItem;

struct Vertex {
    float x = 0, y = 0;                         // world (design units)
    float u = 0, v = 0;                         // texture coordinates, v = 0 at the top row of a picture
    uint8_t r = 255, g = 255, b = 255, a = 255; // premultiplied by a
};

// What a draw samples.
struct TextureRef {
    enum class Kind : uint8_t {
        Solid,   // plain white: colour layers, the fade
        Dot,     // a soft round spot: particles without a picture
        Picture, // a picture (key: the eng::Texture); a missing one draws as its stand-in
        Text,    // a rasterised text (key: from the TextProvider)
        Target,  // a render texture's offscreen target (key: the RenderTexture)
    };
    Kind kind = Kind::Solid;
    const void* key = nullptr;
    bool operator==(const TextureRef&) const = default;

    static TextureRef solid() { return {}; }
    static TextureRef picture(const Texture* t) { return {Kind::Picture, t}; }
};

struct DrawCommand {
    enum class Type : uint8_t {
        Draw,        // triangles [first, first + count) of the vertex list
        ClipBegin,   // start writing the stencil of clip `level`; the draws that follow are the stencil
        ClipContent, // stencil written; what follows draws inside (or, inverted, outside) it
        ClipEnd,     // back to the clip of level - 1 (none at level 1)
        ScissorPush, // draws are cut to `rect` (world units), within any outer scissor
        ScissorPop,
    };
    Type type = Type::Draw;
    // Draw.
    TextureRef texture;
    BlendFunc blend;
    uint32_t first = 0, count = 0; // vertices, a multiple of 3
    // A stencil draw (between ClipBegin and ClipContent) keeps only fragments
    // whose alpha is above alphaThreshold.
    bool stencil = false;
    float alphaThreshold = -1;
    // Clip.
    int level = 0;
    bool inverted = false;
    // Scissor.
    Rect rect;
};

struct DrawList {
    std::vector<Vertex> vertices;
    std::vector<DrawCommand> commands;

    void clear() {
        vertices.clear();
        commands.clear();
    }
    size_t drawCalls() const;
};

// Labels ask for their text as a picture; the GL renderer rasterises it, tests
// answer with a key and a size.
struct TextRequest {
    std::vector<std::string> lines;
    std::string font;    // the game's font file, or empty for the default font
    float fontSize = 24; // world units
    int alignment = 0;   // of the lines among themselves: 0 left, 1 centre, 2 right
};

class TextProvider {
  public:
    struct Rendered {
        const void* key = nullptr; // null: nothing to draw
        Size size;                 // in world units
    };
    virtual ~TextProvider() = default;
    virtual Rendered text(const TextRequest& request) = 0;
};

// The two halves of a fade: the outgoing scene shows while the fade colour
// rises, the incoming one while it falls. The director hands over only the
// amount of colour, so the tracker watches it turn.
class FadeTracker {
  public:
    // The scene to draw under a fade of `amount` (0 outside a fade).
    Scene* sceneToDraw(Scene* running, Scene* outgoing, float amount);

  private:
    const Scene* outgoing_ = nullptr;
    const Scene* incoming_ = nullptr;
    float last_ = 0;
    bool turned_ = false;
};

class FrameBuilder {
  public:
    // Clip levels the stencil holds (one bit each); deeper clipping nodes
    // draw their children unclipped.
    static constexpr int kMaxClipLevels = 8;

    explicit FrameBuilder(TextProvider* text = nullptr) : text_(text) {}
    void setTextProvider(TextProvider* text) { text_ = text; }

    // The frame: the scene the fade shows, then the fade colour over
    // `frameWorld` (the frame's area in world units). Render textures met on
    // the way are listed in renderTextures().
    void buildFrame(Scene* running, Scene* outgoing, float fade, Color3B fadeColor, const Rect& frameWorld);

    // Appends the drawing of the tree under `root`.
    void appendTree(DrawList& out, Node* root);
    // Appends nodes as a render texture captured them (transform and opacity
    // at the visit; everything else read from the node now), without clips.
    void appendItems(DrawList& out, const std::vector<RenderTextureItem>& items);

    const DrawList& list() const { return list_; }
    // The render textures of the last frame built, in draw order.
    const std::vector<RenderTexture*>& renderTextures() const { return targets_; }

    // Appends one quad: the rectangle `local` of a node's space under
    // `world`, sampling from (u0, v0) at its top-left to (u1, v1) at its
    // bottom-right. A stencil quad carries its alpha threshold.
    static void appendQuad(DrawList& out, const AffineTransform& world, const Rect& local,
                           const TextureRef& texture, BlendFunc blend, Color4B color, float u0 = 0,
                           float v0 = 0, float u1 = 1, float v1 = 1,
                           std::optional<float> stencilThreshold = std::nullopt);
    // Appends triangles (three vertices each, already in world units).
    static void appendTriangles(DrawList& out, const Vertex* vertices, size_t count,
                                const TextureRef& texture, BlendFunc blend,
                                std::optional<float> stencilThreshold = std::nullopt);

  private:
    void drawNode(DrawList& out, Node* node, const AffineTransform& world, int opacity);
    void drawSprite(DrawList& out, const Sprite* sprite, const AffineTransform& world, int opacity);
    void drawLabel(DrawList& out, const Label* label, const AffineTransform& world, int opacity);
    void drawProgress(DrawList& out, const ProgressTimer* timer, const AffineTransform& world, int opacity);
    void drawParticles(DrawList& out, const ParticleSystem* system, const AffineTransform& world,
                       int opacity);

    TextProvider* text_ = nullptr;
    FadeTracker fade_;
    DrawList list_;
    std::vector<RenderTexture*> targets_;
    // While drawing a clipping node's stencil: its threshold.
    std::optional<float> stencil_;
    bool collectTargets_ = true;
};

// A colour at a displayed opacity (0..255), premultiplied.
Color4B premultiplied(Color3B color, int opacity);

} // namespace eng
