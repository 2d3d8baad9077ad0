/*
 * Builds the text of a log line in a buffer that the caller can reuse. build clears it, adds the
 * time stamp through appendTimestamp and then the fields in fixed order. The formatter keeps the
 * last second's stamp and changes it without a lock, so calls on one formatter must not overlap.
 */
#include "log/log_line.h"

#include "log/log_levels.h"
#include "platform/clock.h"

namespace vantu {
namespace {

void appendTwoDigits(char16_t* at, int value) {
    at[0] = static_cast<char16_t>(u'0' + (value / 10) % 10);
    at[1] = static_cast<char16_t>(u'0' + value % 10);
}

void appendDecimal(NativeString& out, uint64_t value) {
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits. They are produced
    // last digit first and then copied out in reverse.
    char16_t digits[20];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) out.push_back(digits[--n]);
}

// Rounds down where C++ division rounds toward zero: -1 ms gives second -1 and 999 ms, so the
// millisecond part stays within 0 to 999.
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

bool looksLikeToken(NativeStringView message) {
    const size_t first = message.find(u"eyJ");
    return first != NativeStringView::npos &&
           message.find(u".eyJ", first) != NativeStringView::npos;
}

// The C library's "%x %X" in its default locale, then ":%.3d" with the milliseconds.
void LogLineFormatter::appendTimestamp(NativeString& out, int64_t timeMillis) {
    const int64_t second = floorDiv(timeMillis, 1000);
    const int millis = static_cast<int>(timeMillis - second * 1000);
    // The local time conversion runs only when the second changes. The initial INT64_MIN can't
    // equal a millisecond count divided by 1000, so the first call fills the stamp.
    if (second != cachedSecond_) {
        const q7::platform::LocalTime t = q7::platform::toLocalTime(second);
        char16_t* s = cachedStamp_;
        appendTwoDigits(s, t.month);
        s[2] = u'/';
        appendTwoDigits(s + 3, t.day);
        s[5] = u'/';
        appendTwoDigits(s + 6, t.year % 100);
        s[8] = u' ';
        appendTwoDigits(s + 9, t.hour);
        s[11] = u':';
        appendTwoDigits(s + 12, t.minute);
        s[14] = u':';
        appendTwoDigits(s + 15, t.second);
        cachedSecond_ = second;
    }
    // The stamp has no terminating null, hence the explicit length.
    out.append(cachedStamp_, 17);
    const char16_t ms[4] = {u':', static_cast<char16_t>(u'0' + millis / 100),
                            static_cast<char16_t>(u'0' + (millis / 10) % 10),
                            static_cast<char16_t>(u'0' + millis % 10)};
    out.append(ms, 4);
}

void LogLineFormatter::build(NativeString& out, NativeStringView separator,
                             const LineFields& fields) {
    out.clear();
    appendTimestamp(out, fields.timeMillis);
    out += separator;
    out += u'[';
    out += level::name(fields.level);
    out += u']';
    for (const char16_t* column : {fields.columns.appName, fields.columns.toolName,
                                   fields.columns.moduleName, fields.columns.tag}) {
        out += separator;
        // A null column still gets its separator, so later fields keep their position.
        if (column)
            out += column;
    }
    out += separator;
    out += fields.context1;
    out += separator;
    out += fields.context2;
    out += separator;
    appendDecimal(out, fields.threadId);
    out += separator;
    out += fields.message;
    out += u"\r\n";
}

}  // namespace vantu
