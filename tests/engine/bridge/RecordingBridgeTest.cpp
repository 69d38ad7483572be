/*
 * Runs the shared bridge contract against the recording bridge, then checks what that bridge adds:
 * its call log, its handlers, its count of live references and its changeable method table. The
 * pattern is to register methods, look one up to get an info holding a class reference, call
 * through that info, and give every reference back. The fixture collects trace events as text, so
 * a test can compare log and trace after the same calls. The sink and the installed bridge are
 * global, and the fixture resets both after each test.
 */
#include "BridgeContract.h"
#include "RecordingBackend.h"

#include "engine/base/Trace.h"
#include "engine/bridge/recording/RecordingJavaBridge.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace bridge_test {

// Instantiates the typed contract suite with RecordingBackend as its single backend type.
INSTANTIATE_TYPED_TEST_SUITE_P(Recording, BridgeContract, ::testing::Types<RecordingBackend>);

namespace {

using eng::JavaCallRecord;
using eng::JavaResult;
using eng::RecordingJavaBridge;
using Args = std::vector<JavaValue>;

const std::string kSdk = "com/sdk/test/Sdk";

class RecordingBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink captures this, so it must not stay set once the fixture is gone.
        eng::Trace::setSink([this](const eng::TraceEvent& e) { trace.push_back(e.kind + " " + e.details); });
    }
    void TearDown() override {
        eng::Trace::setSink({});
        // Installing null brings back the default instance, so a bridge installed by one test
        // cannot reach the next.
        eng::JavaBridge::install(nullptr);
    }

    // Look up, call as void with the values, release; what callStaticVoidMethod said.
    bool call(RecordingJavaBridge& b, const std::string& method, const std::string& sig, const Args& values) {
        JavaMethodInfo info;
        // A failed lookup ends here, with nothing to release.
        if (!b.getStaticMethodInfo(info, kSdk, method, sig)) return false;
        std::vector<JavaArg> args;
        for (const JavaValue& v : values) {
            // Ints cross as they are, while strings first become references made by this bridge. A
            // value of another kind would make std::get throw.
            if (auto* i = std::get_if<int32_t>(&v))
                args.emplace_back(*i);
            else
                args.emplace_back(b.newStringUTF(info, std::get<std::string>(v)));
        }
        bool ok = b.callStaticVoidMethod(info, args);
        // The strings go back before the class reference, because releasing needs an info that
        // still belongs to the bridge. This also runs after a refused or throwing call, so no path
        // through the helper leaves a reference alive.
        for (const JavaArg& a : args)
            if (auto* r = std::get_if<eng::JavaRef>(&a)) b.deleteLocalRef(info, *r);
        b.deleteLocalRef(info, info.classRef);
        return ok;
    }

    std::vector<std::string> trace;
};

TEST_F(RecordingBridgeTest, LogHoldsExactlyTheCallsThatReachedAMethod) {
    RecordingJavaBridge b;
    // Without a handler the call simply succeeds and is logged.
    b.addMethod(kSdk, "show", "(ILjava/lang/String;)V");
    b.addMethod(kSdk, "boom", "()V", [](const Args&) -> JavaResult { return eng::javaThrow; });

    EXPECT_TRUE(call(b, "show", "(ILjava/lang/String;)V", {3, std::string("top")}));
    EXPECT_FALSE(call(b, "boom", "()V", {}));                     // reached, threw
    EXPECT_FALSE(call(b, "absent", "()V", {}));                   // not found
    EXPECT_FALSE(call(b, "show", "(ILjava/lang/String;)V", {3})); // refused: missing argument

    // Of the four calls two are logged: a throwing method was still reached, whereas a failed
    // lookup and a refused argument list were not.
    const std::vector<JavaCallRecord> expected = {
        {kSdk, "show", "(ILjava/lang/String;)V", {3, std::string("top")}},
        {kSdk, "boom", "()V", {}},
    };
    EXPECT_EQ(b.calls(), expected);
    // The trace differs from the log in one point: the failed lookup leaves a java-missing line.
    // The refused call leaves nothing in either.
    EXPECT_EQ(trace, (std::vector<std::string>{"java " + kSdk + " show (ILjava/lang/String;)V 3 \"top\"",
                                               "java " + kSdk + " boom ()V",
                                               "java-missing " + kSdk + " absent ()V"}));
    b.clearCalls();
    EXPECT_TRUE(b.calls().empty());
}

TEST_F(RecordingBridgeTest, HandlerSeesArgumentsAndChoosesTheResult) {
    RecordingJavaBridge b;
    Args seen;
    b.addMethod(kSdk, "height", "(I)Ljava/lang/String;", [&seen](const Args& a) -> JavaResult {
        seen = a;
        return "50";
    });
    b.addMethod(kSdk, "none", "()Ljava/lang/String;"); // no handler: a null string
    b.addMethod(kSdk, "bad", "()Ljava/lang/String;",
                [](const Args&) -> JavaResult { return eng::javaThrow; });

    struct Case {
        std::string method, sig;
        std::vector<JavaArg> args;
        std::string result;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"height", "(I)Ljava/lang/String;", {int32_t{9}}, "50", true},
        {"none", "()Ljava/lang/String;", {}, "", true},
        {"bad", "()Ljava/lang/String;", {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        JavaMethodInfo info;
        ASSERT_TRUE(b.getStaticMethodInfo(info, kSdk, c.method, c.sig));
        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // the test.
        bool ok = !c.ok;
        // A null string and a throw both come back as empty text, and the flag alone tells them
        // apart.
        EXPECT_EQ(b.callStaticStringMethod(info, c.args, &ok), c.result);
        EXPECT_EQ(ok, c.ok);
        b.deleteLocalRef(info, info.classRef);
    }
    // The handler's copy is still {9}, since the other two methods do not touch it.
    EXPECT_EQ(seen, Args{9});
}

TEST_F(RecordingBridgeTest, LiveReferencesShowForgottenDeletes) {
    RecordingJavaBridge b;
    b.addMethod(kSdk, "event", "(Ljava/lang/String;)V");
    JavaMethodInfo info;
    ASSERT_TRUE(b.getStaticMethodInfo(info, kSdk, "event", "(Ljava/lang/String;)V"));
    eng::JavaRef s = b.newStringUTF(info, "level_1");
    // One reference is the class from the lookup, the other is the string.
    EXPECT_EQ(b.liveRefCount(), 2u);
    EXPECT_TRUE(b.callStaticVoidMethod(info, {s}));
    b.deleteLocalRef(info, s);
    EXPECT_EQ(b.liveRefCount(), 1u);
    // A deleted string is no argument any more.
    EXPECT_FALSE(b.callStaticVoidMethod(info, {s}));
    b.deleteLocalRef(info, s); // twice is harmless
    b.deleteLocalRef(info, info.classRef);
    EXPECT_EQ(b.liveRefCount(), 0u);
    // Nor does a call go through a class reference already given back.
    eng::JavaRef t = b.newStringUTF(info, "x");
    EXPECT_FALSE(b.callStaticVoidMethod(info, {t}));
    b.deleteLocalRef(info, t);
    // A class reference is not a string.
    JavaMethodInfo again;
    ASSERT_TRUE(b.getStaticMethodInfo(again, kSdk, "event", "(Ljava/lang/String;)V"));
    EXPECT_FALSE(b.callStaticVoidMethod(again, {again.classRef}));
    b.deleteLocalRef(again, again.classRef);
    // Four calls were tried, and the three refused ones left no record.
    EXPECT_EQ(b.calls().size(), 1u);
    EXPECT_EQ(b.liveRefCount(), 0u);
}

TEST_F(RecordingBridgeTest, InfosAndReferencesDoNotCrossBridges) {
    RecordingJavaBridge a, b;
    a.addMethod(kSdk, "event", "(Ljava/lang/String;)V");
    b.addMethod(kSdk, "event", "(Ljava/lang/String;)V");
    JavaMethodInfo ia, ib;
    ASSERT_TRUE(a.getStaticMethodInfo(ia, kSdk, "event", "(Ljava/lang/String;)V"));
    ASSERT_TRUE(b.getStaticMethodInfo(ib, kSdk, "event", "(Ljava/lang/String;)V"));
    eng::JavaRef sa = a.newStringUTF(ia, "a");
    // A foreign info yields no string, and the next two checks show that either a foreign info or
    // a foreign argument is enough to refuse a call.
    EXPECT_EQ(b.newStringUTF(ia, "a"), nullptr);
    EXPECT_FALSE(b.callStaticVoidMethod(ia, {sa}));
    EXPECT_FALSE(b.callStaticVoidMethod(ib, {sa}));
    b.deleteLocalRef(ia, ib.classRef); // someone else's info: ignored
    // The one live reference is the class reference in ib, so the refused newStringUTF added none.
    EXPECT_EQ(b.liveRefCount(), 1u);
    EXPECT_TRUE(a.callStaticVoidMethod(ia, {sa}));
    EXPECT_EQ(a.calls().size(), 1u);
}

TEST_F(RecordingBridgeTest, TableCanChangeAndRejectsBadSignatures) {
    RecordingJavaBridge b;
    // Q is not a type letter, and the next line fails because class names need slashes instead of
    // dots.
    EXPECT_THROW(b.addMethod(kSdk, "x", "(Q)V"), std::invalid_argument);
    EXPECT_THROW(b.addMethod("com.sdk.Dotted", "x", "()V"), std::invalid_argument);
    int which = 0;
    b.addMethod(kSdk, "m", "()V", [&which](const Args&) -> JavaResult {
        which = 1;
        return {};
    });
    // Registering the same class, name and signature again replaces the handler, so which ends up
    // as 2.
    b.addMethod(kSdk, "m", "()V", [&which](const Args&) -> JavaResult {
        which = 2;
        return {};
    });
    EXPECT_TRUE(b.hasMethod(kSdk, "m", "()V"));
    EXPECT_TRUE(call(b, "m", "()V", {}));
    EXPECT_EQ(which, 2);
    b.removeMethod(kSdk, "m", "()V");
    EXPECT_FALSE(b.hasMethod(kSdk, "m", "()V"));
    EXPECT_FALSE(call(b, "m", "()V", {}));
}

TEST_F(RecordingBridgeTest, HandlerMayCallBackIntoTheBridge) {
    RecordingJavaBridge b;
    b.addMethod(kSdk, "inner", "(I)V");
    b.addMethod(kSdk, "outer", "(Ljava/lang/String;)V", [&](const Args& a) -> JavaResult {
        for (int32_t i = 0; i < 20; ++i)
            call(b, "inner", "(I)V", {i}); // grows the log under our feet
        // The arguments must still be intact after twenty nested calls have been logged. The
        // handler then removes its own entry while it is running.
        EXPECT_EQ(a, Args{std::string("hello")});
        b.removeMethod(kSdk, "outer", "(Ljava/lang/String;)V");
        return {};
    });
    EXPECT_TRUE(call(b, "outer", "(Ljava/lang/String;)V", {std::string("hello")}));
    // One outer call plus twenty inner ones. The outer call is at the front, so it is logged
    // before its handler runs.
    ASSERT_EQ(b.calls().size(), 21u);
    EXPECT_EQ(b.calls().front().args, Args{std::string("hello")});
    EXPECT_EQ(b.calls().back().args, Args{19});
    EXPECT_EQ(b.liveRefCount(), 0u);
}

TEST_F(RecordingBridgeTest, DefaultInstanceFindsNothingUntilOneIsInstalled) {
    JavaMethodInfo info;
    EXPECT_FALSE(eng::JavaBridge::instance().getStaticMethodInfo(info, kSdk, "moreApps", "()V"));
    auto installed = std::make_unique<RecordingJavaBridge>();
    installed->addMethod(kSdk, "moreApps", "()V");
    // Ownership moves into install, so this plain pointer stays only for comparing identity, and
    // it dangles after install(nullptr).
    RecordingJavaBridge* raw = installed.get();
    eng::JavaBridge::install(std::move(installed));
    EXPECT_EQ(&eng::JavaBridge::instance(), raw);
    EXPECT_TRUE(eng::JavaBridge::instance().getStaticMethodInfo(info, kSdk, "moreApps", "()V"));
    eng::JavaBridge::instance().deleteLocalRef(info, info.classRef);
    eng::JavaBridge::install(nullptr);
    EXPECT_FALSE(eng::JavaBridge::instance().getStaticMethodInfo(info, kSdk, "moreApps", "()V"));
    // Two misses, one before and one after the installed bridge. The successful lookup in between
    // writes no line.
    EXPECT_EQ(trace, (std::vector<std::string>{"java-missing " + kSdk + " moreApps ()V",
                                               "java-missing " + kSdk + " moreApps ()V"}));
}

} // namespace
} // namespace bridge_test
