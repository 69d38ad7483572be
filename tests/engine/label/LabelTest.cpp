/*
 * Checks how a label splits its text into lines, estimates its size from them without needing a
 * real font file, describes itself in a dump and looks up its font. The fixture listens to the
 * process's trace sink, so a test can tell which fonts were reported missing, and it holds a
 * reference to each label until the test ends. The expected sizes share one estimate: 0.6 of the
 * font size per character of the longest line, and 1.2 of it per line.
 */
#include "engine/label/Label.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/picture/Texture.h"

using namespace eng;

namespace {

class LabelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed. Other kinds of event are dropped, which lets a test read an empty trace as
        // "nothing missing".
        Trace::setSink([this](const TraceEvent& e) {
            if (e.kind == "missing") trace.push_back(e.details);
        });
    }
    void TearDown() override {
        Trace::setSink({});
        // Gives back the references taken in make(). The drain that follows lets go of what the
        // autorelease pool still holds, so labels do not leak into the next test.
        for (Label* l : held)
            l->release();
        AutoreleasePool::instance().drain();
    }
    // The extra reference keeps the raw pointer valid for the whole test, even if the pool is
    // drained meanwhile. TearDown balances it.
    Label* make(const std::string& text, const std::string& font, float size) {
        Label* l = Label::create(text, font, size);
        l->retain();
        held.push_back(l);
        return l;
    }
    std::vector<std::string> trace;
    std::vector<Label*> held;
};

TEST_F(LabelTest, EstimatesItsSizeFromTheLongestLineAndTheLineCount) {
    struct Case {
        std::string text;
        size_t lines;
        int longest; // characters
    };
    // Empty text has no lines, but each newline starts one, even at the end: "x\n" has two. Spaces
    // count at both ends, so both lines of the last text are 23 characters long, giving 23 * 0.6 *
    // 40 = 552 wide and 2 * 1.2 * 40 = 96 high.
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"abc", 1, 3},
        {"ab\nabcd", 2, 4},
        {"x\n", 2, 1},
        {"\n\n", 3, 0},
        {"h\xC3\xA9llo", 1, 5}, // UTF-8: one character of two bytes
        {"      ARE YOU SURE YOU \n          WANT TO EXIT?", 2, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* l = make(c.text, "game.ttf", 40);
        EXPECT_EQ(l->lineCount(), c.lines);
        Size s = l->getContentSize();
        EXPECT_FLOAT_EQ(s.width, c.longest * 0.6f * 40);
        EXPECT_FLOAT_EQ(s.height, c.lines * 1.2f * 40);
    }
}

TEST_F(LabelTest, KeepsTextFontAndLook) {
    Label* l = make("      ARE YOU SURE YOU \n          WANT TO EXIT?", "fonts/game.ttf", 43);
    EXPECT_STREQ(l->kind(), "Label");
    EXPECT_EQ(l->getString(), "      ARE YOU SURE YOU \n          WANT TO EXIT?");
    ASSERT_EQ(l->lines().size(), 2u);
    // Splitting removes the newline and nothing else; the padding spaces stay.
    EXPECT_EQ(l->lines()[0], "      ARE YOU SURE YOU ");
    EXPECT_EQ(l->lines()[1], "          WANT TO EXIT?");
    EXPECT_EQ(l->getFontFile(), "fonts/game.ttf");
    EXPECT_FLOAT_EQ(l->getFontSize(), 43);
    EXPECT_EQ(l->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_FALSE(l->hasDimensions());

    l->setAlignment(TextHAlignment::Left, TextVAlignment::Top);
    l->setTextColor({113, 32, 15, 255});
    EXPECT_EQ(l->getHorizontalAlignment(), TextHAlignment::Left);
    EXPECT_EQ(l->getVerticalAlignment(), TextVAlignment::Top);
    // The single setters use values other than those set together above, so a setter that did
    // nothing would show.
    l->setHorizontalAlignment(TextHAlignment::Right);
    l->setVerticalAlignment(TextVAlignment::Bottom);
    EXPECT_EQ(l->getHorizontalAlignment(), TextHAlignment::Right);
    EXPECT_EQ(l->getVerticalAlignment(), TextVAlignment::Bottom);
    EXPECT_EQ(l->getTextColor(), (Color4B{113, 32, 15, 255}));
}

TEST_F(LabelTest, DumpShowsTextFontAndSize) {
    Label* l = make("ARE YOU\nSURE?", "game.ttf", 43);
    EXPECT_EQ(l->dumpName(), "ARE YOU\nSURE?"); // the dump quotes and escapes it
    EXPECT_EQ(l->dumpExtra(), " font=game.ttf size=43");
    l->setFontSize(12.5f);
    EXPECT_EQ(l->dumpExtra(), " font=game.ttf size=12.5");
    struct Case {
        std::string font, shown;
    };
    // No font is shown as a dash. A name with a space, quote, backslash or control character is
    // quoted and escaped, while a plain one such as game.ttf above stays bare.
    const Case cases[] = {
        {"", "-"},
        {"fonts/My Font.ttf", "\"fonts/My Font.ttf\""},
        {"odd\"name\\.ttf", "\"odd\\\"name\\\\.ttf\""},
        {"tab\t.ttf", "\"tab\\x09.ttf\""},
    };
    for (const Case& c : cases) {
        l->setFontFile(c.font);
        EXPECT_EQ(l->dumpExtra(), " font=" + c.shown + " size=12.5") << c.font;
    }
}

TEST_F(LabelTest, ChangesRelayout) {
    Label* l = make("ab", "game.ttf", 10);
    // Two characters and one line at size 10: 2 * 0.6 * 10 = 12 wide, 1 * 1.2 * 10 = 12 high.
    EXPECT_EQ(l->getContentSize(), (Size{12, 12}));
    l->setString("abcd\nab\nabc");
    EXPECT_FLOAT_EQ(l->getContentSize().width, 24);
    EXPECT_FLOAT_EQ(l->getContentSize().height, 36);
    l->setFontSize(20);
    EXPECT_FLOAT_EQ(l->getContentSize().width, 48);
    // Fixed dimensions make the box, whatever the text.
    l->setDimensions(300, 80);
    EXPECT_EQ(l->getContentSize(), (Size{300, 80}));
    l->setString("a much longer text than before");
    EXPECT_EQ(l->getContentSize(), (Size{300, 80}));
    // The estimate goes on following the text, 30 characters here, while fixed dimensions decide
    // the content size.
    EXPECT_FLOAT_EQ(l->estimatedTextSize().width, 30 * 0.6f * 20);
    // Zero dimensions give the box back to the estimate, taken from the current text and not from
    // the one present when the box was fixed.
    l->setDimensions(0, 0);
    EXPECT_FLOAT_EQ(l->getContentSize().width, 30 * 0.6f * 20);
    // A nonsense size measures nothing.
    l->setFontSize(-4);
    // A negative size is stored as 0, which makes both sides of the estimate 0.
    EXPECT_FLOAT_EQ(l->getFontSize(), 0);
    EXPECT_EQ(l->getContentSize(), (Size{0, 0}));
}

TEST_F(LabelTest, MissingFontIsTracedOnceAndStillWorks) {
    make("one", "no-such-font-1.ttf", 20);
    Label* second = make("two", "no-such-font-1.ttf", 20);
    make("three", "no-such-font-2.ttf", 20);
    // Reported once per font name, not once per label: three labels, two entries.
    EXPECT_EQ(trace, (std::vector<std::string>{"font no-such-font-1.ttf", "font no-such-font-2.ttf"}));
    EXPECT_TRUE(second->fontPath().empty());
    EXPECT_FLOAT_EQ(second->getContentSize().width, 3 * 0.6f * 20);
}

TEST_F(LabelTest, FindsAFontOnTheAssetPath) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path root = fs::temp_directory_path() / ("label-test-" + std::to_string(::getpid()));
    fs::create_directories(root);
    { std::ofstream(root / "found.ttf") << "not really a font"; }
    // The roots are shared by the whole process, so they are saved here and put back below. The
    // checks in between are EXPECTs, which carry on after a failure and so still reach the
    // clean-up.
    std::vector<std::string> saved = AssetPaths::roots();
    AssetPaths::addRoot(root.string());
    // The file and its root must both be in place before this, because the label is created with
    // the font name it has to find.
    Label* l = make("hi", "found.ttf", 30);
    EXPECT_EQ(fs::path(l->fontPath()), root / "found.ttf");
    EXPECT_TRUE(trace.empty());
    AssetPaths::setRoots(saved);
    fs::remove_all(root);
}

} // namespace
