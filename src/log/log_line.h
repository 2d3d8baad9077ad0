// The text of one log line: time stamp ("12/25/26 22:05:09:045"), "[LEVEL]", the four
// column texts, the two context texts, the thread id and the message, each but the last
// followed by the separator, and CR LF. Messages that carry a signed web token are
// replaced by a notice and logged as WARN.
#pragma once

#include <cstdint>

#include "base/native_string.h"
#include "log/log_entry.h"

namespace vantu {

inline constexpr char16_t kTokenNotice[] = u"Found access/device token. Log skipped.";

// True when the message holds "eyJ" and, from that first occurrence on, ".eyJ".
bool looksLikeToken(NativeStringView message);

struct LineFields {
    int64_t timeMillis = 0;
    int32_t level = 0;
    ColumnTexts columns;
    NativeStringView context1;
    NativeStringView context2;
    uint64_t threadId = 0;
    NativeStringView message;
};

// Builds lines; keeps the date and time text of the last second it formatted.
class LogLineFormatter {
  public:
    // Replaces out with the line, CR LF included.
    void build(NativeString& out, NativeStringView separator, const LineFields& fields);

  private:
    void appendTimestamp(NativeString& out, int64_t timeMillis);

    int64_t cachedSecond_ = INT64_MIN;
    char16_t cachedStamp_[17] = {};  // "MM/DD/YY HH:MM:SS"
};

}  // namespace vantu
