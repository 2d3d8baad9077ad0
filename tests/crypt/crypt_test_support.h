// Shared bits of the crypt tests: byte/hex helpers, the user-name hook and a check that the
// build uses the default key material (the known answers were computed for it).
#pragma once

#include <string>
#include <string_view>

#include "build_settings.h"

namespace q7test {

inline std::string bytesFromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return out;
}

inline std::string lowerHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// True when the build settings hold their default values.
inline bool defaultKeyMaterial() {
    return std::string_view(q7::settings::kAesConstant) == "MossyLanternQuietHarbors" &&
           std::string_view(q7::settings::kDefaultKeySeed) == "1486203957" &&
           q7::settings::kIvChar == 'Q';
}

}  // namespace q7test
