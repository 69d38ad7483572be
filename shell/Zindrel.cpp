/*
 * Carries requests to static Java methods and Java's rewarded-ad events back to one listener.
 * Outgoing calls all pass through withStaticMethod, which owns the lookup and the class reference;
 * callVoid and callString sit on it, and callSdk and sdkSaysYes fix the class for methods without
 * arguments. Incoming events read the global zindrelRewardListener, which the set and remove
 * methods write.
 */
#include "shell/Zindrel.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "engine/bridge/JavaBridge.h"
#include "engine/widget/UiWidget.h"
#include "shell/AppSettings.h"
#include "shell/Globals.h"

namespace {

constexpr const char* kVoid = "()V";
constexpr const char* kString = "()Ljava/lang/String;";

// Looks the static method up and, when it is there, hands it to `call`; the
// class reference is deleted afterwards either way.
template <class Call>
bool withStaticMethod(const std::string& cls, const char* method, const char* signature, Call&& call) {
    eng::JavaBridge& bridge = eng::JavaBridge::instance();
    eng::JavaMethodInfo info;
    if (!bridge.getStaticMethodInfo(info, cls, method, signature) || !info.found) return false;
    call(bridge, info);
    bridge.deleteLocalRef(info, info.classRef);
    return true;
}

// Drops the result of the lookup, so a caller cannot tell a call that was made from one whose
// method was missing.
void callVoid(const std::string& cls, const char* method, const char* signature = kVoid,
              const std::vector<eng::JavaArg>& args = {}) {
    withStaticMethod(cls, method, signature, [&](eng::JavaBridge& bridge, const eng::JavaMethodInfo& info) {
        bridge.callStaticVoidMethod(info, args);
    });
}

// The returned Java string as UTF-8; a missing method, a null string or a call
// that threw all read as "".
std::string callString(const std::string& cls, const char* method, const char* signature = kString,
                       const std::vector<eng::JavaArg>& args = {}) {
    // Stays empty when the lambda below does not run, which is how a missing method comes out as
    // "".
    std::string text;
    withStaticMethod(cls, method, signature, [&](eng::JavaBridge& bridge, const eng::JavaMethodInfo& info) {
        text = bridge.callStaticStringMethod(info, args);
    });
    return text;
}

void callSdk(const char* method) {
    callVoid(AppSettings::sdkClass(), method);
}
// The comparison is exact and case-sensitive: "yes", "YES " and the "" of a missing method all
// count as no.
bool sdkSaysYes(const char* method) {
    return callString(AppSettings::sdkClass(), method) == "YES";
}

// Truncates toward zero; a value that is not a number gives 0 and one beyond
// the int range stops at its end, instead of the undefined plain conversion.
int32_t truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // Widened to double because the largest int32_t, 2147483647, has no exact float; in double
    // both limits are exact and the comparisons below hold. Infinities pass through trunc
    // unchanged and stop at the matching limit.
    double t = std::trunc(static_cast<double>(value));
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
}

// The design-space box of an icon ad in frame pixels, through a throwaway
// web-view widget that is never added to a scene.
eng::Rect iconAdBoxInFrame(float x, float y, float width, float height) {
    eng::UiWidget* widget = eng::UiWidget::create();
    widget->setTransparent(true);
    widget->setTouchEnabled(true);
    widget->setSwallowTouches(true);
    widget->setPosition(x, y);
    widget->setContentSize({width, height});
    return widget->boxInFrame();
}

} // namespace

void Zindrel::showBannerAdsTop() {
    callSdk("bannerAdTop");
}
void Zindrel::hideRectangleBanner() {
    callSdk("rectangleBannerHide");
}
void Zindrel::hideBannerAds() {
    callSdk("hideBanner");
}
void Zindrel::showInterstitialAds() {
    callSdk("interstitialAd");
}
void Zindrel::showMoreApps() {
    callSdk("moreApps");
}
void Zindrel::ShowOverlayAD() {
    callSdk("ShowAlertAD");
}
void Zindrel::showRewardAds() {
    callSdk("RewardVideoAD");
}
void Zindrel::showAppOpenAD() {
    callSdk("AppOpenAD");
}
void Zindrel::showBannerAdsBottom() {
    callSdk("bannerAdBottom");
}

bool Zindrel::isIconADLoaded() {
    return sdkSaysYes("isIconLoaded");
}
bool Zindrel::isInterstitalADLoaded() {
    return sdkSaysYes("isLoadinterstitialAd");
}
bool Zindrel::isOverlayADLoaded() {
    return sdkSaysYes("isAlertLoaded");
}

int Zindrel::getBannerHeight() {
    // An answer of "90px" gives 90. The "" of a missing method sets the stream's fail bit, just as
    // text without a number does, so both end in the 0 below.
    std::istringstream in(callString(AppSettings::sdkClass(), "bannerHeight"));
    int height = 0;
    in >> height;
    // No number, or one beyond the int range (the stream then holds a clamped value).
    if (in.fail()) return 0;
    return height;
}

void Zindrel::showRectangleBanner(rectangleBannerPostion position) {
    // The enum lists no names but has int32_t as its fixed underlying type, so any int32_t is a
    // valid value and fits the "I" of the signature.
    callVoid(AppSettings::sdkClass(), "showRectangleBanner", "(I)V", {static_cast<int32_t>(position)});
}

void Zindrel::showIconAd(float x, float y, float width, float height) {
    eng::Rect box = iconAdBoxInFrame(x, y, width, height);
    callVoid(AppSettings::sdkClass(), "showIconAd", "(IIII)V",
             {truncateToInt(box.origin.x), truncateToInt(box.origin.y), truncateToInt(box.size.width),
              truncateToInt(box.size.height)});
}

void Zindrel::hideIconAd() {
    // The origin still goes through the box conversion, so the left and top that Java gets are the
    // frame position of design point (0, 0), which need not be 0.
    showIconAd(0, 0, 0, 0);
}

void Zindrel::setFirebaseEvent(const std::string& eventName) {
    // Uses withStaticMethod directly because the Java string can be made only with the method
    // info, which exists inside the callback.
    withStaticMethod(AppSettings::activityClass(), "firebaseEvent", "(Ljava/lang/String;)V",
                     [&](eng::JavaBridge& bridge, const eng::JavaMethodInfo& info) {
                         eng::JavaRef name = bridge.newStringUTF(info, eventName);
                         // Leaves the lambda only; withStaticMethod still deletes the class
                         // reference afterwards.
                         if (!name) return;
                         bridge.callStaticVoidMethod(info, {name});
                         bridge.deleteLocalRef(info, name);
                     });
}

std::string Zindrel::Show_Level_No(int level) {
    return callString(AppSettings::activityClass(), "Show_Level_call", "(I)Ljava/lang/String;",
                      {static_cast<int32_t>(level)});
}

// One listener at a time: a second call replaces the first. The pointer is not owned, so a
// listener has to be removed before it is destroyed.
void Zindrel::setZindrelRewardListener(ZindrelRewardListener* listener) {
    zindrelRewardListener = listener;
}
void Zindrel::removeZindrelRewardListener() {
    zindrelRewardListener = nullptr;
}

std::vector<eng::NativeMethod> Zindrel::rewardedAdNatives() {
    return {
        {"ZindrelOnRewardADLoaded", "()V",
         reinterpret_cast<void*>(&Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardADLoaded)},
        {"ZindrelOnRewardAdFailedToLoad", "()V",
         reinterpret_cast<void*>(&Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardAdFailedToLoad)},
        {"ZindrelOnUserEarnedReward", "()V",
         reinterpret_cast<void*>(&Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnUserEarnedReward)},
    };
}

void Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardADLoaded(void*, void*) {
    // The global is read once into a local, so the null test and the call use the same pointer.
    if (ZindrelRewardListener* listener = zindrelRewardListener) listener->onRewardAdLoaded();
}

void Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardAdFailedToLoad(void*, void*) {
    if (ZindrelRewardListener* listener = zindrelRewardListener) listener->onRewardAdFailedToLoad();
}

void Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnUserEarnedReward(void*, void*) {
    if (ZindrelRewardListener* listener = zindrelRewardListener) listener->onUserEarnedReward();
}
