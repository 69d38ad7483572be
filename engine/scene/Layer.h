// Scenes, layers and colour layers.
//
// Scenes and layers take the visible size as their content size; their
// position is their lower-left corner and they scale and turn about their
// centre.
#pragma once

#include "engine/scene/Node.h"

namespace eng {

// The visible area in design units, kept up to date by the director.
struct ViewMetrics {
    static Size visibleSize();
    static Vec2 visibleOrigin();
    static void set(Size visibleSize, Vec2 visibleOrigin);
};

class Scene : public Node {
  public:
    static Scene* create();
    bool init() override;
    const char* kind() const override { return "Scene"; }
    // The class name of the scene's game layer (its first child of a game
    // class), else "Scene".
    std::string sceneName() const;
};

class Layer : public Node {
  public:
    static Layer* create();
    bool init() override;
    const char* kind() const override { return "Layer"; }
};

class LayerColor : public Layer {
  public:
    static LayerColor* create(Color4B color);
    static LayerColor* create(Color4B color, float width, float height);
    bool init() override { return initWithColor(Color4B{0, 0, 0, 0}); }
    bool initWithColor(Color4B color);
    bool initWithColor(Color4B color, float width, float height);
    const char* kind() const override { return "LayerColor"; }
    std::string dumpExtra() const override;
};

} // namespace eng
