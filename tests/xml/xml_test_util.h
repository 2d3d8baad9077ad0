// Small helpers shared by the XML wrapper tests: fixture paths and text conversions.
#pragma once

#include <string>

#include "base/native_string.h"
#include "base/utf.h"

namespace q7xmltest {

inline std::string fixture(const std::string& name) {
    return std::string(Q7_TEST_FIXTURES) + "/xml/" + name;
}

inline NativeString wide(const std::string& utf8) {
    return q7::base::toNative(utf8);
}
inline std::string narrow(const NativeString& text) {
    return q7::base::toUtf8(text);
}

}  // namespace q7xmltest
