/*
 * Checks how a text script of timed events is turned into a sorted list, or into one error that
 * names the line at fault. Each line holds a time, a verb and the verb's arguments, and a # starts
 * a comment. parseScript takes the whole text and readScript a stream, and both must agree on the
 * limits for line and script length. A result carries either events or an error, so the tests look
 * at ok() before they touch either. The helpers for reading one line and one number are tested on
 * their own as well.
 */
#include "engine/runner/Script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using eng::ScriptVerb;

// A script with one fault, and the full error text expected for it, line number included.
struct BadLine {
    const char* script;
    const char* message;
};
std::ostream& operator<<(std::ostream& os, const BadLine& c) {
    return os << c.script;
}

class ScriptErrors : public testing::TestWithParam<BadLine> {};

TEST_P(ScriptErrors, NameTheLineAndKeepNoEvents) {
    auto parsed = eng::parseScript(GetParam().script);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error->text(), GetParam().message);
    EXPECT_TRUE(parsed.events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    testing::Values(
        BadLine{"1 jump 3 4", "script:1: unknown event 'jump'"},
        BadLine{"0 tap 1 2\n\n# note\n1 TAP 1 2", "script:4: unknown event 'TAP'"},
        BadLine{"tap 1 2", "script:1: time 'tap' is not a number"},
        BadLine{"1s tap 1 2", "script:1: time '1s' is not a number"},
        BadLine{"+1 tap 1 2", "script:1: time '+1' is not a number"},
        BadLine{"0x10 tap 1 2", "script:1: time '0x10' is not a number"},
        BadLine{"-0.5 tap 1 2", "script:1: time must not be negative"},
        BadLine{"nan tap 1 2", "script:1: time must be finite"},
        BadLine{"inf dump", "script:1: time must be finite"},
        BadLine{"1e999 dump", "script:1: time '1e999' is not a number"},
        BadLine{"2.5", "script:1: missing event after the time"},
        BadLine{"2.5 # a comment hides the event: tap 1 2", "script:1: missing event after the time"},
        BadLine{"1 tap 3", "script:1: 'tap' needs X and Y, got 1 field(s)"},
        BadLine{"1 down", "script:1: 'down' needs X and Y, got 0 field(s)"},
        BadLine{"1 move 1 2 3 4", "script:1: 'move' takes X, Y and a finger only, got extra '4'"},
        BadLine{"1 down 1 2 x", "script:1: 'down': finger 'x' is not a whole number from 0 to 9"},
        BadLine{"1 tap 1 2 +1", "script:1: 'tap': finger '+1' is not a whole number from 0 to 9"},
        BadLine{"1 up 1 2 99999999999",
                "script:1: 'up': finger '99999999999' is not a whole number from 0 to 9"},
        BadLine{"1 up x 2", "script:1: 'up': X 'x' is not a number"},
        BadLine{"1 cancel 3", "script:1: 'cancel' needs X and Y, got 1 field(s)"},
        BadLine{"1 cancel 1 2 3 4", "script:1: 'cancel' takes X, Y and a finger only, got extra '4'"},
        BadLine{"1 cancel 1 2 10", "script:1: 'cancel': finger '10' is not a whole number from 0 to 9"},
        BadLine{"1 cancel 1 nan", "script:1: 'cancel': Y must be finite"},
        BadLine{"1 CANCEL 1 2", "script:1: unknown event 'CANCEL'"},
        BadLine{"1 tap 1 2,5", "script:1: 'tap': Y '2,5' is not a number"},
        BadLine{"1 tap inf 2", "script:1: 'tap': X must be finite"},
        BadLine{"1 tap 1 nan", "script:1: 'tap': Y must be finite"},
        BadLine{"1 tap 1e300 2", "script:1: 'tap': X is out of range"},
        BadLine{"1 key", "script:1: 'key' needs a key name, got 0 field(s)"},
        BadLine{"1 key home", "script:1: unknown key 'home' (back, menu, enter or space)"},
        BadLine{"1 key back now", "script:1: 'key' takes a key name only, got extra 'now'"},
        BadLine{"1 background now", "script:1: 'background' takes no arguments, got 'now'"},
        BadLine{"1 foreground 1", "script:1: 'foreground' takes no arguments, got '1'"},
        BadLine{"1 jump\x1b]0;title\x07", "script:1: unknown event 'jump\\x1b]0;title\\x07'"},
        BadLine{"1 key \xc3\xa9\\", "script:1: unknown key '\xc3\xa9\\\\' (back, menu, enter or space)"},
        BadLine{"0 tap 1 2\r\n1 tap 1 2\r\n2 tap 1\r\n", "script:3: 'tap' needs X and Y, got 1 field(s)"}));

// Fields may be split by spaces or tabs and lines may end in CR LF. The dump stands on the last
// line with an event but has time 0, so sorting puts it first.
TEST(Script, ParsesEveryVerbWithCommentsBlankLinesAndCrLf) {
    auto parsed = eng::parseScript("# a demo run\n"
                                   "\n"
                                   "0.5 tap 320 300   # the button\r\n"
                                   "1\tdown -10.5 2e2\n"
                                   "  1.25 move 12 13\n"
                                   "1.5 up 12 13\n"
                                   "2 key back\n"
                                   "3 background\n"
                                   "4 foreground\n"
                                   "-0 dump\n"
                                   "   \t  \n");
    ASSERT_TRUE(parsed.ok()) << parsed.error->text();
    ASSERT_EQ(parsed.events.size(), 8u);
    const auto& e = parsed.events;
    EXPECT_EQ(e[0].verb, ScriptVerb::Dump);
    EXPECT_EQ(e[0].line, 10);
    // The script says -0, which passes the check for negative times; its sign is dropped so that
    // the event holds a plain 0.
    EXPECT_FALSE(std::signbit(e[0].time));
    EXPECT_EQ(e[1].verb, ScriptVerb::Tap);
    EXPECT_EQ(e[1].time, 0.5);
    EXPECT_EQ(e[1].point, (eng::Vec2{320, 300}));
    EXPECT_EQ(e[2].verb, ScriptVerb::Down);
    EXPECT_EQ(e[2].point, (eng::Vec2{-10.5f, 200}));
    EXPECT_EQ(e[3].verb, ScriptVerb::Move);
    EXPECT_EQ(e[4].verb, ScriptVerb::Up);
    EXPECT_EQ(e[5].verb, ScriptVerb::Key);
    EXPECT_EQ(e[5].key, eng::KeyCode::Back);
    EXPECT_EQ(e[6].verb, ScriptVerb::Background);
    EXPECT_EQ(e[7].verb, ScriptVerb::Foreground);
    EXPECT_EQ(e[7].line, 9);
}

// All times are 0, so the events keep the order of the lines. A touch without a finger field gets
// finger 0, and a dump without names gets an empty list.
TEST(Script, TouchesTakeAFingerAndDumpsTakeNames) {
    auto parsed = eng::parseScript("0 tap 1 2 3\n"
                                   "0 down 1 2\n"
                                   "0 move 1 2 9\n"
                                   "0 up 1 2 0\n"
                                   "0 cancel -4.5 6e1 7\n"
                                   "0 cancel 8 9\n"
                                   "0 dump\n"
                                   "0 dump hero.png Badge # not a name\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error->text();
    ASSERT_EQ(parsed.events.size(), 8u);
    const auto& e = parsed.events;
    std::vector<int> fingers;
    for (size_t i = 0; i < 6; ++i)
        fingers.push_back(e[i].finger);
    EXPECT_EQ(fingers, (std::vector<int>{3, 0, 9, 0, 7, 0}));
    EXPECT_EQ(e[0].point, (eng::Vec2{1, 2}));
    EXPECT_EQ(e[4].verb, ScriptVerb::Cancel);
    EXPECT_EQ(e[4].point, (eng::Vec2{-4.5f, 60}));
    EXPECT_EQ(e[5].verb, ScriptVerb::Cancel);
    EXPECT_EQ(e[5].point, (eng::Vec2{8, 9}));
    EXPECT_TRUE(e[6].names.empty());
    EXPECT_EQ(e[7].names, (std::vector<std::string>{"hero.png", "Badge"}));
}

struct LimitCase {
    const char* name;
    std::string script;
    std::string message; // empty: the script is read
};
std::ostream& operator<<(std::ostream& os, const LimitCase& c) {
    return os << c.name;
}

class ScriptLimitsTest : public testing::TestWithParam<LimitCase> {};

// Small limits stand in for the real ones: a line of 16 bytes, a script of 64.
TEST_P(ScriptLimitsTest, SayWhichLimitWasPassedAndWhere) {
    const eng::ScriptLimits limits{16, 64};
    std::istringstream in(GetParam().script);
    auto parsed = eng::readScript(in, limits);
    if (GetParam().message.empty()) {
        EXPECT_TRUE(parsed.ok()) << parsed.error->text();
        EXPECT_FALSE(parsed.events.empty());
    } else {
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error->text(), GetParam().message);
        // Passing a limit is told apart from a stream that can't be read.
        EXPECT_FALSE(parsed.error->unreadable);
        EXPECT_TRUE(parsed.events.empty());
    }
    // The whole-text parser keeps the same limits.
    auto whole = eng::parseScript(GetParam().script, limits);
    EXPECT_EQ(whole.ok(), parsed.ok());
    if (!whole.ok()) {
        EXPECT_EQ(whole.error->text(), parsed.error->text());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLimitsTest,
    testing::Values(
        LimitCase{"LineAtTheLimit", "0 tap 100 2000 1\n", ""},
        LimitCase{"LineAtTheLimitWithoutLf", "0 tap 100 2000 1", ""},
        LimitCase{"LineOneByteOver", "0 tap 1 2\n0 tap 100 20000 1\n",
                  "script:2: the line is longer than 16 bytes"},
        LimitCase{"CommentsCountToo", "0 dump # a long note\n", "script:1: the line is longer than 16 bytes"},
        LimitCase{"NoLineEndAtAll", std::string(1000, '\0'), "script:1: the line is longer than 16 bytes"},
        LimitCase{"ScriptAtTheLimit", std::string(54, '\n') + "0 tap 1 2\n", ""},
        LimitCase{"ScriptOneByteOver", std::string(55, '\n') + "0 tap 1 2\n",
                  "script:56: the script is longer than 64 bytes"},
        LimitCase{"BlankLinesCount", std::string(100, '\n'),
                  "script:65: the script is longer than 64 bytes"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(Script, RealLimitsAreNamedInMiB) {
    std::string line(4097, ' ');
    EXPECT_EQ(eng::parseScript(line).error->text(), "script:1: the line is longer than 4096 bytes");
    EXPECT_TRUE(eng::parseScript(std::string(4096, ' ')).ok());
    std::string big(16u << 20, '\n');
    EXPECT_TRUE(eng::parseScript(big).ok());
    big += '\n';
    EXPECT_EQ(eng::parseScript(big).error->text(),
              "script:" + std::to_string((16u << 20) + 1) + ": the script is longer than 16 MiB");
}

// The limit is 4 bytes. The first line is cut to abcd, and its rest, efgh, is skipped up to the
// line end, so the next read starts at xy and not in the middle of the long line.
TEST(Script, ReadLineKeepsOrDropsTheRestOfALongLine) {
    std::istringstream in("abcdefgh\nxy\nlast");
    std::string line;
    bool newline = false;
    EXPECT_EQ(eng::readLine(in, line, 4, true, &newline), eng::LineRead::TooLong);
    EXPECT_EQ(line, "abcd");
    EXPECT_TRUE(newline);
    EXPECT_EQ(eng::readLine(in, line, 4, true, &newline), eng::LineRead::Line);
    EXPECT_EQ(line, "xy");
    EXPECT_EQ(eng::readLine(in, line, 4, true, &newline), eng::LineRead::Line);
    EXPECT_EQ(line, "last");
    // The last line has no line end, and newline tells that apart from a full line although both
    // return Line.
    EXPECT_FALSE(newline);
    EXPECT_EQ(eng::readLine(in, line, 4, true, &newline), eng::LineRead::End);
    EXPECT_TRUE(line.empty());
}

TEST(Script, SortsByTimeKeepingFileOrderForTies) {
    auto parsed = eng::parseScript("2 tap 1 1\n1 tap 2 2\n2 tap 3 3\n0 dump\n1 tap 4 4");
    ASSERT_TRUE(parsed.ok());
    std::vector<int> lines;
    for (const auto& e : parsed.events)
        lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{4, 2, 5, 1, 3}));
}

// A script without events is valid and not an error, so a caller must be ready for an empty list.
TEST(Script, EmptyScriptHasNoEvents) {
    for (const char* text : {"", "\n\n", "# only a comment", "  \r\n"}) {
        auto parsed = eng::parseScript(text);
        EXPECT_TRUE(parsed.ok()) << text;
        EXPECT_TRUE(parsed.events.empty()) << text;
    }
}

TEST(Script, NumbersMustBeWholeDecimalFields) {
    EXPECT_EQ(eng::parseNumber("1.5"), 1.5);
    EXPECT_EQ(eng::parseNumber("-2"), -2);
    EXPECT_EQ(eng::parseNumber(".25"), 0.25);
    EXPECT_EQ(eng::parseNumber("1e2"), 100);
    // The whole text must be used up by the number, so a trailing dot, a comma or a leading space
    // makes it fail. A plus sign, hex and an exponent without digits are refused too, and the
    // empty result keeps a failure apart from a real 0.
    for (const char* bad : {"", "+1", "1.5.", "1,5", " 1", "0x1p3", "1e", "--1"})
        EXPECT_FALSE(eng::parseNumber(bad).has_value()) << bad;
}

} // namespace
