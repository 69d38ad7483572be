/*
 * Sets up full-screen nodes from one shared visible area. ViewMetrics::set stores the area and the
 * init methods read its size once, so a scene or layer made earlier keeps its old size when the
 * area changes. A colour layer runs the common layer set-up first, then replaces the size and
 * stores its colour as node colour and opacity.
 */
#include "engine/scene/Layer.h"

namespace eng {

namespace {
Size g_visible{640, 1136};
Vec2 g_origin{0, 0};
} // namespace

Size ViewMetrics::visibleSize() {
    return g_visible;
}
Vec2 ViewMetrics::visibleOrigin() {
    return g_origin;
}
void ViewMetrics::set(Size visibleSize, Vec2 visibleOrigin) {
    g_visible = visibleSize;
    g_origin = visibleOrigin;
}

namespace {
void makeFullScreen(Node* n) {
    n->setIgnoreAnchorPointForPosition(true);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setContentSize(ViewMetrics::visibleSize());
}
} // namespace

Scene* Scene::create() {
    return createAutoreleased<Scene>();
}

bool Scene::init() {
    makeFullScreen(this);
    return true;
}

std::string Scene::sceneName() const {
    // The scene's own game class wins; otherwise the direct children are asked in order of
    // addition, whatever their z.
    std::string own = gameClassName();
    if (!own.empty()) return own;
    for (Node* child : getChildren()) {
        std::string name = child->gameClassName();
        if (!name.empty()) return name;
    }
    return "Scene";
}

Layer* Layer::create() {
    return createAutoreleased<Layer>();
}

bool Layer::init() {
    makeFullScreen(this);
    return true;
}

LayerColor* LayerColor::create(Color4B color) {
    auto* layer = new LayerColor();
    if (!layer->initWithColor(color)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(Color4B color, float width, float height) {
    auto* layer = new LayerColor();
    if (!layer->initWithColor(color, width, height)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool LayerColor::initWithColor(Color4B color) {
    Size s = ViewMetrics::visibleSize();
    return initWithColor(color, s.width, s.height);
}

bool LayerColor::initWithColor(Color4B color, float width, float height) {
    // The qualified call matters: a plain init() would dispatch to LayerColor::init, which comes
    // back here without end.
    Layer::init();
    setContentSize({width, height});
    setColor({color.r, color.g, color.b});
    // Alpha lives in the node's opacity, which is why dumpExtra prints three channels.
    setOpacity(color.a);
    return true;
}

std::string LayerColor::dumpExtra() const {
    Color3B c = getColor();
    return " color=" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

} // namespace eng
