// The library's log file (UTF-16LE after its FF FE mark) as one text, for tests that look
// for a message in it on either target.
#pragma once

#include <string>

#include "support/test_env.h"

namespace q7test {

inline std::u16string logText(const std::string& path) {
    const std::string raw = readText(path);
    std::u16string text;
    for (size_t i = 2; i + 1 < raw.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                             (static_cast<unsigned char>(raw[i + 1]) << 8)));
    }
    return text;
}

inline bool logHas(const std::string& path, const std::u16string& part) {
    return logText(path).find(part) != std::u16string::npos;
}

}  // namespace q7test
