// The ad bridge against a real embedded Java VM running the game's own jar:
// the stub SDK and activity classes answer, and the SDK's rewarded-ad class
// calls the three exported callbacks through JNI.
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/base/Trace.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/JavaPaths.h"
#include "engine/bridge/jni/JniJavaBridge.h"
#include "engine/director/Director.h"
#include "shell/Globals.h"
#include "shell/Zindrel.h"

namespace {

// Drives the ad functions through JNI into Java classes and checks both directions of the traffic.
// Calls going out are checked by the trace lines the bridge emits, and answers coming back by what
// the functions return after a value was planted in the stub. The fixture installs a new bridge
// for each test and collects the trace in a vector, which starts empty. The last test goes the
// other way: Java calls registered native functions, which forward to a listener.
constexpr const char* kSdk = "com/sdk/zindrel/ZindrelSDK";
constexpr const char* kActivity = "com/vestrimo/game/AppActivity";

class ZindrelJni : public ::testing::Test {
  protected:
    // Starts the VM once for the suite, since a process cannot create a second one. The bridge
    // made here is local; the tests use the one that SetUp installs.
    static void SetUpTestSuite() {
        auto bridge = std::make_unique<eng::JniJavaBridge>(eng::defaultJavaClassPath());
        ASSERT_TRUE(bridge->start()) << eng::JniJavaBridge::vmError();
    }
    // The order matters: callStatic needs the installed bridge, and clearing the stub's answers is
    // itself traced. The final clear drops those lines, so a test sees only its own calls.
    void SetUp() override {
        ASSERT_FALSE(eng::defaultJavaClassPath().empty());
        resetGameGlobals();
        eng::JavaBridge::install(std::make_unique<eng::JniJavaBridge>(eng::defaultJavaClassPath()));
        eng::Trace::setSink([this](const eng::TraceEvent& e) { trace.push_back(e); });
        callStatic(kSdk, "clearAnswers");
        callStatic(kActivity, "clearAnswers");
        trace.clear();
    }
    // The sink captures this fixture and has to go before the fixture is destroyed. The pending
    // exception check covers each test, so a failed lookup must not leave a Java exception behind.
    void TearDown() override {
        eng::Trace::setSink({});
        EXPECT_FALSE(eng::JniJavaBridge::exceptionPending());
        eng::JavaBridge::install(nullptr);
        eng::Director::reset();
        // Done here rather than in the test that sets it, so the override cannot leak into later
        // tests even when that test stops early.
        unsetenv("VESTRIMO_SDK_CLASS");
    }

    // A static void method without arguments, called straight through the bridge.
    static bool callStatic(const char* cls, const char* method) {
        eng::JavaBridge& bridge = eng::JavaBridge::instance();
        eng::JavaMethodInfo info;
        // False here means the class or method was not found, in which case there is no class
        // reference to release.
        if (!bridge.getStaticMethodInfo(info, cls, method, "()V")) return false;
        // The result is kept rather than returned at once, so that the class reference is released
        // after a failed call too.
        bool ok = bridge.callStaticVoidMethod(info, {});
        bridge.deleteLocalRef(info, info.classRef);
        return ok;
    }
    // The stub's setAnswer(method, value).
    static void setAnswer(const char* cls, const std::string& method, const std::string& value) {
        eng::JavaBridge& bridge = eng::JavaBridge::instance();
        eng::JavaMethodInfo info;
        // A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(
            bridge.getStaticMethodInfo(info, cls, "setAnswer", "(Ljava/lang/String;Ljava/lang/String;)V"));
        eng::JavaRef m = bridge.newStringUTF(info, method);
        eng::JavaRef v = bridge.newStringUTF(info, value);
        EXPECT_TRUE(bridge.callStaticVoidMethod(info, {m, v}));
        // Native code that is not called from Java gets no automatic release of local references,
        // so both strings and the class are given back by hand.
        bridge.deleteLocalRef(info, v);
        bridge.deleteLocalRef(info, m);
        bridge.deleteLocalRef(info, info.classRef);
    }
    // Details of the collected events of one kind, in the order they arrived.
    std::vector<std::string> lines(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& e : trace)
            if (e.kind == kind) out.push_back(e.details);
        return out;
    }

    std::vector<eng::TraceEvent> trace;
};

TEST_F(ZindrelJni, VoidOperationsReachTheSdkClass) {
    Zindrel::showBannerAdsTop();
    Zindrel::hideRectangleBanner();
    Zindrel::hideBannerAds();
    Zindrel::showInterstitialAds();
    Zindrel::showMoreApps();
    Zindrel::ShowOverlayAD();
    Zindrel::showRewardAds();
    Zindrel::showAppOpenAD();
    Zindrel::showBannerAdsBottom();
    // The cast value arrives in Java as the plain int 3, the last item of the expected list.
    Zindrel::showRectangleBanner(static_cast<rectangleBannerPostion>(3));
    // Compares the full list in call order. Several Java names differ from the C++ ones, for
    // example ShowOverlayAD calls ShowAlertAD, so a swapped mapping shows up here.
    EXPECT_EQ(lines("java"), (std::vector<std::string>{
                                 "com/sdk/zindrel/ZindrelSDK bannerAdTop ()V",
                                 "com/sdk/zindrel/ZindrelSDK rectangleBannerHide ()V",
                                 "com/sdk/zindrel/ZindrelSDK hideBanner ()V",
                                 "com/sdk/zindrel/ZindrelSDK interstitialAd ()V",
                                 "com/sdk/zindrel/ZindrelSDK moreApps ()V",
                                 "com/sdk/zindrel/ZindrelSDK ShowAlertAD ()V",
                                 "com/sdk/zindrel/ZindrelSDK RewardVideoAD ()V",
                                 "com/sdk/zindrel/ZindrelSDK AppOpenAD ()V",
                                 "com/sdk/zindrel/ZindrelSDK bannerAdBottom ()V",
                                 "com/sdk/zindrel/ZindrelSDK showRectangleBanner (I)V 3",
                             }));
    EXPECT_TRUE(lines("java-missing").empty());
}

TEST_F(ZindrelJni, AnswersOfTheStubAreParsed) {
    // No answer set: Java returns null.
    EXPECT_FALSE(Zindrel::isIconADLoaded());
    EXPECT_EQ(Zindrel::getBannerHeight(), 0);
    EXPECT_EQ(Zindrel::Show_Level_No(2), "");

    // Only the exact text YES counts as loaded; case and a trailing space both matter.
    const std::vector<std::pair<std::string, bool>> loaded = {
        {"YES", true}, {"yes", false}, {"YES ", false}, {"", false}};
    for (const auto& [answer, expected] : loaded) {
        SCOPED_TRACE(answer);
        setAnswer(kSdk, "isIconLoaded", answer);
        setAnswer(kSdk, "isLoadinterstitialAd", answer);
        setAnswer(kSdk, "isAlertLoaded", answer);
        EXPECT_EQ(Zindrel::isIconADLoaded(), expected);
        EXPECT_EQ(Zindrel::isInterstitalADLoaded(), expected);
        EXPECT_EQ(Zindrel::isOverlayADLoaded(), expected);
    }

    // Leading spaces are skipped and text after the digits is ignored, so " 42px" gives 42. Text
    // without digits gives 0, and so does 2147483648, which is one above the largest 32-bit int.
    const std::vector<std::pair<std::string, int>> heights = {
        {"50", 50}, {" 42px", 42}, {"px", 0}, {"", 0}, {"2147483648", 0}};
    for (const auto& [answer, expected] : heights) {
        SCOPED_TRACE(answer);
        setAnswer(kSdk, "bannerHeight", answer);
        EXPECT_EQ(Zindrel::getBannerHeight(), expected);
    }

    // The escapes are the UTF-8 bytes of an accented letter, which must survive the way into Java
    // and back unchanged.
    setAnswer(kActivity, "Show_Level_call", "Level \xc3\xa9t\xc3\xa9 7");
    EXPECT_EQ(Zindrel::Show_Level_No(7), "Level \xc3\xa9t\xc3\xa9 7");
}

TEST_F(ZindrelJni, ArgumentsReachJava) {
    Zindrel::setFirebaseEvent("level_start");
    // The given point is the centre of the icon, while Java gets a corner: 320 - 100 / 2 = 270 and
    // 568 - 50 / 2 = 543. As 568 is half of 1136, this example cannot tell from which edge the
    // height is measured.
    Zindrel::showIconAd(320, 568, 100, 50);
    // Hiding uses the same Java method with a width and height of 0.
    Zindrel::hideIconAd();
    EXPECT_EQ(lines("java"),
              (std::vector<std::string>{
                  "com/vestrimo/game/AppActivity firebaseEvent (Ljava/lang/String;)V \"level_start\"",
                  "com/sdk/zindrel/ZindrelSDK showIconAd (IIII)V 270 543 100 50",
                  "com/sdk/zindrel/ZindrelSDK showIconAd (IIII)V 0 1136 0 0",
              }));
}

TEST_F(ZindrelJni, MissingClassesAndMethodsAreSkipped) {
    // The class name is changed between calls without a new bridge, so it has to be read again for
    // later calls to notice.
    setenv("VESTRIMO_SDK_CLASS", "com/sdk/zindrel/NoSuchSdk", 1);
    Zindrel::showBannerAdsTop();
    EXPECT_FALSE(Zindrel::isIconADLoaded());
    // A class that is there but lacks the methods.
    setenv("VESTRIMO_SDK_CLASS", kActivity, 1);
    Zindrel::showInterstitialAds();
    EXPECT_EQ(Zindrel::getBannerHeight(), 0);
    Zindrel::showIconAd(1, 2, 3, 4);
    EXPECT_TRUE(lines("java").empty());
    // One line per skipped call: two for the class that does not exist and three for the class
    // without the methods.
    EXPECT_EQ(lines("java-missing").size(), 5u);
}

// Counts each callback separately, so a native function wired to the wrong handler would show.
struct CountingListener : ZindrelRewardListener {
    int loaded = 0, failed = 0, earned = 0;
    void onRewardAdLoaded() override { ++loaded; }
    void onRewardAdFailedToLoad() override { ++failed; }
    void onUserEarnedReward() override { ++earned; }
};

TEST_F(ZindrelJni, RewardedAdClassCallsTheExportedCallbacks) {
    // Has to precede the report calls, because Java cannot run a native method that is not yet
    // bound.
    ASSERT_TRUE(eng::JniJavaBridge::registerNatives(Zindrel::kRewardedAdClass, Zindrel::rewardedAdNatives()));
    const char* cls = Zindrel::kRewardedAdClass;

    // Without a listener the callbacks do nothing (and Java goes on).
    EXPECT_TRUE(callStatic(cls, "reportRewardAdLoaded"));
    EXPECT_TRUE(callStatic(cls, "reportUserEarnedReward"));

    CountingListener listener;
    // Only the address of a local object is handed over, so it must be removed before the test
    // returns.
    Zindrel::setZindrelRewardListener(&listener);
    EXPECT_TRUE(callStatic(cls, "reportRewardAdLoaded"));
    EXPECT_TRUE(callStatic(cls, "reportRewardAdFailedToLoad"));
    EXPECT_TRUE(callStatic(cls, "reportUserEarnedReward"));
    EXPECT_TRUE(callStatic(cls, "reportUserEarnedReward"));
    EXPECT_EQ(listener.loaded, 1);
    EXPECT_EQ(listener.failed, 1);
    // Two reports give two rewards; repeated callbacks are not merged.
    EXPECT_EQ(listener.earned, 2);

    Zindrel::removeZindrelRewardListener();
    EXPECT_TRUE(callStatic(cls, "reportRewardAdLoaded"));
    // Still 1 after another report, which shows that removal took effect.
    EXPECT_EQ(listener.loaded, 1);
}

} // namespace
