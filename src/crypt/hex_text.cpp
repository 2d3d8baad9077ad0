#include "crypt/hex_text.h"

#include <array>
#include <cstring>

namespace q7::crypt {
namespace {

// Value of each character as an upper-case hex digit, -1 for anything else.
constexpr std::array<signed char, 256> makeDigitValues() {
    std::array<signed char, 256> values{};
    for (auto& v : values) v = -1;
    for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<signed char>(c - 'A' + 10);
    return values;
}
constexpr std::array<signed char, 256> kDigitValues = makeDigitValues();

// The two hex characters of every byte value.
constexpr std::array<char, 512> makePairs() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (int b = 0; b < 256; ++b) {
        pairs[2 * b] = kDigits[b >> 4];
        pairs[2 * b + 1] = kDigits[b & 15];
    }
    return pairs;
}
constexpr std::array<char, 512> kPairs = makePairs();

}  // namespace

void encodeHex(std::string_view bytes, std::string& out) {
    out.resize(bytes.size() * 2);
    char* p = out.data();
    for (unsigned char byte : bytes) {
        std::memcpy(p, &kPairs[2 * byte], 2);
        p += 2;
    }
}

void decodeHex(std::string_view text, std::string& out) {
    out.resize(text.size() / 2);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < out.size(); ++i) {
        const int high = kDigitValues[in[2 * i]];
        int value = 0;
        if (high >= 0) {
            const int low = kDigitValues[in[2 * i + 1]];
            value = low >= 0 ? high * 16 + low : high;
        }
        out[i] = static_cast<char>(value);
    }
}

}  // namespace q7::crypt
