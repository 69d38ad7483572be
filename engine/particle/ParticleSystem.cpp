/*
 * Ties an Emitter to the scene graph: it finds and reads the definition, picks the picture and
 * drives the simulation from the node's update. Both create functions end in initWithConfig, which
 * makes the emitter; other methods use emitter_ without a check, so it must run before them. Each
 * update hands over the node's position before advancing, so new particles are born at the current
 * place.
 */
#include "engine/particle/ParticleSystem.h"

#include <functional>
#include <set>

#include "engine/base/Trace.h"

namespace eng {

namespace {
// Each emitter gets its own seed, from its file name and the order of
// creation, so runs are repeatable without drawing from the game's shared
// random engine.
uint32_t nextSeed(const std::string& name) {
    static uint32_t counter = 0;
    // The counter is raised before use, so even the first emitter gets a non-zero factor. The
    // multiplier is odd, so systems made from the same file get different seeds until the counter
    // wraps.
    return static_cast<uint32_t>(std::hash<std::string>{}(name)) ^ (0x9E3779B9u * ++counter);
}

// The definition's picture: beside the definition file when it is there,
// else by its bare name among the assets.
std::string pictureFor(const std::string& definition, const std::string& picture) {
    size_t slash = definition.find_last_of('/');
    if (slash == std::string::npos) return picture;
    // For `fx/fire.plist` and `spark.png` this tries `fx/spark.png` first.
    std::string beside = definition.substr(0, slash + 1) + picture;
    return AssetPaths::find(beside).empty() ? picture : beside;
}
} // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* p = new ParticleSystem();
    if (!p->initWithFile(plistFile)) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    return p;
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config) {
    auto* p = new ParticleSystem();
    if (!p->initWithConfig(config, "")) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    return p;
}

namespace {
std::set<std::string>& reportedMissing() {
    static std::set<std::string> reported;
    return reported;
}
} // namespace

void ParticleSystem::forgetMissingFiles() {
    reportedMissing().clear();
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    std::optional<ParticleConfig> config;
    std::string path = AssetPaths::find(plistFile);
    if (!path.empty()) config = loadParticleConfig(path);
    if (!config) {
        // insert() tells whether the name was new, which limits the trace to once per name as
        // passed in.
        if (reportedMissing().insert(plistFile).second) Trace::emit("missing", "particle " + plistFile);
        config = ParticleConfig::defaultEmitter();
    }
    return initWithConfig(*config, plistFile);
}

bool ParticleSystem::initWithConfig(const ParticleConfig& config, const std::string& name) {
    file_ = name;
    emitter_ = std::make_unique<Emitter>(config, nextSeed(name));
    setAnchorPoint({0.5f, 0.5f});
    if (!config.textureFileName.empty())
        texture_ = TextureCache::instance().addImage(pictureFor(name, config.textureFileName));
    return true;
}

std::string ParticleSystem::dumpName() const {
    std::string cls = gameClassName();
    if (!cls.empty()) return cls;
    return file_.empty() ? Node::dumpName() : file_;
}

std::string ParticleSystem::dumpPicture() const {
    return texture_ ? texture_->name() : std::string();
}

std::string ParticleSystem::dumpExtra() const {
    return " active=" + std::string(isActive() ? "1" : "0") + " resets=" + std::to_string(resets_) +
           " particles=" + std::to_string(emitter_->particleCount());
}

void ParticleSystem::setPositionType(PositionType type) {
    emitter_->setPositionType(type);
}

void ParticleSystem::startSystem() {
    emitter_->start();
}

void ParticleSystem::stopSystem() {
    emitter_->stop();
}

void ParticleSystem::resetSystem() {
    ++resets_;
    emitter_->reset();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::update(float dt) {
    // Free needs world space so that movement of any ancestor counts too; in the parent's space
    // only the node's own movement shows.
    Vec2 source = getPositionType() == PositionType::Free ? convertToWorldSpace(getAnchorPointInPoints())
                                                          : getPosition();
    emitter_->setSourcePosition(source);
    emitter_->update(dt);
    // Removal can drop the last reference to this node, so it stays the last statement and nothing
    // after it may touch members.
    if (autoRemove_ && emitter_->isFinished()) removeFromParent();
}

} // namespace eng
