// The ad bridge over the recording Java bridge: which Java method each
// operation calls, how answers are read, missing methods, the icon-ad box,
// the class-path settings and the rewarded-ad callbacks.
#include <climits>
#include <cstdlib>
#include <functional>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/base/Trace.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/recording/RecordingJavaBridge.h"
#include "engine/director/Director.h"
#include "shell/Zindrel.h"
#include "tests/shell/GameTestKit.h"

using gametest::kActivity;
using gametest::kSdk;

namespace {

// A bridge of its own for each test, without the game running.
class ZindrelBridge : public ::testing::Test {
  protected:
    // The globals are reset before anything else, so that nothing an earlier test left behind
    // reaches the new bridge. The sink captures this fixture, so it may only stay set while the
    // fixture lives; TearDown clears it.
    void SetUp() override {
        resetGameGlobals();
        answers = std::make_shared<gametest::Answers>();
        auto javaSide = gametest::makeJavaSide(answers);
        // The raw pointer has to be taken before the move, since the installed bridge then belongs
        // to JavaBridge and the local handle is empty.
        bridge = javaSide.get();
        eng::JavaBridge::install(std::move(javaSide));
        eng::Trace::setSink([this](const eng::TraceEvent& e) { trace.push_back(e); });
    }
    // The order matters: the sink goes first because it points into this fixture, and the
    // reference count is read before the bridge is uninstalled, after which the pointer must not
    // be used. The environment variables are unset for every test, so a class path set by one
    // cannot redirect the calls of the next.
    void TearDown() override {
        eng::Trace::setSink({});
        EXPECT_EQ(bridge->liveRefCount(), 0u) << "a class or string reference was not deleted";
        eng::JavaBridge::install(nullptr);
        eng::Director::reset();
        unsetenv("VESTRIMO_SDK_CLASS");
        unsetenv("VESTRIMO_ACTIVITY_CLASS");
    }
    // Counts over the whole test, since the trace is never emptied in between. Each comparison
    // adds 0 or 1.
    size_t count(const std::string& kind) const {
        size_t n = 0;
        for (const auto& e : trace)
            n += e.kind == kind;
        return n;
    }

    // Shared with the Java side, so a test changes what a Java method returns by writing to this
    // map, even after the bridge has been installed. An entry of nullopt is a Java null.
    std::shared_ptr<gametest::Answers> answers;
    // Not owned. A test that installs another bridge must point this at the new one, or TearDown
    // would read a bridge that has been replaced.
    eng::RecordingJavaBridge* bridge = nullptr;
    std::vector<eng::TraceEvent> trace;
};

// Comparing the whole call list, not just looking for the method, also catches a second call, a
// wrong class or a wrong signature. "()V" is the JNI form of no arguments and no result.
TEST_F(ZindrelBridge, EachVoidOperationCallsItsMethodOnce) {
    const std::vector<std::pair<std::function<void()>, std::string>> table = {
        {Zindrel::showBannerAdsTop, "bannerAdTop"},
        {Zindrel::hideRectangleBanner, "rectangleBannerHide"},
        {Zindrel::hideBannerAds, "hideBanner"},
        {Zindrel::showInterstitialAds, "interstitialAd"},
        {Zindrel::showMoreApps, "moreApps"},
        {Zindrel::ShowOverlayAD, "ShowAlertAD"},
        {Zindrel::showRewardAds, "RewardVideoAD"},
        {Zindrel::showAppOpenAD, "AppOpenAD"},
        {Zindrel::showBannerAdsBottom, "bannerAdBottom"},
    };
    for (const auto& [operation, method] : table) {
        SCOPED_TRACE(method);
        // Without this the list would still hold the calls of the earlier rows and the comparison
        // with a single record would fail from the second row on.
        bridge->clearCalls();
        operation();
        EXPECT_EQ(bridge->calls(), (std::vector<eng::JavaCallRecord>{{kSdk, method, "()V", {}}}));
    }
}

// Every operation is tried with every answer, 3 by 8. Case, surrounding blanks and trailing bytes
// all count, so anything but the three characters YES reads as not loaded, null included.
TEST_F(ZindrelBridge, LoadedAnswersAreTrueOnlyForExactlyYes) {
    const std::vector<std::pair<std::function<bool()>, std::string>> operations = {
        {Zindrel::isIconADLoaded, "isIconLoaded"},
        {Zindrel::isInterstitalADLoaded, "isLoadinterstitialAd"},
        {Zindrel::isOverlayADLoaded, "isAlertLoaded"},
    };
    // The last answer is given its length of 4 because a string built from the bare literal would
    // stop at the zero byte and become a plain YES, which is the true case.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {"YES", true}, {"yes", false}, {"YES ", false},       {" YES", false},
        {"", false},   {"NO", false},  {std::nullopt, false}, {std::string("YES\0", 4), false},
    };
    for (const auto& [operation, method] : operations)
        for (const auto& [answer, expected] : cases) {
            SCOPED_TRACE(method + " answering " + (answer ? "\"" + *answer + "\"" : "null"));
            (*answers)[method] = answer;
            bridge->clearCalls();
            EXPECT_EQ(operation(), expected);
            EXPECT_EQ(bridge->calls(),
                      (std::vector<eng::JavaCallRecord>{{kSdk, method, "()Ljava/lang/String;", {}}}));
        }
}

// Leading blanks and a sign are accepted and reading stops at the first character that is no
// digit: " 42px" gives 42 and "12.5" gives 12. With no digits at all, or with a null, the height
// is 0. The limits are tried on both sides: 2147483647 is kept, while one more gives 0.
TEST_F(ZindrelBridge, BannerHeightReadsTheLeadingDecimalInt) {
    const std::vector<std::pair<std::optional<std::string>, int>> cases = {
        {"50", 50},
        {" 42px", 42},
        {"\t7", 7},
        {"-3", -3},
        {"+8", 8},
        {"12.5", 12},
        {"px", 0},
        {"", 0},
        {" ", 0},
        {std::nullopt, 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        // Too big for an int: no height rather than a clamped one.
        {"2147483648", 0},
        {"99999999999999999999", 0},
        {"-2147483649", 0},
    };
    for (const auto& [answer, expected] : cases) {
        SCOPED_TRACE(answer ? "\"" + *answer + "\"" : "null");
        (*answers)["bannerHeight"] = answer;
        EXPECT_EQ(Zindrel::getBannerHeight(), expected);
    }
}

// The three methods are registered again with bodies that throw, in place of the ones that answer.
// A throw must look the same to the caller as a null answer: false, 0 or an empty string.
// TearDown's reference check covers this path too, so the class and string references must be
// released even when the call fails.
TEST_F(ZindrelBridge, AnswerOfAMethodThatThrowsReadsAsNothing) {
    bridge->addMethod(kSdk, "isIconLoaded", "()Ljava/lang/String;",
                      [](const std::vector<eng::JavaValue>&) -> eng::JavaResult { return eng::javaThrow; });
    bridge->addMethod(kSdk, "bannerHeight", "()Ljava/lang/String;",
                      [](const std::vector<eng::JavaValue>&) -> eng::JavaResult { return eng::javaThrow; });
    bridge->addMethod(kActivity, "Show_Level_call", "(I)Ljava/lang/String;",
                      [](const std::vector<eng::JavaValue>&) -> eng::JavaResult { return eng::javaThrow; });
    EXPECT_FALSE(Zindrel::isIconADLoaded());
    EXPECT_EQ(Zindrel::getBannerHeight(), 0);
    EXPECT_EQ(Zindrel::Show_Level_No(3), "");
}

// The new bridge has no methods registered, so every lookup fails. Each operation must then return
// its neutral value, make no call and leave one "java-missing" event: six void operations, three
// loaded checks, the banner height and the level text make 11.
TEST_F(ZindrelBridge, MissingMethodsAreSkipped) {
    eng::JavaBridge::install(std::make_unique<eng::RecordingJavaBridge>());
    // The cast is sound because the instance was installed as a RecordingJavaBridge on the line
    // above.
    auto* empty = static_cast<eng::RecordingJavaBridge*>(&eng::JavaBridge::instance());
    bridge = empty; // checked for leaked references at the end

    Zindrel::showBannerAdsTop();
    Zindrel::hideBannerAds();
    Zindrel::showRectangleBanner(static_cast<rectangleBannerPostion>(2));
    Zindrel::showIconAd(320, 568, 100, 100);
    Zindrel::hideIconAd();
    Zindrel::setFirebaseEvent("level_start");
    EXPECT_FALSE(Zindrel::isIconADLoaded());
    EXPECT_FALSE(Zindrel::isInterstitalADLoaded());
    EXPECT_FALSE(Zindrel::isOverlayADLoaded());
    EXPECT_EQ(Zindrel::getBannerHeight(), 0);
    EXPECT_EQ(Zindrel::Show_Level_No(1), "");

    EXPECT_TRUE(empty->calls().empty());
    EXPECT_EQ(count("java"), 0u);
    EXPECT_EQ(count("java-missing"), 11u);
}

// The number behind the enum reaches Java unchanged. 7 and -1 are there to show that the operation
// neither clamps nor rejects a value.
TEST_F(ZindrelBridge, RectangleBannerPassesItsPositionAsAnInt) {
    for (int position : {0, 1, 7, -1}) {
        bridge->clearCalls();
        Zindrel::showRectangleBanner(static_cast<rectangleBannerPostion>(position));
        EXPECT_EQ(bridge->calls(), (std::vector<eng::JavaCallRecord>{
                                       {kSdk, "showRectangleBanner", "(I)V", {int32_t(position)}}}));
    }
}

// One box and the arguments Java should get for it. The position is the centre of the box in
// design units with y growing upwards, while the expected top is measured downwards from the
// frame's upper edge. A negative width is no box at all: it tells the test to call hideIconAd
// instead.
struct IconCase {
    const char* name;
    eng::Size frame;
    eng::ResolutionPolicy policy;
    float x, y, width, height;
    std::vector<eng::JavaValue> args; // left, top, width, height in frame pixels
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside IconCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const IconCase& c, std::ostream* os) {
    *os << c.name;
}

// ZindrelBridge already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class IconAdBox : public ZindrelBridge, public ::testing::WithParamInterface<IconCase> {};

// With the scale s as frame width over 640, left is (x - width / 2) * s and top is the frame
// height minus (y + height / 2) * s. For TallPhone s is 1080 / 640 = 1.6875, so the top is 2340 -
// 593 * 1.6875 = 1339.3125, passed as 1339. Truncation comes last, on the scaled values; cutting
// the fractions earlier would shift the box.
TEST_P(IconAdBox, IsPassedInFramePixelsTruncatedTowardZero) {
    const IconCase& c = GetParam();
    eng::View* view = eng::Director::getInstance()->getOpenGLView();
    view->setFrameSize(c.frame);
    view->setDesignResolutionSize(640, 1136, c.policy);
    if (c.width < 0)
        Zindrel::hideIconAd();
    else
        Zindrel::showIconAd(c.x, c.y, c.width, c.height);
    // Hiding is expected as a showIconAd call too, with a box of no size, so Java needs no
    // separate hide method.
    EXPECT_EQ(bridge->calls(), (std::vector<eng::JavaCallRecord>{{kSdk, "showIconAd", "(IIII)V", c.args}}));
}

// The generator at the end turns each case's name into part of the test name, so names must be
// unique and hold only letters, digits and underscores. In Huge, half the width is 5e11, which
// puts the left edge far below INT_MIN while the top stays an ordinary 1136 - 5.
INSTANTIATE_TEST_SUITE_P(
    Boxes, IconAdBox,
    ::testing::Values(
        // Centred at (320, 568): left 270, top 1136 - 593.
        IconCase{
            "Design", {640, 1136}, eng::ResolutionPolicy::FixedWidth, 320, 568, 100, 50, {270, 543, 100, 50}},
        // Scale 1.6875: 455.625, 1339.3125, 168.75, 84.375.
        IconCase{"TallPhone",
                 {1080, 2340},
                 eng::ResolutionPolicy::FixedWidth,
                 320,
                 568,
                 100,
                 50,
                 {455, 1339, 168, 84}},
        // Left edge at -7.5: toward zero is -7, not -8.
        IconCase{"LeftOfTheFrame",
                 {640, 1136},
                 eng::ResolutionPolicy::FixedWidth,
                 0,
                 100,
                 15,
                 15,
                 {-7, 1028, 15, 15}},
        // hideIconAd: a 0 by 0 box at the design origin, the frame's lower-left corner.
        IconCase{"Hide", {640, 1136}, eng::ResolutionPolicy::FixedWidth, 0, 0, -1, -1, {0, 1136, 0, 0}},
        IconCase{"HideOnATallPhone",
                 {1080, 2340},
                 eng::ResolutionPolicy::FixedWidth,
                 0,
                 0,
                 -1,
                 -1,
                 {0, 2340, 0, 0}},
        // Values beyond the int range stop at its ends.
        IconCase{"Huge",
                 {640, 1136},
                 eng::ResolutionPolicy::FixedWidth,
                 0,
                 0,
                 1e12f,
                 10,
                 {INT_MIN, 1131, INT_MAX, 10}}),
    [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

// The calls are not cleared in between, so the final list also checks their order. The text with
// \xc3\xa9 is an e with an acute accent in UTF-8 and must arrive byte for byte. A null answer
// gives an empty string, yet its call is still made and recorded.
TEST_F(ZindrelBridge, ActivityCallsPassTheirArgumentsAndReadTheAnswer) {
    Zindrel::setFirebaseEvent("level_start");
    Zindrel::setFirebaseEvent("caf\xc3\xa9");
    (*answers)["Show_Level_call"] = "Level 4";
    EXPECT_EQ(Zindrel::Show_Level_No(4), "Level 4");
    (*answers)["Show_Level_call"] = std::nullopt;
    EXPECT_EQ(Zindrel::Show_Level_No(5), "");
    EXPECT_EQ(bridge->calls(),
              (std::vector<eng::JavaCallRecord>{
                  {kActivity, "firebaseEvent", "(Ljava/lang/String;)V", {std::string("level_start")}},
                  {kActivity, "firebaseEvent", "(Ljava/lang/String;)V", {std::string("caf\xc3\xa9")}},
                  {kActivity, "Show_Level_call", "(I)Ljava/lang/String;", {int32_t(4)}},
                  {kActivity, "Show_Level_call", "(I)Ljava/lang/String;", {int32_t(5)}},
              }));
}

// The Java side here knows only the other two classes. The variables are set after the first calls
// and still take effect, so the settings must be read at the time of a call and not cached from an
// earlier one.
TEST_F(ZindrelBridge, ClassPathsComeFromTheSettings) {
    auto javaSide = gametest::makeJavaSide(answers, "com/other/Sdk", "com/other/Main");
    bridge = javaSide.get();
    eng::JavaBridge::install(std::move(javaSide));

    // The defaults are not there.
    Zindrel::showBannerAdsTop();
    Zindrel::setFirebaseEvent("x");
    EXPECT_TRUE(bridge->calls().empty());

    // The record below shows the class with slashes, the form JNI lookups need, so the dots are
    // converted before the class is looked up.
    setenv("VESTRIMO_SDK_CLASS", "com.other.Sdk", 1); // dotted form is accepted
    setenv("VESTRIMO_ACTIVITY_CLASS", "com/other/Main", 1);
    Zindrel::showBannerAdsTop();
    Zindrel::setFirebaseEvent("x");
    EXPECT_EQ(bridge->calls(),
              (std::vector<eng::JavaCallRecord>{
                  {"com/other/Sdk", "bannerAdTop", "()V", {}},
                  {"com/other/Main", "firebaseEvent", "(Ljava/lang/String;)V", {std::string("x")}},
              }));

    // An empty variable keeps the default.
    setenv("VESTRIMO_SDK_CLASS", "", 1);
    EXPECT_EQ(AppSettings::sdkClass(), AppSettings::kDefaultSdkClass);
}

// One counter per callback, so a callback delivered to the wrong method shows up and not just a
// missing one.
struct CountingListener : ZindrelRewardListener {
    int loaded = 0, failed = 0, earned = 0;
    void onRewardAdLoaded() override { ++loaded; }
    void onRewardAdFailedToLoad() override { ++failed; }
    void onUserEarnedReward() override { ++earned; }
};

// Calls the exported JNI functions directly, as the Java class would, once each. The environment
// and class are null here, so the functions must not use either of them.
void fireAll() {
    Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardADLoaded(nullptr, nullptr);
    Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardAdFailedToLoad(nullptr, nullptr);
    Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnUserEarnedReward(nullptr, nullptr);
}

// Setting a listener replaces the one before; there is no list. The first gets 1 + 0 + 2 = 3
// callbacks and stays at 3 once the second is set, and the second stays at its own 3 after
// removal.
TEST_F(ZindrelBridge, CallbacksReachOnlyTheCurrentListener) {
    fireAll(); // no listener: nothing happens
    EXPECT_EQ(zindrelRewardListener, nullptr);

    CountingListener first, second;
    Zindrel::setZindrelRewardListener(&first);
    Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardADLoaded(nullptr, nullptr);
    Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnUserEarnedReward(nullptr, nullptr);
    Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnUserEarnedReward(nullptr, nullptr);
    EXPECT_EQ(first.loaded, 1);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(first.earned, 2);

    Zindrel::setZindrelRewardListener(&second);
    fireAll();
    EXPECT_EQ(first.loaded + first.failed + first.earned, 3);
    EXPECT_EQ(second.loaded, 1);
    EXPECT_EQ(second.failed, 1);
    EXPECT_EQ(second.earned, 1);

    // Besides being tested, the removal is needed because both listeners are locals: the global
    // pointer must not outlive them.
    Zindrel::removeZindrelRewardListener();
    fireAll();
    EXPECT_EQ(second.loaded + second.failed + second.earned, 3);
    // Callbacks run from Java into native code, so they must not cause a call back into Java.
    EXPECT_TRUE(bridge->calls().empty());
}

// Needs no bridge, as it only inspects the table. JNI registration matches a native method by its
// name and signature, so a change here has to be made in the Java class as well.
TEST(ZindrelNatives, NameTheRewardedAdClassMethods) {
    std::vector<eng::NativeMethod> natives = Zindrel::rewardedAdNatives();
    // An assertion that stops the test, because the lines below index the table up to 2.
    ASSERT_EQ(natives.size(), 3u);
    EXPECT_EQ(natives[0].name, "ZindrelOnRewardADLoaded");
    EXPECT_EQ(natives[1].name, "ZindrelOnRewardAdFailedToLoad");
    EXPECT_EQ(natives[2].name, "ZindrelOnUserEarnedReward");
    for (const auto& n : natives)
        EXPECT_EQ(n.signature, "()V");
    EXPECT_EQ(natives[0].function,
              reinterpret_cast<void*>(&Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardADLoaded));
    EXPECT_EQ(
        natives[1].function,
        reinterpret_cast<void*>(&Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnRewardAdFailedToLoad));
    EXPECT_EQ(natives[2].function,
              reinterpret_cast<void*>(&Java_com_sdk_zindrel_ZindrelRewardedAdmob_ZindrelOnUserEarnedReward));
    // The same class is spelled with underscores in the exported function names, so the path and
    // those names must change together.
    EXPECT_STREQ(Zindrel::kRewardedAdClass, "com/sdk/zindrel/ZindrelRewardedAdmob");
}

} // namespace
