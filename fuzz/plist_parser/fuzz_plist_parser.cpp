// Feeds arbitrary bytes to the property-list parser and, when they parse, to
// the particle definition reader and a short run of the emitter.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/particle/Emitter.h"
#include "engine/particle/ParticleConfig.h"
#include "engine/particle/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto root = eng::parsePlist(xml, &error);
    if (!root) return 0;
    eng::ParticleConfig config = eng::ParticleConfig::fromPlist(*root);
    // A few steps keep the run cheap while still touching every particle path.
    config.maxParticles = config.maxParticles > 64 ? 64 : config.maxParticles;
    eng::Emitter emitter(config, 1);
    for (int i = 0; i < 4; ++i)
        emitter.update(0.1f);
    return 0;
}
