#include "util/base64.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "log/print.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kGroupsPerLine = 19;  // 76 characters
constexpr size_t kLineLength = 4 * kGroupsPerLine;

// Message hooks for the file logger (print family, tag "Utilities", WARN). Each comment
// gives the exact text.

// WARN "Invalid arguments to utilEncodeDataInBase64"
void reportBase64InvalidArguments() {
    q7::log::warnW(fileLogger(), u"Utilities", u"Invalid arguments to utilEncodeDataInBase64");
}

// WARN "Failed in memory allocation in utilEncodeDataInBase64"
void reportBase64AllocationFailure() {
    q7::log::warnW(fileLogger(), u"Utilities",
                   u"Failed in memory allocation in utilEncodeDataInBase64");
}

// WARN "Failed in base64 encoding in utilEncodeDataInBase64"
void reportBase64EncodingFailure() {
    q7::log::warnW(fileLogger(), u"Utilities",
                   u"Failed in base64 encoding in utilEncodeDataInBase64");
}

char* putGroup(char* p, uint32_t bits) {
    p[0] = kAlphabet[(bits >> 18) & 0x3F];
    p[1] = kAlphabet[(bits >> 12) & 0x3F];
    p[2] = kAlphabet[(bits >> 6) & 0x3F];
    p[3] = kAlphabet[bits & 0x3F];
    return p + 4;
}

// The value of a character of the alphabet, -1 for any other.
int alphabetValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

namespace q7::util {

bool base64Length(size_t count, size_t& length) {
    if (count >= kBase64MaxCount)
        return false;
    size_t len = count * 4 / 3 + count % 3;
    const size_t lines = len / kLineLength + 1;
    const size_t onLastLine = len % kLineLength;
    if (onLastLine % 4 != 0)
        len += 4 - onLastLine % 4;
    length = len + 2 * lines;
    return true;
}

size_t encodeBase64(const unsigned char* data, size_t count, char* buf, size_t capacity) {
    size_t need = 0;
    if (!data || count == 0 || !base64Length(count, need) || capacity < need)
        return 0;
    char* p = buf;
    const unsigned char* in = data;
    size_t groups = count / 3;
    size_t leftOnLine = kGroupsPerLine;
    for (; groups > 0; --groups, in += 3) {
        p = putGroup(p, uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2]);
        // A block of 19 groups ends its line; the break after the last, partial block
        // is never written.
        if (--leftOnLine == 0) {
            *p++ = '\r';
            *p++ = '\n';
            leftOnLine = kGroupsPerLine;
        }
    }
    switch (count % 3) {
        case 1:
            putGroup(p, uint32_t{in[0]} << 16);
            p[2] = '=';
            p[3] = '=';
            p += 4;
            break;
        case 2:
            putGroup(p, uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8);
            p[3] = '=';
            p += 4;
            break;
        default:
            break;
    }
    return static_cast<size_t>(p - buf);
}

std::string decodeBase64SkippingOthers(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const int value = alphabetValue(static_cast<unsigned char>(c));
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

}  // namespace q7::util

bool utilEncodeDataInBase64(const unsigned char* data, size_t count, std::string& out) {
    if (!data || count == 0) {
        reportBase64InvalidArguments();
        return false;
    }
    size_t need = 0;
    if (!q7::util::base64Length(count, need)) {
        reportBase64AllocationFailure();
        return false;
    }
    // The text is written in place behind the existing content, then cut to its length.
    const size_t kept = out.size();
    try {
        out.resize(kept + need);
    } catch (const std::bad_alloc&) {
        reportBase64AllocationFailure();
        return false;
    } catch (const std::length_error&) {
        reportBase64AllocationFailure();
        return false;
    }
    const size_t written = q7::util::encodeBase64(data, count, out.data() + kept, need);
    out.resize(kept + written);
    if (written == 0) {
        reportBase64EncodingFailure();
        return false;
    }
    return true;
}
