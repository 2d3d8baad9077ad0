#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>

namespace q7::platform {
namespace {

constexpr int64_t kNotPinned = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> gPinned{kNotPinned};

}  // namespace

int64_t nowMillis() {
    const int64_t pinned = gPinned.load(std::memory_order_relaxed);
    if (pinned != kNotPinned)
        return pinned;
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LocalTime toLocalTime(int64_t secondsSinceEpoch) {
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    LocalTime out;
    if (!::localtime_r(&t, &tm))
        return out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    return out;
}

void pinClockForTesting(int64_t millis) {
    gPinned.store(millis, std::memory_order_relaxed);
}
void unpinClock() {
    gPinned.store(kNotPinned, std::memory_order_relaxed);
}

}  // namespace q7::platform
