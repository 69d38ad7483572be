// The calendar clock without a platform: a fixed launch time plus the whole
// seconds that an elapsed-time source says have passed since launch (none
// when it has no source, so it stands still). The headless runner gives it
// the game's simulated time, so that the same run reads the same calendar
// times and a later simulated second reads a later calendar second.
#pragma once

#include "engine/platform/CalendarClock.h"

#include <functional>

namespace eng {

class FixedCalendarClock : public CalendarClock {
  public:
    // 2023-11-14 22:13:20 UTC.
    static constexpr int64_t kDefaultLaunchTime = 1700000000;
    // The latest launch time a clock is given: the last second of the year
    // 9999, far from where the seconds would overflow.
    static constexpr int64_t kMaxLaunchTime = 253402300799;

    // `elapsed` gives the seconds since launch; a negative or NaN answer
    // counts as none.
    explicit FixedCalendarClock(int64_t launchTime = kDefaultLaunchTime,
                                std::function<double()> elapsed = {});

    // The launch time plus the whole seconds elapsed.
    int64_t seconds() override;

    int64_t launchTime() const { return launchTime_; }

  private:
    int64_t launchTime_;
    std::function<double()> elapsed_;
};

} // namespace eng
