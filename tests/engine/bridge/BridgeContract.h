// The behaviour every Java bridge backend must show, as one typed test suite.
// Each test binary instantiates it with its backend: a Backend type has
//   std::unique_ptr<eng::JavaBridge> make();  // a bridge that can reach vestrimo/test/BridgeProbe
//   bool exceptionPending();                  // whether a Java exception is pending on this thread
// The probe's Java source is java/vestrimo/test/BridgeProbe.java beside this file.
#pragma once

#include "engine/base/Trace.h"
#include "engine/bridge/JavaBridge.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bridge_test {

using eng::JavaArg;
using eng::JavaMethodInfo;
using eng::JavaValue;

// Class names use slashes, as JNI wants them; the lookup test checks that the dotted form is
// refused.
inline const std::string kProbe = "vestrimo/test/BridgeProbe";
// The signature of a method without parameters that returns a String, shared by the probe's
// getters.
inline const std::string kStringGetter = "()Ljava/lang/String;";

// The fixture for each backend. Tests act through callVoid and callString, which do a complete
// round with the bridge, then read the effect back in two ways: from the trace, and from the
// probe's getters on the Java side. Inside the tests its members need this->, because the base
// class depends on the template parameter.
template <class Backend> class BridgeContract : public ::testing::Test {
  protected:
    void SetUp() override {
        bridge_ = backend_.make();
        ASSERT_NE(bridge_, nullptr);
        // The probe keeps its state in Java, where it can outlive a bridge, so each test starts by
        // clearing it. This happens before the sink is set, so the reset leaves no line in trace_.
        ASSERT_TRUE(callVoid("reset", "()V", {}));
        // Joins kind and details with a space, and leaves the space out when there are no details,
        // so a test can compare whole lines.
        eng::Trace::setSink([this](const eng::TraceEvent& e) {
            trace_.push_back(e.details.empty() ? e.kind : e.kind + " " + e.details);
        });
    }
    // The sink holds this, so it has to go before the fixture does.
    void TearDown() override { eng::Trace::setSink({}); }

    // Strings become references made for this info; ints pass as they are.
    std::vector<JavaArg> makeArgs(const JavaMethodInfo& info, const std::vector<JavaValue>& values) {
        std::vector<JavaArg> args;
        for (const JavaValue& v : values) {
            if (const int32_t* i = std::get_if<int32_t>(&v)) {
                args.emplace_back(*i);
            } else {
                // Takes the other alternative for granted: a JavaValue that is not an int must be
                // a string, or std::get throws.
                eng::JavaRef ref = bridge_->newStringUTF(info, std::get<std::string>(v));
                // EXPECT and not ASSERT, because a gtest ASSERT can't be used in a function that
                // returns a value. A null reference would still be passed on to the call.
                EXPECT_NE(ref, nullptr);
                args.emplace_back(ref);
            }
        }
        return args;
    }
    // Gives back the string references and the class reference that the lookup left in info. After
    // this neither args nor info may be used for another call.
    void release(const JavaMethodInfo& info, const std::vector<JavaArg>& args) {
        for (const JavaArg& a : args)
            if (const eng::JavaRef* ref = std::get_if<eng::JavaRef>(&a)) bridge_->deleteLocalRef(info, *ref);
        bridge_->deleteLocalRef(info, info.classRef);
    }

    // The round every caller makes: look up, make the strings, call, release every reference.
    bool callVoid(const std::string& method, const std::string& signature,
                  const std::vector<JavaValue>& values) {
        JavaMethodInfo info;
        // Nothing to release on this path, as a failed lookup leaves classRef null.
        if (!bridge_->getStaticMethodInfo(info, kProbe, method, signature)) return false;
        std::vector<JavaArg> args = makeArgs(info, values);
        // The result is kept until the references are released, so a refused or throwing call
        // gives them back too.
        bool ok = bridge_->callStaticVoidMethod(info, args);
        release(info, args);
        return ok;
    }
    std::string callString(const std::string& method, const std::string& signature,
                           const std::vector<JavaValue>& values, bool* ok) {
        JavaMethodInfo info;
        *ok = false;
        // The marker keeps a failed lookup apart from a failed call, which yields an empty string.
        // In both cases *ok is false.
        if (!bridge_->getStaticMethodInfo(info, kProbe, method, signature)) return "<missing>";
        std::vector<JavaArg> args = makeArgs(info, values);
        std::string out = bridge_->callStaticStringMethod(info, args, ok);
        release(info, args);
        return out;
    }

    // What one of the probe's getters says, read without leaving lines in the trace.
    std::string probe(const std::string& getter) {
        // Sets the trace gathered so far aside and puts it back at the end, which drops the line
        // written by the getter call. A test may therefore probe first and check the trace
        // afterwards.
        std::vector<std::string> saved = std::move(trace_);
        bool ok = false;
        std::string value = callString(getter, kStringGetter, {}, &ok);
        EXPECT_TRUE(ok) << getter;
        trace_ = std::move(saved);
        return value;
    }
    // Reads and empties in one step, so each check covers only what happened since the last one.
    std::vector<std::string> takeTrace() { return std::exchange(trace_, {}); }

    // Declared before bridge_, so it is destroyed after it and the backend outlives the bridge it
    // made.
    Backend backend_;
    std::unique_ptr<eng::JavaBridge> bridge_;
    std::vector<std::string> trace_;
};

TYPED_TEST_SUITE_P(BridgeContract);

// A lookup must match class, name, parameters, result and staticness together. When it fails it
// has to leave no Java exception pending, because a pending one would spoil the next JNI call.
TYPED_TEST_P(BridgeContract, LookupFindsOnlyMatchingStaticMethods) {
    struct Case {
        std::string className, method, signature;
        bool found;
        std::string traced = {}; // the method as the trace shows it, when not as it is
    };
    // The row with the embedded NUL passes its length, 6, because building a string from the bare
    // literal would stop after "ping". A bridge that cut the name there would find the real ping
    // and wrongly report success.
    const std::vector<Case> cases = {
        {kProbe, "ping", "()V", true},
        {kProbe, "takeInt", "(I)V", true},
        {kProbe, "takeBox", "(IIII)V", true},
        {kProbe, "takeString", "(Ljava/lang/String;)V", true},
        {kProbe, "getValue", "()Ljava/lang/String;", true},
        {kProbe, "echo", "(I)Ljava/lang/String;", true},
        {"vestrimo/test/NoSuchClass", "ping", "()V", false},
        {kProbe, "noSuchMethod", "()V", false},
        {kProbe, "ping", "(I)V", false},                     // wrong parameters
        {kProbe, "getValue", "()V", false},                  // wrong result
        {kProbe, "instanceOnly", "()V", false},              // not static
        {"vestrimo.test.BridgeProbe", "ping", "()V", false}, // dotted, not slash form
        {"", "ping", "()V", false},
        {kProbe, "ping", "", false},
        {kProbe, "ping", "()", false},                                   // malformed
        {kProbe, std::string("ping\0x", 6), "()V", false, "ping\\x00x"}, // a NUL must not cut the name short
        {"vestrimo/test/FailingInit", "ping", "()V", false},             // static initializer throws
    };
    // The probe is reset once in SetUp and not per row, so the count rises by one ping per row,
    // whether the row's own lookup succeeded or not.
    int expectedPings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className + " " + c.method + " " + c.signature);
        JavaMethodInfo info;
        info.found = !c.found; // must be overwritten
        bool found = this->bridge_->getStaticMethodInfo(info, c.className, c.method, c.signature);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(info.found, c.found);
        // The names asked for are stored in the info even when nothing was found, so a caller can
        // still say what was missing.
        EXPECT_EQ(info.className, c.className);
        EXPECT_EQ(info.methodName, c.method);
        EXPECT_EQ(info.signature, c.signature);
        EXPECT_FALSE(this->backend_.exceptionPending());
        if (c.found) {
            EXPECT_NE(info.classRef, nullptr);
            EXPECT_NE(info.methodId, nullptr);
            EXPECT_TRUE(this->takeTrace().empty()); // a lookup alone is not a call
            // This test uses the bridge directly, without the helpers, so it has to release the
            // class reference itself.
            this->bridge_->deleteLocalRef(info, info.classRef);
        } else {
            EXPECT_EQ(info.classRef, nullptr);
            std::string method = c.traced.empty() ? c.method : c.traced;
            // A failed lookup writes exactly one line, with the name in escaped form where it
            // holds unprintable characters.
            EXPECT_EQ(this->takeTrace(), std::vector<std::string>{"java-missing " + c.className + " " +
                                                                  method + " " + c.signature});
        }
        // Whatever the lookup did, the next call works.
        EXPECT_TRUE(this->callVoid("ping", "()V", {}));
        // Throws away the line of the ping just made, so the next row's checks start from an empty
        // trace.
        this->takeTrace();
        EXPECT_EQ(this->probe("pingCount"), std::to_string(++expectedPings));
    }
}

// Checks each call from both ends: the trace shows what was sent, the getter what Java received.
TYPED_TEST_P(BridgeContract, VoidCallsDeliverTheirArguments) {
    struct Case {
        std::string method, signature;
        std::vector<JavaValue> args;
        std::string getter, arrived, trace;
    };
    const std::string p = "java " + kProbe + " ";
    // Ints are traced in decimal, strings in quotes. Quotes, backslashes and control characters
    // are escaped there, so a newline can't split a trace line, while UTF-8 text such as the bytes
    // C3 A9 is shown as it is. The getter must return the text unescaped. The int rows include
    // both ends of the 32-bit range.
    const std::vector<Case> cases = {
        {"ping", "()V", {}, "pingCount", "1", p + "ping ()V"},
        {"takeInt", "(I)V", {-7}, "lastInt", "-7", p + "takeInt (I)V -7"},
        {"takeInt", "(I)V", {INT32_MIN}, "lastInt", "-2147483648", p + "takeInt (I)V -2147483648"},
        {"takeBox",
         "(IIII)V",
         {10, -20, INT32_MAX, 0},
         "lastBox",
         "10 -20 2147483647 0",
         p + "takeBox (IIII)V 10 -20 2147483647 0"},
        {"takeString",
         "(Ljava/lang/String;)V",
         {std::string("say \"hi\" \\ now")},
         "lastString",
         "say \"hi\" \\ now",
         p + "takeString (Ljava/lang/String;)V \"say \\\"hi\\\" \\\\ now\""},
        {"takeString",
         "(Ljava/lang/String;)V",
         {std::string("two\nlines\t\x01")},
         "lastString",
         "two\nlines\t\x01",
         p + "takeString (Ljava/lang/String;)V \"two\\nlines\\t\\x01\""},
        {"takeString",
         "(Ljava/lang/String;)V",
         {std::string("caf\xC3\xA9")},
         "lastString",
         "caf\xC3\xA9",
         p + "takeString (Ljava/lang/String;)V \"caf\xC3\xA9\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " -> " + c.arrived);
        // Clears what the previous row stored, so a call that did not arrive can't pass on an old
        // value. The next line then drops the trace of the reset.
        ASSERT_TRUE(this->callVoid("reset", "()V", {}));
        this->takeTrace();
        EXPECT_TRUE(this->callVoid(c.method, c.signature, c.args));
        EXPECT_EQ(this->takeTrace(), std::vector<std::string>{c.trace});
        EXPECT_EQ(this->probe(c.getter), c.arrived);
        EXPECT_FALSE(this->backend_.exceptionPending());
    }
}

// Strings cross as UTF-16, and units lists the code units Java saw, in hex. F0 9F 98 80 is
// U+1F600: less 10000 that leaves F600, whose top ten bits give d83d and whose low ten bits give
// de00. JNI's own modified UTF-8 writes both that character and NUL differently from plain UTF-8,
// so handing the bytes over unconverted would not do.
TYPED_TEST_P(BridgeContract, StringArgumentsKeepEveryCharacter) {
    struct Case {
        std::string name, text, units, back;
    };
    // Malformed input is replaced and not refused, so the call still succeeds and back differs
    // from text. The cut-off E2 82 is a valid beginning and becomes one fffd. In ED A0 80 the
    // second byte may not follow ED, so each of the three bytes is replaced separately.
    const std::vector<Case> cases = {
        {"empty", "", "", ""},
        {"ascii", "abc", "0061 0062 0063", "abc"},
        {"latin", "\xC3\xA9", "00e9", "\xC3\xA9"},
        {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC", "65e5 672c", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"outside the BMP", "\xF0\x9F\x98\x80", "d83d de00", "\xF0\x9F\x98\x80"},
        {"embedded NUL", std::string("a\0b", 3), "0061 0000 0062", std::string("a\0b", 3)},
        {"stray byte", "\xFF", "fffd", "\xEF\xBF\xBD"},
        {"truncated sequence", "x\xE2\x82", "0078 fffd", "x\xEF\xBF\xBD"},
        {"encoded surrogate", "\xED\xA0\x80", "fffd fffd fffd", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(this->callVoid("takeString", "(Ljava/lang/String;)V", {c.text}));
        EXPECT_EQ(this->probe("lastStringUnits"), c.units);
        EXPECT_EQ(this->probe("lastString"), c.back);
    }
    // A long string is not cut.
    std::string longText(100000, 'x');
    ASSERT_TRUE(this->callVoid("takeString", "(Ljava/lang/String;)V", {longText}));
    EXPECT_EQ(this->probe("lastString"), longText);
}

// A null result and an empty string look the same to the caller, but both are successes: ok stays
// the one sign of failure.
TYPED_TEST_P(BridgeContract, StringResultsReadAsUtf8AndNullAsEmpty) {
    struct Case {
        std::string name;
        std::vector<std::string> stored; // given to setValue first
        std::string method, signature;
        std::vector<JavaValue> args;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"echo", {}, "echo", "(I)Ljava/lang/String;", {42}, "echo 42"},
        {"echo negative", {}, "echo", "(I)Ljava/lang/String;", {-1}, "echo -1"},
        {"null result", {}, "nothing", kStringGetter, {}, ""},
        {"never set", {}, "getValue", kStringGetter, {}, ""},
        {"set", {"YES"}, "getValue", kStringGetter, {}, "YES"},
        {"set twice", {"no", "YES"}, "getValue", kStringGetter, {}, "YES"},
        {"non-ASCII",
         {"\xC3\xBC\xF0\x9F\x98\x80"},
         "getValue",
         kStringGetter,
         {},
         "\xC3\xBC\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the stored value back to unset, which the "never set" row relies on after rows that
        // stored something.
        ASSERT_TRUE(this->callVoid("reset", "()V", {}));
        for (const std::string& s : c.stored)
            ASSERT_TRUE(this->callVoid("setValue", "(Ljava/lang/String;)V", {s}));
        this->takeTrace();
        bool ok = false;
        // Of the stored values the last one counts, so "set twice" reads YES and not no.
        EXPECT_EQ(this->callString(c.method, c.signature, c.args, &ok), c.result);
        EXPECT_TRUE(ok);
        // A call that returns a string is traced once, at the call; reading the result adds no
        // second line.
        EXPECT_EQ(this->takeTrace().size(), 1u);
    }
}

// An exception thrown by Java turns into a false result and is cleared before the bridge returns.
// The call is traced all the same, unlike the misfits refused in the next test.
TYPED_TEST_P(BridgeContract, ThrownExceptionFailsOnlyThatCall) {
    EXPECT_FALSE(this->callVoid("fail", "()V", {}));
    EXPECT_FALSE(this->backend_.exceptionPending());
    EXPECT_EQ(this->takeTrace(),
              std::vector<std::string>{"java " + kProbe + " fail ()V"}); // it did reach Java

    EXPECT_TRUE(this->callVoid("ping", "()V", {}));
    EXPECT_EQ(this->probe("pingCount"), "1");

    // Starts as true, so the check below proves that the failing call really wrote to it.
    bool ok = true;
    EXPECT_EQ(this->callString("failString", kStringGetter, {}, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(this->backend_.exceptionPending());
    EXPECT_EQ(this->callString("echo", "(I)Ljava/lang/String;", {5}, &ok), "echo 5");
    EXPECT_TRUE(ok);
}

// The bridge compares the arguments and the result type with the signature before it calls Java,
// since JNI itself would take mismatched arguments and misbehave. A refused call leaves no trace
// line, no exception and no change in the probe.
TYPED_TEST_P(BridgeContract, CallsThatDoNotFitAreRefusedUntouched) {
    struct Case {
        std::string name, method, signature;
        bool asString; // called through callStaticStringMethod
        std::vector<JavaValue> args;
    };
    const std::vector<Case> cases = {
        {"argument to a method without", "ping", "()V", false, {1}},
        {"argument missing", "takeInt", "(I)V", false, {}},
        {"string for an int", "takeInt", "(I)V", false, {std::string("7")}},
        {"int for a string", "takeString", "(Ljava/lang/String;)V", false, {7}},
        {"too few ints", "takeBox", "(IIII)V", false, {1, 2, 3}},
        {"too many ints", "takeBox", "(IIII)V", false, {1, 2, 3, 4, 5}},
        {"void method read as a string", "ping", "()V", true, {}},
        {"string method called as void", "echo", "(I)Ljava/lang/String;", false, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->takeTrace();
        bool ok = true;
        if (c.asString) {
            EXPECT_EQ(this->callString(c.method, c.signature, c.args, &ok), "");
            EXPECT_FALSE(ok);
        } else {
            EXPECT_FALSE(this->callVoid(c.method, c.signature, c.args));
        }
        EXPECT_TRUE(this->takeTrace().empty());
        EXPECT_FALSE(this->backend_.exceptionPending());
    }
    // Looked at once after all rows: the probe was reset in SetUp, so a single refused call that
    // got through would show here.
    EXPECT_EQ(this->probe("pingCount"), "0");
    EXPECT_EQ(this->probe("lastInt"), "");
    EXPECT_EQ(this->probe("lastBox"), "");
    EXPECT_EQ(this->probe("lastStringUnits"), "null");

    // A null reference is not a string.
    JavaMethodInfo info;
    // Done by hand, because the helpers make a real reference for every string and have no way to
    // pass a null one.
    ASSERT_TRUE(this->bridge_->getStaticMethodInfo(info, kProbe, "takeString", "(Ljava/lang/String;)V"));
    EXPECT_FALSE(this->bridge_->callStaticVoidMethod(info, {eng::JavaRef{nullptr}}));
    this->bridge_->deleteLocalRef(info, info.classRef);

    // Nor is an info whose lookup failed a way in.
    JavaMethodInfo missing;
    // No release afterwards, because a failed lookup hands out no class reference.
    EXPECT_FALSE(this->bridge_->getStaticMethodInfo(missing, kProbe, "nope", "()V"));
    EXPECT_FALSE(this->bridge_->callStaticVoidMethod(missing, {}));
    bool ok = true;
    EXPECT_EQ(this->bridge_->callStaticStringMethod(missing, {}, &ok), "");
    EXPECT_FALSE(ok);
    // Just the lookup's line. The null reference call and the two calls on the failed info wrote
    // nothing.
    EXPECT_EQ(this->takeTrace(), std::vector<std::string>{"java-missing " + kProbe + " nope ()V"});
    EXPECT_EQ(this->probe("lastStringUnits"), "null");
}

// gtest wants each test of the suite named here, and reports a TYPED_TEST_P that is missing from
// the list. A new test has to be added in both places.
REGISTER_TYPED_TEST_SUITE_P(BridgeContract, LookupFindsOnlyMatchingStaticMethods,
                            VoidCallsDeliverTheirArguments, StringArgumentsKeepEveryCharacter,
                            StringResultsReadAsUtf8AndNullAsEmpty, ThrownExceptionFailsOnlyThatCall,
                            CallsThatDoNotFitAreRefusedUntouched);

} // namespace bridge_test
