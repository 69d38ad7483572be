/*
 * Keeps the process-wide Java bridge in a service slot, so callers share one backend and a
 * recording bridge is created on demand.
 */
#include "engine/bridge/JavaBridge.h"

#include "engine/base/Service.h"
#include "engine/bridge/recording/RecordingJavaBridge.h"

namespace eng {

namespace {
using Slot = ServiceSlot<JavaBridge, RecordingJavaBridge>;
} // namespace

JavaBridge::~JavaBridge() = default;

JavaBridge& JavaBridge::instance() {
    return Slot::instance();
}

void JavaBridge::install(std::unique_ptr<JavaBridge> bridge) {
    Slot::install(std::move(bridge));
}

} // namespace eng
