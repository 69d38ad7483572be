/*
 * Builds sprites and ties a sprite's content size to its texture. The factories that take a
 * picture run init, then setTexture, and autorelease the result. Both setTexture overloads end in
 * the one taking a pointer, where texture and size change together.
 */
#include "engine/scene/Sprite.h"

namespace eng {

Sprite* Sprite::create() {
    return createAutoreleased<Sprite>();
}

Sprite* Sprite::create(const std::string& file) {
    auto* s = new Sprite();
    if (!s->initWithFile(file)) {
        s->release();
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    auto* s = new Sprite();
    if (!s->initWithTexture(texture)) {
        s->release();
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool Sprite::init() {
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    init();
    setTexture(file);
    return true;
}

bool Sprite::initWithTexture(Texture* texture) {
    init();
    setTexture(texture);
    return true;
}

// The first source with an answer wins: the class name, then the texture's name, then the node's
// own.
std::string Sprite::dumpName() const {
    std::string cls = gameClassName();
    if (!cls.empty()) return cls;
    if (texture_) return texture_->name();
    return Node::dumpName();
}

void Sprite::setTexture(const std::string& file) {
    setTexture(TextureCache::instance().addImage(file));
}

// A null texture leaves the sprite without a picture and its content size at Size{}.
void Sprite::setTexture(Texture* texture) {
    texture_ = texture;
    setContentSize(texture ? texture->size() : Size{});
}

const std::string& Sprite::pictureName() const {
    static const std::string none;
    return texture_ ? texture_->name() : none;
}

} // namespace eng
