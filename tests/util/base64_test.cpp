// Base64 with line breaks: exact texts around the line length, appending, refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failing_alloc.h"
#include "support/test_env.h"
#include "util/base64.h"

namespace {

// Bytes 0, 1, 2, ... count - 1.
std::vector<unsigned char> counting(size_t count) {
    std::vector<unsigned char> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

const std::string kLine1 =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4";
const std::string kLine2 =
    "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx";

TEST(Base64, ExactTexts) {
    q7test::ThrowawayHome home;
    struct Case {
        size_t count;
        std::string want;
    };
    const Case cases[] = {
        {1, "AA=="},
        {2, "AAE="},
        {3, "AAEC"},
        {56, kLine1.substr(0, 72) + "Njc="},
        {57, kLine1 + "\r\n"},
        {58, kLine1 + "\r\nOQ=="},
        {114, kLine1 + "\r\n" + kLine2 + "\r\n"},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> data = counting(c.count);
        std::string out;
        EXPECT_TRUE(utilEncodeDataInBase64(data.data(), data.size(), out)) << c.count;
        EXPECT_EQ(out, c.want) << c.count;
    }
}

TEST(Base64, WholeAlphabetAndPadding) {
    q7test::ThrowawayHome home;
    const unsigned char high[] = {0xFB, 0xEF, 0xBE, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x83};
    std::string out;
    ASSERT_TRUE(utilEncodeDataInBase64(high, sizeof high, out));
    EXPECT_EQ(out, "++++////ABCD");
    std::string two;
    ASSERT_TRUE(utilEncodeDataInBase64(high, 2, two));
    EXPECT_EQ(two, "++8=");
}

// Standard Base64, then a line break after every full line of whole groups.
std::string reference(const std::vector<unsigned char>& data) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string plain;
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t n = std::min<size_t>(3, data.size() - i);
        unsigned v = data[i] << 16;
        if (n > 1)
            v |= data[i + 1] << 8;
        if (n > 2)
            v |= data[i + 2];
        for (size_t k = 0; k < 4; ++k) plain += k <= n ? abc[(v >> (18 - 6 * k)) & 63] : '=';
    }
    const size_t wholeText = data.size() / 3 * 4;
    std::string text;
    for (size_t i = 0; i < plain.size(); ++i) {
        text += plain[i];
        if ((i + 1) % 76 == 0 && i + 1 <= wholeText)
            text += "\r\n";
    }
    return text;
}

TEST(Base64, AgreesWithPlainEncodingAndStaysWithinRequiredLength) {
    q7test::ThrowawayHome home;
    for (size_t count = 1; count <= 400; ++count) {
        std::vector<unsigned char> data(count);
        for (size_t i = 0; i < count; ++i) data[i] = static_cast<unsigned char>(i * 151 + 7);
        std::string out;
        ASSERT_TRUE(utilEncodeDataInBase64(data.data(), count, out)) << count;
        EXPECT_EQ(out, reference(data)) << count;
        size_t need = 0;
        ASSERT_TRUE(q7::util::base64Length(count, need));
        EXPECT_LE(out.size(), need) << count;
    }
}

TEST(Base64, AppendsToEarlierText) {
    q7test::ThrowawayHome home;
    const std::vector<unsigned char> data = counting(58);
    std::string out = "key=";
    ASSERT_TRUE(utilEncodeDataInBase64(data.data(), 3, out));
    ASSERT_TRUE(utilEncodeDataInBase64(data.data(), data.size(), out));
    EXPECT_EQ(out, "key=AAEC" + kLine1 + "\r\nOQ==");
}

TEST(Base64, RefusalsKeepTheOutput) {
    q7test::ThrowawayHome home;
    const unsigned char one = 1;
    std::string out = "earlier";
    EXPECT_FALSE(utilEncodeDataInBase64(&one, 0, out));
    EXPECT_FALSE(utilEncodeDataInBase64(nullptr, 5, out));
    // Refused from its count alone: the bytes are never read.
    EXPECT_FALSE(utilEncodeDataInBase64(&one, q7::util::kBase64MaxCount, out));
    EXPECT_EQ(out, "earlier");

    const std::vector<unsigned char> data = counting(1u << 20);
    {
        q7test::FailLargeAllocations failing(1u << 19);
        EXPECT_FALSE(utilEncodeDataInBase64(data.data(), data.size(), out));
    }
    EXPECT_EQ(out, "earlier");
}

TEST(Base64, RequiredLengthAndTheEncodersRefusal) {
    q7test::ThrowawayHome home;
    struct Case {
        size_t count;
        size_t want;
    };
    const Case cases[] = {{1, 6},
                          {3, 6},
                          {56, 80},
                          {57, 80},
                          {58, 84},
                          {114, 158},
                          {q7::util::kBase64MaxCount - 1, 734665460}};
    for (const Case& c : cases) {
        size_t need = 0;
        EXPECT_TRUE(q7::util::base64Length(c.count, need)) << c.count;
        EXPECT_EQ(need, c.want) << c.count;
    }
    size_t need = 7;
    EXPECT_FALSE(q7::util::base64Length(q7::util::kBase64MaxCount, need));
    EXPECT_EQ(need, 7u);

    const std::vector<unsigned char> data = counting(57);
    std::string buf(80, '#');
    EXPECT_EQ(q7::util::encodeBase64(data.data(), 57, buf.data(), 79), 0u);
    EXPECT_EQ(buf, std::string(80, '#'));
    EXPECT_EQ(q7::util::encodeBase64(data.data(), 57, buf.data(), 80), 78u);
    EXPECT_EQ(buf.substr(0, 78), kLine1 + "\r\n");
}

}  // namespace
