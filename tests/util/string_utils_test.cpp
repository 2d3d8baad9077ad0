// StringUtils conversions and where their warnings go (explicit logger, host callback,
// utility logger).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <string>
#include <vector>

#include "base/utf.h"
#include "base/wide_format.h"
#include "failing_alloc.h"
#include "log/host_log.h"
#include "log/utility_log.h"
#include "support/test_env.h"
#include "util/string_utils.h"

namespace {

struct Message {
    int32_t level;
    NativeString tag;
    NativeString component;
    NativeString text;
};

std::vector<Message> gHostMessages;

void hostLog(int32_t level, const q7_char* tag, const q7_char* component, const q7_char* text2,
             const q7_char* text3, const q7_char* format, ...) {
    EXPECT_EQ(NativeString(text2), u"");
    EXPECT_EQ(NativeString(text3), u"");
    va_list ap;
    va_start(ap, format);
    gHostMessages.push_back({level, tag, component, q7::base::vformatWideString(format, ap)});
    va_end(ap);
}

// Records slot 13 (wide log); any other slot is a fault here.
class FakeLogger : public vantu::AbstractLogger {
  public:
    std::vector<Message> messages;
    int otherSlots = 0;

    void log(int32_t level, const char16_t* context1, const char16_t* context2,
             const char16_t* format, ...) override {
        va_list ap;
        va_start(ap, format);
        EXPECT_EQ(NativeString(context1), u"");
        messages.push_back({level, u"", context2, q7::base::vformatWideString(format, ap)});
        va_end(ap);
    }

    void trace(const char*, ...) override { ++otherSlots; }
    void trace(const char16_t*, ...) override { ++otherSlots; }
    void debug(const char*, ...) override { ++otherSlots; }
    void debug(const char16_t*, ...) override { ++otherSlots; }
    void info(const char*, ...) override { ++otherSlots; }
    void info(const char16_t*, ...) override { ++otherSlots; }
    void warn(const char*, const char*, ...) override { ++otherSlots; }
    void warn(const char16_t*, const char16_t*, ...) override { ++otherSlots; }
    void error(const char*, const char*, ...) override { ++otherSlots; }
    void error(const char16_t*, const char16_t*, ...) override { ++otherSlots; }
    void fatal(const char*, const char*, ...) override { ++otherSlots; }
    void fatal(const char16_t*, const char16_t*, ...) override { ++otherSlots; }
    void log(int32_t, const char*, const char*, const char*, ...) override { ++otherSlots; }
    void vlog(int32_t, const char*, const char*, const char*, va_list) override { ++otherSlots; }
    void vlog(int32_t, const char16_t*, const char16_t*, const char16_t*, va_list) override {
        ++otherSlots;
    }
};

// Every test starts and ends with no host callback and no utility logger.
class StringUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        q7::log::setHostCallback(nullptr);
        q7::log::setUtilityLogger(nullptr);
        gHostMessages.clear();
    }
    q7test::ThrowawayHome home_;
};

// The platform's answer for an absent text is "invalid argument".
const NativeString kNullInputWarning = u"Failed to convert MultiByteToWideChar. ErrorCode::" +
                                       q7::base::toNative(std::to_string(EINVAL));

constexpr char16_t kLoneHigh = 0xD800;
constexpr char16_t kLoneLow = 0xDC00;

TEST_F(StringUtilsTest, NativeToUtf8AssignsTheConvertedText) {
    struct Case {
        NativeString in;
        std::string want;
    };
    const Case cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {NativeString(u"ab\0cd", 5), "ab"},
        {NativeString(u"\0cd", 3), ""},
        {NativeString{u'a', kLoneHigh}, "a\xEF\xBF\xBD"},
        {NativeString{kLoneHigh, u'b'},
         "\xEF\xBF\xBD"
         "b"},
        {NativeString{kLoneLow, kLoneHigh}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    FakeLogger logger;
    for (const Case& c : cases) {
        std::string out = "earlier";
        EXPECT_TRUE(StringUtils::nativeToUTF8(c.in, out, &logger));
        EXPECT_EQ(out, c.want);
    }
    EXPECT_TRUE(logger.messages.empty());
}

TEST_F(StringUtilsTest, Utf8ToNativeAssignsTheConvertedText) {
    struct Case {
        const char* in;
        NativeString want;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600"},
        {"ab\0cd", u"ab"},
        {"\xC3(", u"\uFFFD("},
        {"\xED\xA0\x80", u"\uFFFD"},  // an encoded surrogate is no character
        {"\xFF", u"\uFFFD"},
    };
    q7::log::setHostCallback(&hostLog);
    for (const Case& c : cases) {
        NativeString out = u"earlier";
        EXPECT_TRUE(StringUtils::utf8ToNative(c.in, out));
        EXPECT_EQ(out, c.want);
    }
    EXPECT_TRUE(gHostMessages.empty());
}

TEST_F(StringUtilsTest, NullInputFailsWithWarningOnHostCallback) {
    q7::log::setHostCallback(&hostLog);
    NativeString out = u"earlier";
    EXPECT_FALSE(StringUtils::utf8ToNative(nullptr, out));
    EXPECT_EQ(out, u"earlier");
    ASSERT_EQ(gHostMessages.size(), 1u);
    EXPECT_EQ(gHostMessages[0].level, 40);
    EXPECT_EQ(gHostMessages[0].tag, u"VantuUtils");
    EXPECT_EQ(gHostMessages[0].component, u"StringUtils");
    EXPECT_EQ(gHostMessages[0].text, kNullInputWarning);
}

TEST_F(StringUtilsTest, WithoutHostCallbackTheUtilityLoggerGetsTheWarning) {
    FakeLogger fallback;
    q7::log::setUtilityLogger(&fallback);
    NativeString out;
    EXPECT_FALSE(StringUtils::utf8ToNative(nullptr, out));
    ASSERT_EQ(fallback.messages.size(), 1u);
    EXPECT_EQ(fallback.messages[0].level, 40);
    EXPECT_EQ(fallback.messages[0].component, u"StringUtils");
    EXPECT_EQ(fallback.messages[0].text, kNullInputWarning);
    EXPECT_EQ(fallback.otherSlots, 0);

    // With no route at all the warning is dropped and the result stays the same.
    q7::log::setUtilityLogger(nullptr);
    EXPECT_FALSE(StringUtils::utf8ToNative(nullptr, out));
    EXPECT_EQ(fallback.messages.size(), 1u);
}

TEST_F(StringUtilsTest, OutOfMemoryGoesToTheExplicitLoggerFirst) {
    q7::log::setHostCallback(&hostLog);
    FakeLogger logger;
    const NativeString big(1u << 20, u'x');
    std::string out = "earlier";
    {
        q7test::FailLargeAllocations failing(1u << 19);
        EXPECT_FALSE(StringUtils::nativeToUTF8(big, out, &logger));
    }
    EXPECT_EQ(out, "earlier");
    ASSERT_EQ(logger.messages.size(), 1u);
    EXPECT_EQ(logger.messages[0].level, 40);
    EXPECT_EQ(logger.messages[0].component, u"StringUtils");
    EXPECT_EQ(logger.messages[0].text,
              u"Error allocating memory while converting Native string to UTF8 string");
    EXPECT_EQ(logger.otherSlots, 0);
    EXPECT_TRUE(gHostMessages.empty());

    // Without the explicit logger the same failure reaches the host.
    {
        q7test::FailLargeAllocations failing(1u << 19);
        EXPECT_FALSE(StringUtils::nativeToUTF8(big, out));
    }
    EXPECT_EQ(out, "earlier");
    ASSERT_EQ(gHostMessages.size(), 1u);
    EXPECT_EQ(gHostMessages[0].text,
              u"Error allocating memory while converting Native string to UTF8 string");
}

TEST_F(StringUtilsTest, OutOfMemoryInUtf8ToNativeLeavesOutputAndWarnsHost) {
    q7::log::setHostCallback(&hostLog);
    const std::string big(1u << 20, 'x');
    NativeString out = u"earlier";
    {
        q7test::FailLargeAllocations failing(1u << 19);
        EXPECT_FALSE(StringUtils::utf8ToNative(big.c_str(), out));
    }
    EXPECT_EQ(out, u"earlier");
    ASSERT_EQ(gHostMessages.size(), 1u);
    EXPECT_EQ(gHostMessages[0].level, 40);
    EXPECT_EQ(gHostMessages[0].tag, u"VantuUtils");
    EXPECT_EQ(gHostMessages[0].component, u"StringUtils");
    EXPECT_EQ(gHostMessages[0].text,
              u"Error allocating memory while converting UTF8 string to Native string");
}

}  // namespace
