// Utilities conversions: results, NUL and malformed input, output kept on failure.
#include <gtest/gtest.h>

#include <string>

#include "failing_alloc.h"
#include "support/test_env.h"
#include "util/text_conversions.h"

namespace {

TEST(UtilitiesConversions, WideToMultiByte) {
    q7test::ThrowawayHome home;
    struct Case {
        NativeString in;
        std::string want;
    };
    // The NUL row passes its length so the unit after the NUL really reaches the function, which
    // stops at the NUL and gives "a". A lone low surrogate becomes EF BF BD, the UTF-8 form of
    // U+FFFD, while the pair D83D DE00 joins into U+1F600 and takes four bytes.
    const Case cases[] = {
        {u"", ""},
        {u"/home/\u00FCser/f\u00EEle", "/home/\xC3\xBCser/f\xC3\xAEle"},
        {NativeString(u"a\0b", 3), "a"},
        {NativeString{u'x', char16_t(0xDFFF), u'y'}, "x\xEF\xBF\xBDy"},
        {NativeString{char16_t(0xD83D), char16_t(0xDE00)}, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        // The earlier text must be replaced, not added to, and this also holds for the empty
        // input.
        std::string out = "earlier";
        EXPECT_TRUE(Utilities::wideToMultiByte(c.in, out));
        EXPECT_EQ(out, c.want);
    }
}

TEST(UtilitiesConversions, MultiByteAndCharArrayToWide) {
    q7test::ThrowawayHome home;
    struct Case {
        std::string in;
        NativeString want;
    };
    const Case cases[] = {
        {"", u""},
        {"/home/\xC3\xBCser", u"/home/\u00FCser"},
        {std::string("a\0b", 3), u"a"},
        {"\xE2\x82", u"\uFFFD"},  // cut short
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Case& c : cases) {
        NativeString out = u"earlier";
        EXPECT_TRUE(Utilities::multiByteToWide(c.in, out));
        EXPECT_EQ(out, c.want);
        NativeString fromArray = u"earlier";
        // The array form has no length and ends at the first NUL, so the row with an embedded NUL
        // expects the same "a" from both calls.
        EXPECT_TRUE(Utilities::charArrayToWide(c.in.c_str(), fromArray));
        EXPECT_EQ(fromArray, c.want);
    }
}

TEST(UtilitiesConversions, NullCharArrayFailsAndKeepsOutput) {
    q7test::ThrowawayHome home;
    NativeString out = u"earlier";
    EXPECT_FALSE(Utilities::charArrayToWide(nullptr, out));
    EXPECT_EQ(out, u"earlier");
}

TEST(UtilitiesConversions, OutOfMemoryFailsAndKeepsOutput) {
    q7test::ThrowawayHome home;
    // Both inputs are built before allocations start to fail, since they are larger than the limit
    // themselves. Each output needs at least 1 MiB, twice the 512 KiB passed as the limit.
    const NativeString bigWide(1u << 20, u'w');
    const std::string bigNarrow(1u << 20, 'n');
    std::string narrow = "earlier";
    NativeString wide = u"earlier";
    NativeString fromArray = u"earlier";
    {
        q7test::FailLargeAllocations failing(1u << 19);
        EXPECT_FALSE(Utilities::wideToMultiByte(bigWide, narrow));
        EXPECT_FALSE(Utilities::multiByteToWide(bigNarrow, wide));
        EXPECT_FALSE(Utilities::charArrayToWide(bigNarrow.c_str(), fromArray));
    }
    EXPECT_EQ(narrow, "earlier");
    EXPECT_EQ(wide, u"earlier");
    EXPECT_EQ(fromArray, u"earlier");
}

}  // namespace
