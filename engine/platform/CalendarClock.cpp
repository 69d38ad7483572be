#include "engine/platform/CalendarClock.h"

#include "engine/platform/null/FixedCalendarClock.h"

namespace eng {

namespace {

std::unique_ptr<CalendarClock>& installed() {
    static std::unique_ptr<CalendarClock> clock;
    return clock;
}

} // namespace

CalendarClock::~CalendarClock() = default;

CalendarClock& CalendarClock::instance() {
    auto& clock = installed();
    if (!clock) clock = std::make_unique<FixedCalendarClock>();
    return *clock;
}

void CalendarClock::install(std::unique_ptr<CalendarClock> clock) {
    installed() = clock ? std::move(clock) : std::make_unique<FixedCalendarClock>();
}

int64_t calendarSeconds() {
    return CalendarClock::instance().seconds();
}

} // namespace eng
