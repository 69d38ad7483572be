// The calendar clock of the machine: the system's real time, read from the C
// library's time().
#pragma once

#include "engine/platform/CalendarClock.h"

namespace eng {

class SystemCalendarClock : public CalendarClock {
  public:
    int64_t seconds() override;
};

} // namespace eng
