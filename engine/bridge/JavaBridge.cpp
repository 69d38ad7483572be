/*
 * Owns the one installed backend and creates the recording one on demand; a reference from
 * instance() holds only until install() replaces and destroys that backend.
 */
#include "engine/bridge/JavaBridge.h"

#include "engine/bridge/recording/RecordingJavaBridge.h"

namespace eng {

namespace {
std::unique_ptr<JavaBridge>& installed() {
    static std::unique_ptr<JavaBridge> bridge;
    return bridge;
}
} // namespace

JavaBridge::~JavaBridge() = default;

JavaBridge& JavaBridge::instance() {
    auto& bridge = installed();
    if (!bridge) bridge = std::make_unique<RecordingJavaBridge>();
    return *bridge;
}

void JavaBridge::install(std::unique_ptr<JavaBridge> bridge) {
    installed() = std::move(bridge);
}

} // namespace eng
