#include "engine/platform/null/FixedCalendarClock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

namespace {
// No run gets anywhere near this many seconds (2^53); holding there keeps the
// sum far from overflowing.
constexpr double kMostElapsed = 9007199254740992.0;
} // namespace

FixedCalendarClock::FixedCalendarClock(int64_t launchTime, std::function<double()> elapsed)
    : launchTime_(launchTime), elapsed_(std::move(elapsed)) {}

int64_t FixedCalendarClock::seconds() {
    const double elapsed = elapsed_ ? elapsed_() : 0;
    if (!(elapsed > 0)) return launchTime_; // none, negative or NaN
    return launchTime_ + static_cast<int64_t>(std::floor(std::min(elapsed, kMostElapsed)));
}

} // namespace eng
