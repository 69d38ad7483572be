// Window input to touches, and the window's size for a frame: no display needed.
#include "engine/window/InputMapper.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/render/GlRenderer.h"
#include "engine/window/Window.h"

using namespace eng;

namespace {

struct Sent {
    TouchPhase phase;
    int id;
    Vec2 at;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << static_cast<int>(s.phase) << " id=" << s.id << " at " << s.at.x << "," << s.at.y;
}

class InputMapperTest : public ::testing::Test {
  protected:
    // A 1080 x 2340 frame shown at half size in a 700 x 1170 window: 540 x
    // 1170 pixels, with bars of 80 on either side.
    void SetUp() override {
        Size frame{1080, 2340}, window{700, 1170};
        input.setLayout(frame, GlRenderer::fitRect(frame, window), window);
    }
    std::vector<Sent> sent;
    InputMapper input{[this](TouchPhase p, int id, Vec2 at) { sent.push_back({p, id, at}); }};
};

TEST_F(InputMapperTest, FitKeepsTheAspectAndCentresTheFrame) {
    EXPECT_EQ(input.shown(), Rect(80, 0, 540, 1170));
    EXPECT_EQ(GlRenderer::fitRect({640, 1136}, {640, 1136}), Rect(0, 0, 640, 1136));
    EXPECT_EQ(GlRenderer::fitRect({100, 100}, {300, 100}), Rect(100, 0, 100, 100));
}

TEST_F(InputMapperTest, WindowPointsScaleBackToFramePixels) {
    struct Case {
        Vec2 window, frame;
    };
    const Case cases[] = {
        {{80, 0}, {0, 0}},           // the frame's top-left corner
        {{620, 1170}, {1080, 2340}}, // its bottom-right corner
        {{350, 585}, {540, 1170}},   // the middle
        {{100, 10}, {40, 20}},
    };
    for (const Case& c : cases) {
        Vec2 got = input.windowToFrame(c.window);
        EXPECT_NEAR(got.x, c.frame.x, 1e-3);
        EXPECT_NEAR(got.y, c.frame.y, 1e-3);
    }
}

TEST_F(InputMapperTest, MouseDownMoveUpIsOneTouchZero) {
    input.mouseMove({300, 300}); // button up: nothing
    input.mouseDown({100, 10});
    input.mouseMove({110, 20});
    input.mouseMove({110, 20});  // no change: nothing
    input.mouseDown({300, 300}); // already down: nothing
    input.mouseUp({120, 30});
    input.mouseMove({130, 40});
    std::vector<Sent> want = {
        {TouchPhase::Began, 0, {40, 20}},
        {TouchPhase::Moved, 0, {60, 40}},
        {TouchPhase::Ended, 0, {80, 60}},
    };
    EXPECT_EQ(sent, want);
    EXPECT_FALSE(input.mouseHeld());
}

TEST_F(InputMapperTest, PressesOnTheBarsStartNothingAndDragsStayInTheFrame) {
    input.mouseDown({40, 500}); // on the left bar
    input.mouseUp({40, 500});
    EXPECT_TRUE(sent.empty());
    input.mouseDown({600, 1160});
    input.mouseMove({690, 1200}); // off to the right bar and below the window
    input.mouseUp({-50, -50});
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].at, (Vec2{1080, 2340}));
    EXPECT_EQ(sent[2].at, (Vec2{0, 0}));
}

TEST_F(InputMapperTest, FingersGetIdsOfTheirOwnAndFreeThemWhenLifted) {
    // Normalised to the window: (0.5, 0.5) is the window's and the frame's middle.
    input.fingerDown(7001, {0.5f, 0.5f});
    input.fingerDown(42, {0.2f, 0.1f});
    input.fingerMove(7001, {0.5f, 0.6f});
    input.fingerUp(7001, {0.5f, 0.6f});
    input.fingerDown(9, {0.3f, 0.3f});     // takes the lowest free id again
    input.fingerMove(12345, {0.1f, 0.1f}); // unknown finger: nothing
    EXPECT_EQ(input.touchIdOf(42), 2);
    EXPECT_EQ(input.touchIdOf(9), 1);
    EXPECT_EQ(input.touchIdOf(7001), -1);
    std::vector<std::pair<TouchPhase, int>> got;
    for (const Sent& s : sent)
        got.emplace_back(s.phase, s.id);
    std::vector<std::pair<TouchPhase, int>> want = {{TouchPhase::Began, 1},
                                                    {TouchPhase::Began, 2},
                                                    {TouchPhase::Moved, 1},
                                                    {TouchPhase::Ended, 1},
                                                    {TouchPhase::Began, 1}};
    EXPECT_EQ(got, want);
    EXPECT_NEAR(sent[0].at.x, 540, 1e-3);
    EXPECT_NEAR(sent[0].at.y, 1170, 1e-3);
    EXPECT_NEAR(sent[2].at.y, 1170 * 1.2f, 1e-2);
}

TEST_F(InputMapperTest, LosingFocusCancelsEveryTouchThatIsDown) {
    input.mouseDown({100, 10});
    input.fingerDown(5, {0.5f, 0.5f});
    sent.clear();
    input.cancelAll();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Sent{TouchPhase::Cancelled, 0, {40, 20}}));
    EXPECT_EQ(sent[1].phase, TouchPhase::Cancelled);
    EXPECT_EQ(sent[1].id, 1);
    sent.clear();
    input.mouseUp({100, 10}); // already ended
    input.fingerUp(5, {0.5f, 0.5f});
    EXPECT_TRUE(sent.empty());
}

// Touches held for a frame: what arrives, in order, for what the window sent.
struct MergeCase {
    const char* name;
    std::vector<Sent> given, delivered;
};

constexpr TouchPhase B = TouchPhase::Began, M = TouchPhase::Moved, E = TouchPhase::Ended,
                     C = TouchPhase::Cancelled;

const MergeCase kMergeCases[] = {
    {"a drag's moves become one at the last point",
     {{B, 0, {1, 1}}, {M, 0, {2, 2}}, {M, 0, {3, 3}}, {M, 0, {4, 5}}, {E, 0, {4, 5}}},
     {{B, 0, {1, 1}}, {M, 0, {4, 5}}, {E, 0, {4, 5}}}},
    {"two fingers moving by turns keep their first turn's order",
     {{M, 1, {1, 0}}, {M, 2, {2, 0}}, {M, 1, {3, 0}}, {M, 2, {4, 0}}, {M, 1, {5, 0}}},
     {{M, 1, {5, 0}}, {M, 2, {4, 0}}}},
    {"a begin of another finger keeps moves on either side apart",
     {{M, 1, {1, 0}}, {B, 2, {9, 9}}, {M, 1, {2, 0}}, {M, 2, {8, 8}}, {M, 1, {3, 0}}},
     {{M, 1, {1, 0}}, {B, 2, {9, 9}}, {M, 1, {3, 0}}, {M, 2, {8, 8}}}},
    {"an end and a new touch of the same id stay two touches",
     {{M, 0, {1, 0}}, {E, 0, {2, 0}}, {B, 0, {5, 5}}, {M, 0, {6, 6}}, {M, 0, {7, 7}}},
     {{M, 0, {1, 0}}, {E, 0, {2, 0}}, {B, 0, {5, 5}}, {M, 0, {7, 7}}}},
    {"cancels keep their place",
     {{M, 1, {1, 0}}, {M, 1, {2, 0}}, {C, 1, {2, 0}}, {C, 2, {3, 3}}},
     {{M, 1, {2, 0}}, {C, 1, {2, 0}}, {C, 2, {3, 3}}}},
    {"begins and ends alone pass as they are",
     {{B, 1, {1, 1}}, {B, 2, {2, 2}}, {E, 1, {1, 1}}, {E, 2, {2, 2}}},
     {{B, 1, {1, 1}}, {B, 2, {2, 2}}, {E, 1, {1, 1}}, {E, 2, {2, 2}}}},
};

class MoveMergerTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MoveMergerTest, AFrameGetsTheLatestMoveOfEachTouchAndEveryBeginAndEndInOrder) {
    std::vector<Sent> out;
    MoveMerger merger([&](TouchPhase p, int id, Vec2 at) { out.push_back({p, id, at}); });
    for (const Sent& s : GetParam().given)
        merger.add(s.phase, s.id, s.at);
    EXPECT_TRUE(out.empty()); // nothing before the frame
    merger.flush();
    EXPECT_EQ(out, GetParam().delivered);
    EXPECT_EQ(merger.held(), 0u);
    // The next frame starts afresh: a move is not merged into one already sent.
    out.clear();
    merger.add(M, 1, {42, 42});
    merger.flush();
    EXPECT_EQ(out, (std::vector<Sent>{{M, 1, {42, 42}}}));
}

INSTANTIATE_TEST_SUITE_P(Sequences, MoveMergerTest, ::testing::ValuesIn(kMergeCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST(WindowSize, FramesShrinkToFitTheScreenAndNeverGrow) {
    struct Case {
        Size frame, usable, window;
    };
    const Case cases[] = {
        {{640, 1136}, {1920, 1200}, {622, 1104}}, // a little too tall: 0.92 of the height
        {{1080, 2340}, {1920, 1080}, {459, 994}},
        {{320, 480}, {1920, 1200}, {320, 480}},    // fits: kept as it is
        {{2340, 1080}, {1920, 1080}, {1766, 815}}, // landscape: the width limits
        {{640, 1136}, {0, 0}, {640, 1136}},        // no screen size known
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowSizeFor(c.frame, c.usable), c.window);
}

} // namespace
