/*
 * Turns hex text into bytes pair by pair, building the result aside so that a bad digit late in
 * the text costs the caller nothing.
 */
#include "platform/hex_digits.h"

namespace q7::platform {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decodeHexStrict(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0)
        return false;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigitValue(hex[i]);
        const int low = hexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first digit fills the upper four bits: "4f" gives 4 << 4 | 15 = 79.
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    out = std::move(bytes);
    return true;
}

}  // namespace q7::platform
