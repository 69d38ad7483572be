// The native side of the Zindrel advertising SDK: each operation calls one
// static Java method, on the SDK's bridge class (banners, interstitials,
// rectangle, icon and overlay ads, more apps, rewarded and app-open ads) or on
// the app's main activity (an analytics event, a level report). The class
// paths come from AppSettings.
//
// Every call goes through eng::JavaBridge: look the method up, call it when it
// was found, delete the class reference. A method the Java side lacks is
// skipped; the answer is then false, 0 or an empty string.
//
// The other way round, the SDK's rewarded-ad class calls three exported
// native functions (below), which forward to the registered listener.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bridge/jni/JniJavaBridge.h"

// Told by the rewarded-ad callbacks. The bridge never owns or deletes it.
class ZindrelRewardListener {
  public:
    virtual void onRewardAdLoaded() = 0;
    virtual void onRewardAdFailedToLoad() = 0;
    virtual void onUserEarnedReward() = 0;

  protected:
    ~ZindrelRewardListener() = default;
};

// Where a rectangle banner goes; passed on to Java as its integer value.
enum rectangleBannerPostion : int32_t {};

class Zindrel {
  public:
    // SDK bridge class, "()V" methods.
    static void showBannerAdsTop();    // "bannerAdTop"
    static void hideRectangleBanner(); // "rectangleBannerHide"
    static void hideBannerAds();       // "hideBanner"
    static void showInterstitialAds(); // "interstitialAd"
    static void showMoreApps();        // "moreApps"
    static void ShowOverlayAD();       // "ShowAlertAD"
    static void showRewardAds();       // "RewardVideoAD"
    static void showAppOpenAD();       // "AppOpenAD"
    static void showBannerAdsBottom(); // "bannerAdBottom"

    // SDK bridge class, "()Ljava/lang/String;" methods: true exactly when the
    // answer is "YES".
    static bool isIconADLoaded();        // "isIconLoaded"
    static bool isInterstitalADLoaded(); // "isLoadinterstitialAd"
    static bool isOverlayADLoaded();     // "isAlertLoaded"
    // "bannerHeight": the answer read as a decimal int (leading blanks skipped,
    // optional sign, digits up to the first other character); 0 when it holds
    // no number or one that does not fit an int.
    static int getBannerHeight();

    // "showRectangleBanner" "(I)V".
    static void showRectangleBanner(rectangleBannerPostion position);
    // "showIconAd" "(IIII)V": the design-space box (a widget at (x, y) of that
    // size) as frame pixels: left, top (down from the frame's top), width and
    // height, each truncated toward zero.
    static void showIconAd(float x, float y, float width, float height);
    // The same call for a 0 by 0 box at the design origin.
    static void hideIconAd();

    // Main activity: "firebaseEvent" "(Ljava/lang/String;)V".
    static void setFirebaseEvent(const std::string& eventName);
    // Main activity: "Show_Level_call" "(I)Ljava/lang/String;"; "" when missing
    // or when Java answers null.
    static std::string Show_Level_No(int level);

    static void setZindrelRewardListener(ZindrelRewardListener* listener);
    static void removeZindrelRewardListener();

    // The SDK's rewarded-ad class and the native methods it declares, bound to
    // the exported callbacks; the program registers them with the embedded VM.
    static constexpr const char* kRewardedAdClass = "com/sdk/zindrel/ZindrelRewardedAdmob";
    static std::vector<eng::NativeMethod> rewardedAdNatives();
};

// The three callbacks of the SDK's rewarded-ad class (static native methods
// without arguments). The parameters are the JNI environment and class, which
// are not used. Each does nothing while no listener is set.
#define ZINDREL_EXPORT extern "C" __attribute__((visibility("default")))
ZINDREL_EXPORT void Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardADLoaded(void* env, void* cls);
ZINDREL_EXPORT void Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardAdFailedToLoad(void* env,
                                                                                            void* cls);
ZINDREL_EXPORT void Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnUserEarnedReward(void* env, void* cls);
