// A render texture: an off-screen picture that the game draws nodes into and
// that shows on screen as a node of its own.
//
// The node anchors at its centre and its content size is the texture's size
// in whole design units. The renderer draws the texture over the node's
// content rectangle, like a sprite's picture.
//
// Drawing into it: clear(r, g, b, a) fills it with one colour; between
// begin() and end(), visit(node) draws the node and its visible subtree into
// the texture, with each node's world transform and displayed opacity as they
// are at the moment of the visit (the game moves layers about right after
// drawing). The texture's own space is that world space: (0, 0) is its
// lower-left corner and (width, height) its upper-right. A node that is in no
// tree (the game's stamps) is drawn with its own transform only. The game
// never reads a pixel back.
//
// For the renderer: every clear and every visit inside begin/end becomes a
// pending command (pendingCommands / takePendingCommands), kept in order until
// the renderer takes them and applies them to the texture's pixels. A clear
// makes every command before it moot, so it drops them. The nodes of a visit
// are retained by its command, so a stamp that nobody else holds still exists
// when the renderer gets to it; the command holds each node's transform and
// opacity as captured, the rest (picture, colour, blend) is read from the node
// when drawn. renderNow() asks the renderer to apply the pending commands at
// once, through the handler the renderer installed (setRenderNowHandler).
// A visit that reaches this texture itself draws the rest of the subtree only.
// A command may hold a node that holds this texture (a visit of its own
// parent layer); clean-up (removal with clean-up, or the end of its scene)
// drops the pending commands, which undoes any such loop.
//
// Headless, the texture keeps a log of its operations (log()) that tests and
// tools read. A visit outside begin/end, a begin while begun and an end
// without a begin are logged flagged as `ignored` and draw nothing; a visit
// outside begin/end is also traced. Stamps are visits (inside begin/end) of a
// visible sprite whose blend is the erase blend (0, 771); stampCount() counts
// them.
//
// Bounds: the log keeps the latest kLogLimit operations and the pending list
// the latest kPendingLimit commands; older entries are dropped, one for each
// new one, and counted, so that a long level costs the same every frame.
//
// Trace: `rendertexture clear R,G,B,A` for a clear, `rendertexture draw
// visits=N stamps=M` at every end() that closes a begin, and `rendertexture
// ignored visit KIND NAME` for a visit outside begin/end.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/picture/Texture.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Node.h"

namespace eng {

struct RenderTextureOp {
    enum Kind { Clear, Begin, Visit, End, RenderNow };
    Kind kind = Clear;
    // Clear: the fill colour. Visit: the node's colour and opacity (0..1).
    Color4F color{0, 0, 0, 0};
    // Visit: the sprite's picture (empty for other nodes), its position,
    // scale and blend (the default blend for nodes that are not sprites), the
    // node's engine kind and the number of nodes drawn (the node and its
    // visible subtree; 0 for an invisible node).
    std::string picture;
    Vec2 position;
    Vec2 scale{1, 1};
    BlendFunc blend;
    std::string nodeKind;
    size_t subtreeNodes = 0;
    // True when the operation came out of order (see the header) and was not
    // drawn.
    bool ignored = false;
};

// One node to draw into the texture, as captured at visit time.
struct RenderTextureItem {
    RefPtr<Node> node;
    AffineTransform world; // node to texture space
    int opacity = 255;     // displayed opacity, 0..255
};

struct RenderTextureCommand {
    enum Kind { Clear, Draw };
    Kind kind = Clear;
    Color4F color{0, 0, 0, 0};            // Clear
    std::vector<RenderTextureItem> items; // Draw: the visited subtree in draw order
};

class RenderTexture : public Node {
  public:
    static constexpr size_t kLogLimit = 10000;
    static constexpr size_t kPendingLimit = 8192;

    // A texture of width x height design units; null when a side is negative.
    static RenderTexture* create(int width, int height);
    bool init() override { return initWithSize(0, 0); }
    bool initWithSize(int width, int height);
    ~RenderTexture() override;

    const char* kind() const override { return "RenderTexture"; }
    std::string dumpExtra() const override;

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

    // Drawing (see the header).
    void clear(float r, float g, float b, float a);
    void begin();
    void visit(Node* node);
    void end();
    bool isDrawing() const { return drawing_; }
    // Asks the renderer to bring the texture up to date at once.
    void renderNow();

    // Also drops the pending commands (see the header).
    void cleanup() override;

    // Operation log, oldest first.
    const std::deque<RenderTextureOp>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    size_t droppedLogEntries() const { return droppedLog_; }
    // Stamps drawn since creation.
    size_t stampCount() const { return stamps_; }
    // Visits drawn since creation (stamps included).
    size_t visitCount() const { return visits_; }

    // For the renderer.
    const std::deque<RenderTextureCommand>& pendingCommands() const { return pending_; }
    std::vector<RenderTextureCommand> takePendingCommands();
    size_t droppedCommands() const { return droppedCommands_; }
    // Where a renderer keeps its GPU object for this texture.
    Texture::GpuHandle* gpu() const { return gpu_.get(); }
    void setGpu(std::unique_ptr<Texture::GpuHandle> handle) { gpu_ = std::move(handle); }

    // The renderer's answer to renderNow(); none by default (headless).
    using RenderNowHandler = std::function<void(RenderTexture&)>;
    static void setRenderNowHandler(RenderNowHandler handler);

  private:
    void record(RenderTextureOp op);
    void push(RenderTextureCommand command);

    int width_ = 0, height_ = 0;
    bool drawing_ = false;
    size_t blockVisits_ = 0, blockStamps_ = 0;
    size_t stamps_ = 0, visits_ = 0;
    std::deque<RenderTextureOp> log_;
    size_t droppedLog_ = 0;
    std::deque<RenderTextureCommand> pending_;
    size_t droppedCommands_ = 0;
    std::unique_ptr<Texture::GpuHandle> gpu_;
};

} // namespace eng
