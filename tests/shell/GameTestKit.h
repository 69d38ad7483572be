// What the game's tests share: the game launched headless through the real
// GameApp, with a recording Java bridge that knows every method of the ad
// SDK's bridge class and of the main activity, and helpers to read the trace.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameScenes.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/recording/RecordingJavaBridge.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/store/SettingsStore.h"
#include "makeover/ShoppingView.h"
#include "shell/AppSettings.h"
#include "shell/GameApp.h"
#include "shell/Globals.h"
#include "tests/support/GameHarness.h"

namespace gametest {

inline constexpr const char* kSdk = AppSettings::kDefaultSdkClass;
inline constexpr const char* kActivity = AppSettings::kDefaultActivityClass;

// The SDK bridge class's "()V" methods.
inline const std::vector<std::string>& sdkVoidMethods() {
    static const std::vector<std::string> methods = {
        "bannerAdTop", "rectangleBannerHide", "hideBanner", "interstitialAd", "moreApps",
        "ShowAlertAD", "RewardVideoAD",       "AppOpenAD",  "bannerAdBottom"};
    return methods;
}
// Its "()Ljava/lang/String;" methods.
inline const std::vector<std::string>& sdkStringMethods() {
    static const std::vector<std::string> methods = {"isIconLoaded", "isLoadinterstitialAd", "isAlertLoaded",
                                                     "bannerHeight"};
    return methods;
}

// The answers of the string methods, by method name; a method without an
// entry (or with nullopt) returns a null string.
using Answers = std::map<std::string, std::optional<std::string>>;

// A recording bridge that has the whole Java side the game calls.
inline std::unique_ptr<eng::RecordingJavaBridge> makeJavaSide(std::shared_ptr<Answers> answers,
                                                              const std::string& sdk = kSdk,
                                                              const std::string& activity = kActivity) {
    auto bridge = std::make_unique<eng::RecordingJavaBridge>();
    for (const std::string& m : sdkVoidMethods())
        bridge->addMethod(sdk, m, "()V");
    auto answer = [answers](const std::string& method) {
        return [answers, method](const std::vector<eng::JavaValue>&) -> eng::JavaResult {
            auto it = answers->find(method);
            if (it == answers->end()) return std::nullopt;
            return it->second;
        };
    };
    for (const std::string& m : sdkStringMethods())
        bridge->addMethod(sdk, m, "()Ljava/lang/String;", answer(m));
    bridge->addMethod(sdk, "showRectangleBanner", "(I)V");
    bridge->addMethod(sdk, "showIconAd", "(IIII)V");
    bridge->addMethod(activity, "firebaseEvent", "(Ljava/lang/String;)V");
    bridge->addMethod(activity, "Show_Level_call", "(I)Ljava/lang/String;", answer("Show_Level_call"));
    return bridge;
}

struct LaunchOptions {
    eng::Size frame{640, 1136};
    // Keys in the settings store before launch (none: a first launch).
    std::map<std::string, bool> stored;
    // Runs just before the application is made (globals, environment).
    std::function<void()> beforeLaunch;
    // The calendar time at launch (see testsupport::HarnessOptions).
    int64_t launchTime = eng::FixedCalendarClock::kDefaultLaunchTime;
};

// The game, launched headless.
class Game {
  public:
    explicit Game(LaunchOptions options = {}) : answers(std::make_shared<Answers>()) {
        testsupport::HarnessOptions harness;
        harness.frame = options.frame;
        harness.launchTime = options.launchTime;
        if (!options.stored.empty()) {
            storeFile_ =
                std::filesystem::path(::testing::TempDir()) /
                ("vestrimo-game-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + ".txt");
            std::ofstream(storeFile_) << eng::serializeSettings(options.stored);
            harness.storePath = storeFile_.string();
        }
        auto shared = answers;
        eng::RecordingJavaBridge** slot = &bridge;
        auto before = options.beforeLaunch;
        game_ = std::make_unique<testsupport::GameHarness>(
            [shared, slot, before]() -> std::unique_ptr<eng::Application> {
                resetGameGlobals();
                // Each launch is a run of the program of its own: the shopping
                // list's generator starts where a new process has it.
                ShoppingView::restartListShuffle();
                if (before) before();
                auto javaSide = makeJavaSide(shared);
                *slot = javaSide.get();
                eng::JavaBridge::install(std::move(javaSide));
                return std::make_unique<GameApp>(theGameScenes());
            },
            harness);
    }
    ~Game() {
        game_.reset();
        if (!storeFile_.empty()) {
            std::error_code ec;
            std::filesystem::remove(storeFile_, ec);
            std::filesystem::remove(storeFile_.string() + ".tmp", ec);
        }
    }

    testsupport::GameHarness& operator*() { return *game_; }
    testsupport::GameHarness* operator->() { return game_.get(); }

    // The time of the first `kind details...` event from `from` on, or -1.
    double timeOf(std::string_view kind, std::string_view prefix = {}, size_t from = 0) const {
        const eng::TraceEvent* e = game_->find(kind, prefix, from);
        return e ? e->time : -1;
    }
    // A Java call of the SDK's bridge class as the trace writes it.
    static std::string sdkCall(const std::string& method, const std::string& signature = "()V") {
        return std::string(kSdk) + " " + method + " " + signature;
    }
    // Java calls of the SDK class by method name, in order, from `from` on.
    std::vector<std::string> sdkCalls(size_t from = 0) const {
        std::vector<std::string> names;
        const std::string prefix = std::string(kSdk) + " ";
        for (const eng::TraceEvent& e : game_->since(from))
            if (e.kind == "java" && e.details.rfind(prefix, 0) == 0) {
                std::string rest = e.details.substr(prefix.size());
                names.push_back(rest.substr(0, rest.find(' ')));
            }
        return names;
    }

    std::shared_ptr<Answers> answers;
    eng::RecordingJavaBridge* bridge = nullptr;

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path storeFile_;
    std::unique_ptr<testsupport::GameHarness> game_;
};

// The game layer of the running scene (its first child), as `T`.
template <class T> T* runningLayer(testsupport::GameHarness& game) {
    eng::Scene* scene = game.scene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(scene->getChildren().front());
}

// Runs the game to simulated time `t` (nothing when it is already past).
inline void advanceTo(Game& game, double t) {
    if (t > game->now()) game->advance(t - game->now());
}

// The sprite showing `name` in the running scene; a failure when there is none.
inline eng::Node* picture(Game& game, const std::string& name) {
    eng::Node* node = game->findByPicture(name);
    EXPECT_NE(node, nullptr) << name;
    return node;
}

inline constexpr double kFrame = 1.0 / 60;
// Times in the trace are frame times: allow for half a frame.
inline constexpr double kTimeTolerance = 0.5 / 60;

} // namespace gametest
