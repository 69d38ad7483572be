// The app's few build-time settings: the two Java class paths the ad bridge
// calls and the store page behind the rate-us button. Each has a default and
// can be overridden from the environment (an empty variable keeps the
// default):
//
//   VESTRIMO_SDK_CLASS       the ad SDK's Java bridge class
//   VESTRIMO_ACTIVITY_CLASS  the app's main Java activity class
//   VESTRIMO_STORE_URL       the store page address
//
// Class paths are in the slash form the Java Native Interface expects; one
// given with dots ("com.sdk.zindrel.ZindrelSDK") is turned into that form.
// The values are read afresh at every call.
#pragma once

#include <string>

class AppSettings {
  public:
    static constexpr const char* kDefaultSdkClass = "com/sdk/zindrel/ZindrelSDK";
    static constexpr const char* kDefaultActivityClass = "com/vestrimo/game/AppActivity";
    static constexpr const char* kDefaultStoreUrl =
        "https://play.google.com/store/apps/details?id=com.vestrimo.game";

    static std::string sdkClass();
    static std::string activityClass();
    static std::string storePageUrl();
};
