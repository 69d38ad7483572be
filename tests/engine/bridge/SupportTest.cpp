/*
 * Checks the helpers a Java bridge relies on: parsing method signatures, matching arguments
 * against them, formatting calls for the trace, and converting between UTF-8 and UTF-16. The tests
 * are tables of input and expected output, run in a loop with the input or a case name attached to
 * failures. The helpers are called directly, so neither a bridge nor a Java VM takes part.
 */
#include "engine/bridge/JavaCallSupport.h"
#include "engine/bridge/Utf16.h"

#include <gtest/gtest.h>

namespace {

using eng::JavaArg;
using eng::JavaRef;

// Parameters come back as one string each, with array brackets kept on the type they belong to. In
// the last case "[I[[Ljava/lang/Object;JZ" splits into four parameters.
TEST(JavaSignature, ParsesParametersAndResult) {
    struct Case {
        std::string text;
        std::vector<std::string> params;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"()V", {}, "V"},
        {"(I)V", {"I"}, "V"},
        {"(IIII)V", {"I", "I", "I", "I"}, "V"},
        {"(Ljava/lang/String;)V", {"Ljava/lang/String;"}, "V"},
        {"()Ljava/lang/String;", {}, "Ljava/lang/String;"},
        {"(I)Ljava/lang/String;", {"I"}, "Ljava/lang/String;"},
        {"([I[[Ljava/lang/Object;JZ)[B", {"[I", "[[Ljava/lang/Object;", "J", "Z"}, "[B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto sig = eng::parseJavaSignature(c.text);
        // An assertion, since the lines after it dereference the result.
        ASSERT_TRUE(sig.has_value());
        EXPECT_EQ(sig->params, c.params);
        EXPECT_EQ(sig->result, c.result);
    }
}

TEST(JavaSignature, RejectsMalformedText) {
    // Covers absent parts, text after the result, V as a parameter, an unknown letter, a bracket
    // without an element type, and class names that are empty, dotted, unterminated or have an
    // empty segment.
    for (std::string text : {"", "V", "()", "(", "I)V", "(V)V", "(Q)V", "(L;)V", "(Ljava/lang/String)V",
                             "(Ljava.lang.String;)V", "()VV", "()V ", "(I)", "([)V", "()L/a;", "(La//b;)V"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(eng::parseJavaSignature(text).has_value());
    }
}

TEST(JavaSignature, ArgumentsMustFitOneForOne) {
    // Its address merely provides a reference that is not null. A null reference is refused even
    // where a string is expected.
    int dummy = 0;
    JavaRef ref = &dummy;
    struct Case {
        std::string sig;
        std::vector<JavaArg> args;
        bool fits;
    };
    // A reference stands for a string here, so it fits String and also Object and CharSequence,
    // which a Java String can be passed as.
    const std::vector<Case> cases = {
        {"()V", {}, true},
        {"()V", {int32_t{1}}, false},
        {"(I)V", {int32_t{1}}, true},
        {"(I)V", {ref}, false},
        {"(I)V", {}, false},
        {"(IIII)V", {int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}}, true},
        {"(IIII)V", {int32_t{1}, int32_t{2}, int32_t{3}}, false},
        {"(Ljava/lang/String;)V", {ref}, true},
        {"(Ljava/lang/String;)V", {JavaRef{nullptr}}, false},
        {"(Ljava/lang/String;)V", {int32_t{1}}, false},
        {"(Ljava/lang/Object;)V", {ref}, true},
        {"(Ljava/lang/CharSequence;I)V", {ref, int32_t{0}}, true},
        {"(Ljava/lang/Integer;)V", {ref}, false}, // a string is no Integer
        {"([Ljava/lang/String;)V", {ref}, false},
        {"(J)V", {int32_t{1}}, false}, // only ints cross
        {"(Z)V", {int32_t{1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sig);
        auto sig = eng::parseJavaSignature(c.sig);
        ASSERT_TRUE(sig.has_value());
        EXPECT_EQ(eng::javaArgsFit(*sig, c.args), c.fits);
    }
}

TEST(JavaTrace, QuotesStringsSoTheLineCanBeReadBack) {
    struct Case {
        std::string text, quoted;
    };
    // Quotes and backslashes gain a backslash, so the two characters \" become six with the outer
    // quotes. Other control characters turn into \x and two hex digits, while UTF-8 bytes pass
    // unchanged.
    const std::vector<Case> cases = {
        {"", "\"\""},
        {"plain text", "\"plain text\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"\\\"", "\"\\\\\\\"\""},
        {"line\nbreak\r\ttab", "\"line\\nbreak\\r\\ttab\""},
        {std::string("nul\0!", 5), "\"nul\\x00!\""},
        {"\x1b\x7f", "\"\\x1b\\x7f\""},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::quoteJavaString(c.text), c.quoted) << c.quoted;
}

TEST(JavaTrace, FormatsClassMethodSignatureAndArguments) {
    eng::JavaMethodInfo info;
    info.className = "com/sdk/zindrel/ZindrelSDK";
    info.methodName = "showIconAd";
    info.signature = "(IIII)V";
    EXPECT_EQ(eng::formatJavaCall(info, {}), "com/sdk/zindrel/ZindrelSDK showIconAd (IIII)V");
    EXPECT_EQ(eng::formatJavaCall(info, {0, -5, 2147483647, std::string("a b")}),
              "com/sdk/zindrel/ZindrelSDK showIconAd (IIII)V 0 -5 2147483647 \"a b\"");
    // In a name a line break is written as \x0a, whereas inside a quoted argument it is \n. Either
    // way the trace entry stays on one line.
    info.methodName = "odd\nname";
    EXPECT_EQ(eng::formatJavaCall(info, {}), "com/sdk/zindrel/ZindrelSDK odd\\x0aname (IIII)V");
}

TEST(Utf16, DecodesUtf8AndReplacesEachMalformedPart) {
    struct Case {
        std::string name, utf8;
        std::u16string utf16;
    };
    // A sequence cut short after a valid beginning becomes one U+FFFD, as with F0 9F 98. Where the
    // second byte can never follow the first, each byte is replaced by itself, so ED A0 80 gives
    // three.
    const std::vector<Case> cases = {
        {"ascii", "Az", u"Az"},
        {"two bytes", "\xC3\xA9", u"\u00e9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20ac"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"NUL", std::string("\0", 1), std::u16string(1, u'\0')},
        {"stray continuation", "\x80x", u"\ufffdx"},
        {"overlong NUL", "\xC0\x80", u"\ufffd\ufffd"},
        {"overlong three", "\xE0\x80\x80", u"\ufffd\ufffd\ufffd"},
        {"surrogate", "\xED\xA0\x80", u"\ufffd\ufffd\ufffd"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        {"F5", "\xF5\x80", u"\ufffd\ufffd"},
        {"truncated at end", "a\xF0\x9F\x98", u"a\ufffd"},
        {"truncated before ascii", "\xE2\x82z", u"\ufffdz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eng::utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Utf16, EncodesUtf8AndReplacesLoneSurrogates) {
    struct Case {
        std::string name;
        std::u16string utf16;
        std::string utf8;
    };
    // U+1F600 is stored as D83D DE00. The same two units in reverse order form no pair, so each
    // becomes its own U+FFFD, written as EF BF BD. The x after a lone high surrogate survives.
    const std::vector<Case> cases = {
        {"mixed", u"a\u00e9\u20ac\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"NUL", std::u16string(1, u'\0'), std::string("\0", 1)},
        {"lone high", std::u16string{0xD83D, u'x'}, "\xEF\xBF\xBDx"},
        {"lone low", std::u16string{0xDE00}, "\xEF\xBF\xBD"},
        {"reversed pair", std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eng::utf16ToUtf8(c.utf16), c.utf8);
    }
}

} // namespace
