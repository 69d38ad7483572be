/*
 * Asks time() afresh on each call and keeps no state.
 */
#include "engine/platform/desktop/SystemCalendarClock.h"

#include <ctime>

namespace eng {

int64_t SystemCalendarClock::seconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace eng
