/*
 * Records what is asked of a render texture and queues it as commands; no pixels are drawn here.
 * Every request goes into a bounded log, even an ignored one, but visits are queued only between
 * begin() and end(), while clear() works at any time. The queue waits until takePendingCommands()
 * hands it over, and renderNow() calls a process-wide handler with this texture.
 */
#include "engine/rendertexture/RenderTexture.h"

#include <algorithm>
#include <iterator>

#include "engine/base/Trace.h"
#include "engine/scene/Sprite.h"

namespace eng {

namespace {

// One handler shared by all render textures, built on first use so that setting it does not depend
// on the order of static initialisation.
RenderTexture::RenderNowHandler& renderNowHandler() {
    static RenderTexture::RenderNowHandler handler;
    return handler;
}

// Keeps the newest `limit` entries of `q`; returns how many were dropped.
template <class T> size_t trimOldest(std::deque<T>& q, size_t limit) {
    size_t dropped = 0;
    for (; q.size() > limit; ++dropped)
        q.pop_front();
    return dropped;
}

std::string colorText(float r, float g, float b, float a) {
    return formatNumber(r) + "," + formatNumber(g) + "," + formatNumber(b) + "," + formatNumber(a);
}

} // namespace

RenderTexture* RenderTexture::create(int width, int height) {
    auto* rt = new RenderTexture();
    // Only a negative side fails; a size of zero is accepted.
    if (!rt->initWithSize(width, height)) {
        rt->release();
        return nullptr;
    }
    rt->autorelease();
    return rt;
}

bool RenderTexture::initWithSize(int width, int height) {
    if (width < 0 || height < 0) return false;
    width_ = width;
    height_ = height;
    setAnchorPoint({0.5f, 0.5f});
    setContentSize({static_cast<float>(width), static_cast<float>(height)});
    return true;
}

RenderTexture::~RenderTexture() = default;

std::string RenderTexture::dumpExtra() const {
    return " size=" + std::to_string(width_) + "," + std::to_string(height_) +
           " stamps=" + std::to_string(stamps_);
}

void RenderTexture::setRenderNowHandler(RenderNowHandler handler) {
    renderNowHandler() = std::move(handler);
}

void RenderTexture::record(RenderTextureOp op) {
    log_.push_back(std::move(op));
    droppedLog_ += trimOldest(log_, kLogLimit);
}

void RenderTexture::push(RenderTextureCommand command) {
    pending_.push_back(std::move(command));
    // Bounds the queue when nobody takes the commands. The oldest go first and are counted.
    droppedCommands_ += trimOldest(pending_, kPendingLimit);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    RenderTextureOp op;
    op.kind = RenderTextureOp::Clear;
    op.color = {r, g, b, a};
    record(std::move(op));
    // Nothing drawn before a clear can show any more.
    pending_.clear();
    // Since the queue was just emptied, the clear stands at its front: visit, visit, clear, visit
    // leaves one Clear followed by one Draw.
    RenderTextureCommand command;
    command.kind = RenderTextureCommand::Clear;
    command.color = {r, g, b, a};
    push(std::move(command));
    Trace::emit("rendertexture", "clear " + colorText(r, g, b, a));
}

void RenderTexture::begin() {
    RenderTextureOp op;
    op.kind = RenderTextureOp::Begin;
    op.ignored = drawing_;
    record(std::move(op));
    // Blocks do not nest: an inner begin() is logged as ignored and keeps the running counts, and
    // the first end() closes the block.
    if (drawing_) return;
    drawing_ = true;
    blockVisits_ = blockStamps_ = 0;
}

void RenderTexture::visit(Node* node) {
    if (!node) return;
    // Holds a reference so the node outlives this call.
    RefPtr<Node> keep(node);
    RenderTextureOp op;
    op.kind = RenderTextureOp::Visit;
    op.nodeKind = node->kind();
    op.position = node->getPosition();
    op.scale = {node->getScaleX(), node->getScaleY()};
    Color3B c = node->getColor();
    op.color = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, node->getOpacity() / 255.0f};
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (sprite) {
        op.picture = sprite->pictureName();
        op.blend = sprite->getBlendFunc();
    }
    // Worked out before the drawing_ check, so the log shows the subtree's size for ignored visits
    // too.
    std::vector<DrawItem> order = drawOrder(node);
    op.subtreeNodes = order.size();
    op.ignored = !drawing_;
    if (!drawing_) {
        Trace::emit("rendertexture", std::string("ignored visit ") + node->kind() + " " + node->dumpName());
        record(std::move(op));
        return;
    }
    record(std::move(op));
    ++visits_;
    ++blockVisits_;
    // A stamp is a visited sprite with the erase blend that has something to draw; it also counts
    // as a visit.
    if (sprite && !order.empty() && sprite->getBlendFunc() == BlendFunc::erase()) {
        ++stamps_;
        ++blockStamps_;
    }
    if (order.empty()) return;
    RenderTextureCommand command;
    command.kind = RenderTextureCommand::Draw;
    command.items.reserve(order.size());
    for (const DrawItem& item : order) {
        // A texture cannot be drawn into itself; the rest of the subtree is.
        if (item.node == this) continue;
        // Placement and opacity are those at the time of the visit, so moving or fading the node
        // afterwards does not change this draw. The reference keeps the node alive while the
        // command waits.
        command.items.push_back({RefPtr<Node>(item.node), item.world, item.opacity});
    }
    if (command.items.empty()) return;
    push(std::move(command));
}

void RenderTexture::end() {
    RenderTextureOp op;
    op.kind = RenderTextureOp::End;
    op.ignored = !drawing_;
    record(std::move(op));
    // An end() without a begin() is only logged. A matching one closes the block and traces its
    // counts, leaving the queued commands in place.
    if (!drawing_) return;
    drawing_ = false;
    Trace::emit("rendertexture",
                "draw visits=" + std::to_string(blockVisits_) + " stamps=" + std::to_string(blockStamps_));
}

void RenderTexture::renderNow() {
    RenderTextureOp op;
    op.kind = RenderTextureOp::RenderNow;
    record(std::move(op));
    // Without a handler the request is only logged and the commands stay queued.
    if (renderNowHandler()) renderNowHandler()(*this);
}

void RenderTexture::cleanup() {
    Node::cleanup();
    // Nothing will draw them now, and they may hold this texture's own parents.
    pending_.clear();
}

std::vector<RenderTextureCommand> RenderTexture::takePendingCommands() {
    // Moves the commands out, so the node references pass to the caller. The clear() then removes
    // the emptied entries, and a second call with nothing new queued returns an empty list.
    std::vector<RenderTextureCommand> out(std::make_move_iterator(pending_.begin()),
                                          std::make_move_iterator(pending_.end()));
    pending_.clear();
    return out;
}

} // namespace eng
