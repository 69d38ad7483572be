#include "app/AppFactory.h"

#include "app/GameScenes.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/JavaPaths.h"
#include "engine/bridge/jni/JniJavaBridge.h"
#include "shell/GameApp.h"
#include "shell/Zindrel.h"

namespace {

// The game's Java side runs in an embedded VM on the game's own jar: the ad
// bridge calls reach the SDK and activity classes there, and the SDK's
// rewarded-ad class gets its three native callbacks. Without a jar or a VM
// the default bridge stays, and every Java call is skipped as missing.
void installJavaSide() {
    const std::vector<std::string> classPath = eng::defaultJavaClassPath();
    if (classPath.empty()) return;
    auto bridge = std::make_unique<eng::JniJavaBridge>(classPath);
    if (!bridge->start()) return;
    eng::JavaBridge::install(std::move(bridge));
    eng::JniJavaBridge::registerNatives(Zindrel::kRewardedAdClass, Zindrel::rewardedAdNatives());
}

} // namespace

std::unique_ptr<eng::Application> makeApplication() {
    installJavaSide();
    return std::make_unique<GameApp>(theGameScenes());
}
