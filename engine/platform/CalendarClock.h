// The calendar time: whole seconds since 1970-01-01 00:00 UTC, as the C
// library's time() counts them. The clock in use is a process-wide instance;
// a backend is installed at start-up: the system's clock in the window, a
// fixed launch time plus the game's own time in a headless run, so that a
// run reads the same calendar times whenever it is played.
#pragma once

#include <cstdint>
#include <memory>

namespace eng {

class CalendarClock {
  public:
    virtual ~CalendarClock();

    // The installed clock. Until something is installed this is a
    // FixedCalendarClock standing at its default launch time.
    static CalendarClock& instance();
    // Replaces (and destroys) the current clock; references obtained from
    // instance() before the call are no longer valid. An empty pointer puts a
    // fresh default FixedCalendarClock back.
    static void install(std::unique_ptr<CalendarClock> clock);

    // Now, in whole seconds since 1970-01-01 00:00 UTC.
    virtual int64_t seconds() = 0;
};

// The installed clock's reading: CalendarClock::instance().seconds().
int64_t calendarSeconds();

} // namespace eng
