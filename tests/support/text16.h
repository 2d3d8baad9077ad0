// ASCII test text as the UTF-16 text the host API takes (each byte one code unit).
#pragma once

#include <string>

namespace q7test {

inline std::u16string text16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// ASCII text as the UTF-16LE bytes the log file holds.
inline std::string utf16leBytes(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

}  // namespace q7test
