/*
 * Tests the engine-wide openUrl call: it writes a trace line for the address, refuses empty ones
 * and those with control characters, and passes the rest to the installed opener, whose answer it
 * returns. The fixture installs a recording opener and a trace sink, so a test can compare what
 * was traced with what was handed on. Both are global and have to be taken down after each test.
 */
#include "engine/platform/UrlOpener.h"
#include "engine/base/Trace.h"
#include "engine/platform/null/NullUrlOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using eng::NullUrlOpener;
using eng::Trace;
using eng::TraceEvent;
using eng::UrlOpener;

using Line = std::pair<std::string, std::string>;

class OpenUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto null = std::make_unique<NullUrlOpener>();
        // Ownership moves to UrlOpener in the next statement, so this plain pointer is good until
        // TearDown installs another opener.
        opener = null.get();
        UrlOpener::install(std::move(null));
        Trace::setSink([this](const TraceEvent& e) { lines.emplace_back(e.kind, e.details); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it must be gone before the fixture is destroyed.
        Trace::setSink({});
        UrlOpener::install(nullptr);
    }

    NullUrlOpener* opener = nullptr;
    std::vector<Line> lines;
};

TEST_F(OpenUrlTest, TracesTheAddressAndHandsItToTheOpener) {
    const std::string store = "https://store.example.com/app?id=vestrimo&hl=en";
    EXPECT_TRUE(eng::openUrl(store));
    EXPECT_TRUE(eng::openUrl("market://details?id=vestrimo")); // other schemes are the opener's call

    EXPECT_EQ(lines, (std::vector<Line>{{"url", store}, {"url", "market://details?id=vestrimo"}}));
    EXPECT_EQ(opener->opened(), (std::vector<std::string>{store, "market://details?id=vestrimo"}));
}

TEST_F(OpenUrlTest, TheOpenersAnswerIsPassedOn) {
    opener->setResult(false);
    EXPECT_FALSE(eng::openUrl("https://example.com/"));
    // The opener was still asked once; false is its own answer and not a refusal made beforehand.
    EXPECT_EQ(opener->opened().size(), 1u);
}

TEST_F(OpenUrlTest, RefusesEmptyAddressesAndControlCharacters) {
    struct Case {
        std::string url;
        std::string traced;
    };
    // A refused address is still traced, with each control character as \x and two uppercase hex
    // digits, so a line break in it cannot begin a second trace line. The NUL case passes its
    // length, 11 + 1 + 9 = 21, to keep what follows the NUL.
    const Case cases[] = {
        {"", ""},
        {"https://example.com/\nmusic play fake.mp3 loop=1",
         "https://example.com/\\x0Amusic play fake.mp3 loop=1"},
        {"https://example.com/\r", "https://example.com/\\x0D"},
        {std::string("https://exa\0mple.com/", 21), "https://exa\\x00mple.com/"},
        {"https://example.com/\x1b[2J", "https://example.com/\\x1B[2J"},
        {"https://example.com/\x7f", "https://example.com/\\x7F"},
        {"\thttps://example.com/", "\\x09https://example.com/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traced);
        // Without this the lines of earlier cases would remain and the comparison with a single
        // line would fail.
        lines.clear();
        EXPECT_FALSE(eng::openUrl(c.url));
        EXPECT_EQ(lines, (std::vector<Line>{{"url", c.traced}}));
    }
    EXPECT_TRUE(opener->opened().empty());
}

TEST(UrlOpenerInstance, DefaultsToANullOpenerThatRecords) {
    auto* null = dynamic_cast<NullUrlOpener*>(&UrlOpener::instance());
    ASSERT_NE(null, nullptr);
    EXPECT_TRUE(eng::openUrl("https://example.com/a"));
    // Expecting exactly one entry needs a default opener that has recorded nothing before this
    // test.
    EXPECT_EQ(null->opened(), (std::vector<std::string>{"https://example.com/a"}));
}

TEST(HasControlCharacter, FindsTheC0RangeAndDelete) {
    // Bytes from 0x80 up must pass. Where char is signed they are negative, and a plain comparison
    // with 0x20 would take them for control characters.
    EXPECT_FALSE(eng::hasControlCharacter("https://example.com/a b;$(x)~\x80\xff"));
    for (int c = 0; c < 0x20; ++c)
        EXPECT_TRUE(eng::hasControlCharacter(std::string("a") + char(c))) << c;
    EXPECT_TRUE(eng::hasControlCharacter("\x7f"));
}

} // namespace
