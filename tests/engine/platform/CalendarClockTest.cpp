/*
 * Checks the clocks that give calendar time in whole seconds. A fixed clock adds elapsed time,
 * read from a callback, to its launch time, while the system clock has to agree with std::time.
 * Code reaches the current clock through a shared instance that install() swaps, so a test that
 * installs one has to put the default back.
 */
#include "engine/platform/CalendarClock.h"
#include "engine/platform/desktop/SystemCalendarClock.h"
#include "engine/platform/null/FixedCalendarClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

using eng::CalendarClock;
using eng::FixedCalendarClock;

TEST(FixedCalendarClock, CountsTheWholeSecondsElapsedSinceItsLaunchTime) {
    struct Case {
        double elapsed;
        int64_t seconds; // after the launch time
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are dropped, not rounded: 59.99 gives 59. Negative and NaN readings count as 0,
    // and infinity stops at 2^53.
    const Case cases[] = {{0, 0},     {0.4, 0},    {0.999999, 0},          {1, 1},
                          {1.5, 1},   {59.99, 59}, {86400, 86400},         {-0.5, 0},
                          {-3600, 0}, {nan, 0},    {inf, int64_t{1} << 53}};
    double elapsed = 0;
    // The callback reads the variable by reference, so one clock serves each row in turn, even
    // when the reading falls from 86400 to -0.5.
    FixedCalendarClock clock(1000, [&elapsed] { return elapsed; });
    for (const Case& c : cases) {
        elapsed = c.elapsed;
        EXPECT_EQ(clock.seconds(), 1000 + c.seconds) << c.elapsed;
    }
    // Without a source of elapsed time it stands at its launch time.
    FixedCalendarClock still(FixedCalendarClock::kMaxLaunchTime);
    EXPECT_EQ(still.seconds(), FixedCalendarClock::kMaxLaunchTime);
    EXPECT_EQ(FixedCalendarClock().seconds(), FixedCalendarClock::kDefaultLaunchTime);
}

TEST(SystemCalendarClock, ReadsTheSystemsCalendarTime) {
    eng::SystemCalendarClock clock;
    // Reading on both sides keeps the test right when a second ticks over in between.
    const auto before = static_cast<int64_t>(std::time(nullptr));
    const int64_t read = clock.seconds();
    const auto after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
}

TEST(CalendarClockInstance, DefaultsToTheFixedLaunchTimeAndTakesAnInstalledClock) {
    EXPECT_NE(dynamic_cast<FixedCalendarClock*>(&CalendarClock::instance()), nullptr);
    EXPECT_EQ(eng::calendarSeconds(), FixedCalendarClock::kDefaultLaunchTime);

    CalendarClock::install(std::make_unique<FixedCalendarClock>(42));
    EXPECT_EQ(eng::calendarSeconds(), 42);
    CalendarClock::install(std::make_unique<eng::SystemCalendarClock>());
    EXPECT_NE(dynamic_cast<eng::SystemCalendarClock*>(&CalendarClock::instance()), nullptr);

    // Installing null brings back the default clock, which this test's first expectations rely on.
    CalendarClock::install(nullptr);
    EXPECT_EQ(eng::calendarSeconds(), FixedCalendarClock::kDefaultLaunchTime);
}

} // namespace
