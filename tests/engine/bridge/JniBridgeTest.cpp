/*
 * Runs the shared bridge contract against the JNI backend and adds tests for what only a real Java
 * VM brings: starting it from several threads, native methods that Java calls back, and references
 * bound to a thread. All bridges in the process use one VM, so what one stores in a Java class the
 * others see, and the fixture resets the probe before each test. Small local helpers do the look
 * up, call and release round on any bridge. The native functions reach the current bridge through
 * a global pointer that the fixture clears.
 */
#include "BridgeContract.h"

#include "engine/bridge/JavaPaths.h"
#include "engine/bridge/jni/JniJavaBridge.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace bridge_test {

namespace {

// Every bridge in this process asks for the same VM: the probe jar and the game's own classes,
// with the VM checking our JNI use (a call made with an exception pending would abort the test).
std::unique_ptr<eng::JniJavaBridge> makeJniBridge() {
    // The probe jar comes first, then the game's own entries, if it has any.
    std::vector<std::string> classPath{BRIDGE_TEST_JAR};
    for (const std::string& entry : eng::defaultJavaClassPath())
        classPath.push_back(entry);
    auto bridge = std::make_unique<eng::JniJavaBridge>(classPath, std::vector<std::string>{"-Xcheck:jni"});
    // Only records the failure: the bridge is returned even when the VM did not start, and the
    // calls made on it then fail in the test itself.
    EXPECT_TRUE(bridge->start()) << eng::JniJavaBridge::vmError();
    return bridge;
}

} // namespace

// Supplies the two members the contract fixture asks of a backend. The pending check is static on
// the bridge class, as a pending exception belongs to the thread and not to one bridge.
struct JniBackend {
    std::unique_ptr<eng::JavaBridge> make() { return makeJniBridge(); }
    bool exceptionPending() { return eng::JniJavaBridge::exceptionPending(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Jni, BridgeContract, ::testing::Types<JniBackend>);

namespace {

using eng::JniJavaBridge;
using eng::NativeMethod;

const std::string kNativeProbe = "vestrimo/test/NativeProbe";

// One-shot helpers on a bridge: look up, call, release.
bool callVoid(eng::JavaBridge& b, const std::string& method, const std::string& sig,
              const std::vector<JavaArg>& ints = {}, const std::string& cls = kProbe) {
    JavaMethodInfo info;
    if (!b.getStaticMethodInfo(info, cls, method, sig)) return false;
    // The arguments are expected to be ints, so the class reference is the only one released here.
    bool ok = b.callStaticVoidMethod(info, ints);
    b.deleteLocalRef(info, info.classRef);
    return ok;
}
std::string callString(eng::JavaBridge& b, const std::string& method, const std::string& sig,
                       const std::vector<JavaValue>& values = {}, const std::string& cls = kProbe) {
    JavaMethodInfo info;
    // The two markers, "<missing>" here and "<failed>" at the end, let a plain string comparison
    // tell a failed lookup, a failed call and an empty result apart.
    if (!b.getStaticMethodInfo(info, cls, method, sig)) return "<missing>";
    std::vector<JavaArg> args;
    for (const JavaValue& v : values) {
        if (auto* i = std::get_if<int32_t>(&v))
            args.emplace_back(*i);
        else
            args.emplace_back(b.newStringUTF(info, std::get<std::string>(v)));
    }
    bool ok = false;
    std::string out = b.callStaticStringMethod(info, args, &ok);
    for (const JavaArg& a : args)
        if (auto* r = std::get_if<eng::JavaRef>(&a)) b.deleteLocalRef(info, *r);
    b.deleteLocalRef(info, info.classRef);
    return ok ? out : "<failed>";
}

// The natives bound to NativeProbe. report() calls back into Java through the bridge while
// Java is still inside its own call.
std::atomic<int> g_reported{0};
// Not owned. While it is null, probeReport only records its value and makes no call back into
// Java.
eng::JavaBridge* g_bridge = nullptr;

// The parameter list has to fit the "(I)V" it is registered with, since the function is passed as
// a void pointer and no compiler checks it. The jclass is there because the native method is
// static.
extern "C" JNIEXPORT void JNICALL probeReport(JNIEnv*, jclass, jint value) {
    g_reported = value;
    if (g_bridge) callVoid(*g_bridge, "takeInt", "(I)V", {int32_t{value}});
}

extern "C" JNIEXPORT jstring JNICALL probeDescribe(JNIEnv* env, jclass, jstring text) {
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string out = "<" + std::string(chars ? chars : "") + ">";
    // Released only when the characters were obtained, and before the result is made, since out
    // already holds a copy.
    if (chars) env->ReleaseStringUTFChars(text, chars);
    return env->NewStringUTF(out.c_str());
}

class JniBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bridge = makeJniBridge();
        ASSERT_TRUE(callVoid(*bridge, "reset", "()V"));
    }
    // Runs before bridge is destroyed, so the global does not point at a dead bridge in a later
    // test.
    void TearDown() override { g_bridge = nullptr; }
    std::unique_ptr<JniJavaBridge> bridge;
};

// Run on its own (as ctest does, one process per test) this is the VM's first use, from several
// threads at once.
TEST(JniJavaBridgeStart, ManyThreadsMayStartTheVmAtOnce) {
    constexpr int kThreads = 6;
    std::atomic<int> ready{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Each thread reports in and spins until all six have, so the starts below fall as
            // close together as possible.
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            auto bridge = makeJniBridge();
            // Failures are counted and checked after the join, which keeps the assertion on the
            // main thread.
            if (!callVoid(*bridge, "ping", "()V")) ++failures;
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(JniJavaBridge::vmRunning());
    auto bridge = makeJniBridge();
    // Asks only for an answer, not for a number: this test does not reset the probe, so pings of
    // other tests in the same process may be counted too.
    EXPECT_NE(callString(*bridge, "pingCount", kStringGetter), "<failed>");
}

// The build's generated header points at the game's jar, which the build made first.
TEST(JniJavaBridgeStart, DefaultClassPathNamesBuiltFiles) {
    const std::vector<std::string> classPath = eng::defaultJavaClassPath();
    if (classPath.empty()) GTEST_SKIP() << "the game has no Java sources";
    for (const std::string& entry : classPath)
        EXPECT_TRUE(std::filesystem::exists(entry)) << entry;
}

// Goes through both languages twice: C++ calls fire, Java calls report, and report calls takeInt
// through the same bridge before fire has returned.
TEST_F(JniBridgeTest, RegisteredNativesCallBackIntoTheProgram) {
    g_bridge = bridge.get();
    ASSERT_TRUE(JniJavaBridge::registerNatives(
        kNativeProbe,
        {{"report", "(I)V", reinterpret_cast<void*>(&probeReport)},
         {"describe", "(Ljava/lang/String;)Ljava/lang/String;", reinterpret_cast<void*>(&probeDescribe)}}));
    EXPECT_TRUE(callVoid(*bridge, "fire", "(I)V", {int32_t{20}}, kNativeProbe));
    // The Java side reports 2n + 1: 20 arrives as 41, and in the next test 1 arrives as 3. The
    // changed number shows that the value really passed through Java.
    EXPECT_EQ(g_reported.load(), 41);
    EXPECT_EQ(callString(*bridge, "lastInt", kStringGetter), "41"); // the nested call arrived too
    EXPECT_EQ(callString(*bridge, "relay", "(Ljava/lang/String;)Ljava/lang/String;", {std::string("ad")},
                         kNativeProbe),
              "relayed <ad>");
    EXPECT_FALSE(JniJavaBridge::exceptionPending());
}

// Each row must give false and leave no exception pending, although JNI itself signals several of
// these cases by throwing.
TEST_F(JniBridgeTest, RegisteringWhatDoesNotExistFailsCleanly) {
    void* fn = reinterpret_cast<void*>(&probeReport);
    struct Case {
        std::string name, className;
        std::vector<NativeMethod> methods;
    };
    const std::vector<Case> cases = {
        {"missing class", "vestrimo/test/NoSuchClass", {{"report", "(I)V", fn}}},
        {"dotted class", "vestrimo.test.NativeProbe", {{"report", "(I)V", fn}}},
        {"missing method", kNativeProbe, {{"nope", "(I)V", fn}}},
        {"not native", kNativeProbe, {{"notNative", "()V", fn}}},
        {"wrong signature", kNativeProbe, {{"report", "(J)V", fn}}},
        {"malformed signature", kNativeProbe, {{"report", "(I", fn}}},
        {"null function", kNativeProbe, {{"report", "(I)V", nullptr}}},
        {"nothing to register", kNativeProbe, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(JniJavaBridge::registerNatives(c.className, c.methods));
        EXPECT_FALSE(JniJavaBridge::exceptionPending());
    }
    // None of that stopped the right registration.
    EXPECT_TRUE(JniJavaBridge::registerNatives(kNativeProbe, {{"report", "(I)V", fn}}));
    EXPECT_TRUE(callVoid(*bridge, "fire", "(I)V", {int32_t{1}}, kNativeProbe));
    EXPECT_EQ(g_reported.load(), 3);
}

TEST_F(JniBridgeTest, BridgesShareOneVm) {
    auto other = makeJniBridge();
    EXPECT_EQ(callString(*other, "echo", "(I)Ljava/lang/String;", {7}), "echo 7");
    JavaMethodInfo info;
    // Stores the string through one bridge so that the other can read it back below, which works
    // only if both talk to the same loaded class.
    ASSERT_TRUE(bridge->getStaticMethodInfo(info, kProbe, "setValue", "(Ljava/lang/String;)V"));
    eng::JavaRef s = bridge->newStringUTF(info, "shared");
    EXPECT_TRUE(bridge->callStaticVoidMethod(info, {s}));
    bridge->deleteLocalRef(info, s);
    bridge->deleteLocalRef(info, info.classRef);
    EXPECT_EQ(callString(*other, "getValue", kStringGetter), "shared");
    EXPECT_TRUE(JniJavaBridge::vmRunning());
    EXPECT_EQ(JniJavaBridge::vmError(), "");
}

TEST_F(JniBridgeTest, AnyThreadMayCallAndIsDetachedWhenItEnds) {
    constexpr int kThreads = 4, kCalls = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i)
                if (!callVoid(*bridge, "ping", "()V")) ++failures;
            // Asked on the worker itself, because a pending exception is visible only on the
            // thread it was raised on.
            if (JniJavaBridge::exceptionPending()) ++failures;
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // 4 threads with 25 calls each make 100, so a lost or refused call shows in the total.
    EXPECT_EQ(callString(*bridge, "pingCount", kStringGetter), std::to_string(kThreads * kCalls));
    // Looks for threads still carrying this name once the workers are joined. Zero means they were
    // detached from the VM when they ended.
    EXPECT_EQ(callString(*bridge, "threadsNamed", "(Ljava/lang/String;)Ljava/lang/String;",
                         {std::string("vestrimo-native")}),
              "0");
}

// JNI local references are valid only on the thread that made them, so the bridge has to refuse an
// info used elsewhere before it passes anything to the VM.
TEST_F(JniBridgeTest, AnInfoIsOnlyGoodOnItsOwnThread) {
    JavaMethodInfo info;
    ASSERT_TRUE(bridge->getStaticMethodInfo(info, kProbe, "takeString", "(Ljava/lang/String;)V"));
    eng::JavaRef mine = bridge->newStringUTF(info, "main");
    bool called = true;
    // Any address that is not null will do. The check below then proves that newStringUTF returned
    // null on the worker, and not that it was left unset.
    eng::JavaRef theirs = &called;
    std::thread([&] {
        called = bridge->callStaticVoidMethod(info, {mine});
        theirs = bridge->newStringUTF(info, "worker");
    }).join();
    EXPECT_FALSE(called);
    EXPECT_EQ(theirs, nullptr);
    // "null" means no string was stored since the reset, so the refused call did not reach Java.
    EXPECT_EQ(callString(*bridge, "lastStringUnits", kStringGetter), "null");
    // Back on the thread that owns them, the references are still good and are released in the
    // usual way.
    bridge->deleteLocalRef(info, mine);
    bridge->deleteLocalRef(info, info.classRef);
}

} // namespace
} // namespace bridge_test
