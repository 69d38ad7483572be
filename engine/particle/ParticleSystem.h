// A particle system node: an emitter loaded from a plist definition file.
//
// The node simulates while it is running (paused otherwise, like every node's
// timers). A definition file that cannot be found or read gives the small
// default emitter, and is traced once as `missing particle FILE`.
#pragma once

#include <memory>
#include <string>

#include "engine/particle/Emitter.h"
#include "engine/picture/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

class ParticleSystem : public Node {
  public:
    using PositionType = Emitter::PositionType;

    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithConfig(const ParticleConfig& config);
    // A definition file that cannot be read is traced once; this forgets
    // which were (the engine's reset does it, so a new run reports again).
    static void forgetMissingFiles();
    bool initWithFile(const std::string& plistFile);
    bool initWithConfig(const ParticleConfig& config, const std::string& name);

    const char* kind() const override { return "ParticleSystem"; }
    std::string dumpName() const override;
    // The particles' picture.
    std::string dumpPicture() const override;
    std::string dumpExtra() const override;

    void setPositionType(PositionType type);
    PositionType getPositionType() const { return emitter_->positionType(); }
    // Starts emitting again (its duration counts afresh); live particles
    // are kept. A new system is already emitting.
    void startSystem();
    // Stops emitting; live particles finish their lives.
    void stopSystem();
    // Clears every particle and starts emitting afresh.
    void resetSystem();
    bool isActive() const { return emitter_->isActive(); }
    // How often resetSystem ran.
    int resetCount() const { return resets_; }
    // Remove the node once it stops and its last particle is gone.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }

    const Emitter& emitter() const { return *emitter_; }
    Texture* getTexture() const { return texture_.get(); }
    const std::string& definitionFile() const { return file_; }

    void onEnter() override;
    void update(float dt) override;

  private:
    std::unique_ptr<Emitter> emitter_;
    RefPtr<Texture> texture_;
    std::string file_;
    int resets_ = 0;
    bool autoRemove_ = false;
};

} // namespace eng
