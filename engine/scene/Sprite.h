// A sprite shows a picture by file name. It anchors at its centre, and its
// content size is its picture's size; giving it another picture by file name
// resets the content size to that picture's.
#pragma once

#include "engine/picture/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

class Sprite : public Node {
  public:
    static Sprite* create();
    static Sprite* create(const std::string& file);
    static Sprite* createWithTexture(Texture* texture);
    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithTexture(Texture* texture);

    const char* kind() const override { return "Sprite"; }
    std::string dumpName() const override;
    std::string dumpPicture() const override { return pictureName(); }
    std::optional<Color3B> dumpTint() const override { return getColor(); }

    void setTexture(const std::string& file);
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_.get(); }
    // The picture's file name, empty for a sprite without one.
    const std::string& pictureName() const;

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }
    void setFlippedX(bool f) { flippedX_ = f; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

  private:
    RefPtr<Texture> texture_;
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
    bool flippedX_ = false, flippedY_ = false;
};

} // namespace eng
