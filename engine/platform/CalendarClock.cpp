/*
 * Forwards access to and replacement of the process-wide clock to one ServiceSlot, so
 * calendarSeconds() looks the clock up on each call and follows a later install().
 */
#include "engine/platform/CalendarClock.h"

#include "engine/base/Service.h"
#include "engine/platform/null/FixedCalendarClock.h"

namespace eng {

namespace {
using Slot = ServiceSlot<CalendarClock, FixedCalendarClock>;
} // namespace

CalendarClock::~CalendarClock() = default;

CalendarClock& CalendarClock::instance() {
    return Slot::instance();
}

void CalendarClock::install(std::unique_ptr<CalendarClock> clock) {
    Slot::install(std::move(clock));
}

int64_t calendarSeconds() {
    return CalendarClock::instance().seconds();
}

} // namespace eng
