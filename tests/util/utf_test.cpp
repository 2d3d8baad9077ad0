/*
 * Checks conversion between UTF-8 and UTF-16 and the printf-like formatter that writes UTF-16. The
 * conversion tests cover a round trip, the stop at an embedded NUL, replacement of malformed
 * input, and appending to existing text. The formatter tests compare whole results first, then go
 * through a variadic helper to see how a small buffer cuts the text.
 */
#include <gtest/gtest.h>

#include "base/utf.h"
#include "base/wide_format.h"

namespace {

TEST(Utf, RoundTripsAndStopsAtNul) {
    NativeString w;
    // The 13 bytes are 1 + 2 + 4 + 1 for the text, one NUL and 4 for the tail; without the length
    // the view would end at the NUL by itself.
    ASSERT_TRUE(q7::base::toNative(std::string_view("a\xC3\xA9\xF0\x9F\x98\x80z\0tail", 13), w));
    EXPECT_EQ(w, u"a\u00E9\U0001F600z");
    EXPECT_EQ(q7::base::toUtf8(w), "a\xC3\xA9\xF0\x9F\x98\x80z");
}

TEST(Utf, MalformedInputIsReplaced) {
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it.
    EXPECT_EQ(q7::base::toUtf8(lone),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(q7::base::toNative("\xC3(\xFF"), NativeString(u"\uFFFD(\uFFFD"));
    // An overlong three-byte form gives one replacement character, not three.
    EXPECT_EQ(q7::base::toNative("\xE0\x80\xAF"), NativeString(u"\uFFFD"));
}

TEST(Utf, AppendKeepsWhatStandsBefore) {
    struct Case {
        std::string_view in;
        NativeString want;
    };
    const Case cases[] = {
        {"", u"<"},
        {"ab", u"<ab"},
        {"a\xC3\xA9z", u"<a\u00E9z"},
        {std::string_view("ab\0cd", 5), u"<ab"},
        {std::string_view("\xC3\xA9\0cd", 5), u"<\u00E9"},
        {"\xFF", u"<\uFFFD"},
    };
    for (const Case& c : cases) {
        NativeString out = u"<";
        q7::base::appendNative(out, c.in);
        EXPECT_EQ(out, c.want);
    }
}

TEST(WideFormat, Conversions) {
    struct Case {
        NativeString got;
        NativeString want;
    };
    const Case cases[] = {
        {q7::base::formatWideString(u"%s|%ls", u"ab", u"cd"), u"ab|cd"},
        {q7::base::formatWideString(u"%d %i %u %lu", -5, 7, 8u, 9ul), u"-5 7 8 9"},
        {q7::base::formatWideString(u"%x %X %04x %.3d", 255, 255, 10, 45), u"ff FF 000a 045"},
        {q7::base::formatWideString(u"[%5s][%-3c][%%]", u"ab", u'z'), u"[   ab][z  ][%]"},
        {q7::base::formatWideString(u"%.2s", u"abcdef"), u"ab"},
        {q7::base::formatWideString(u"%hs", "\xC3\xA9"), u"\u00E9"},
        {q7::base::formatWideString(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {q7::base::formatWideString(u"tail %"), u"tail %"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

NativeString bounded(size_t cap, const char16_t* fmt, ...) {
    char16_t buf[16];
    va_list ap;
    va_start(ap, fmt);
    // The capacity counts the terminator: 4 leaves room for "abc". It must not exceed the 16 units
    // of buf.
    size_t n = q7::base::formatWide(buf, cap, fmt, ap);
    va_end(ap);
    return NativeString(buf, n);
}

TEST(WideFormat, BoundedBufferCuts) {
    EXPECT_EQ(bounded(4, u"%s", u"abcdef"), u"abc");
    EXPECT_EQ(bounded(16, u"%d", 12345), u"12345");
}

}  // namespace
