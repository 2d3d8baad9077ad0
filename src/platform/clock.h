// Wall-clock time for log lines and archive names: milliseconds since the epoch and their
// local calendar form. Tests may pin the clock to one instant through pinClockForTesting;
// nothing outside a test calls it, and no setting or variable reaches it.
#pragma once

#include <cstdint>

namespace q7::platform {

struct LocalTime {
    int year = 0;    // four digits, e.g. 2026
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..60
};

// Milliseconds since 1970-01-01 UTC (the pinned instant while a test pins the clock).
int64_t nowMillis();

// The local calendar time of a whole second since the epoch.
LocalTime toLocalTime(int64_t secondsSinceEpoch);

// Test seam: nowMillis() returns millis until unpinClock().
void pinClockForTesting(int64_t millis);
void unpinClock();

}  // namespace q7::platform
