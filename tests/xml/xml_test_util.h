// Small helpers shared by the XML wrapper tests: fixture paths and text conversions.
#pragma once

#include <cstdio>
#include <string>

#include "util/native_string.h"
#include "util/utf.h"

namespace q7xmltest {

inline std::string fixture(const std::string& name) {
    return std::string(Q7_TEST_FIXTURES) + "/xml/" + name;
}

inline NativeString wide(const std::string& utf8) {
    return q7::utf::toNative(utf8);
}
inline std::string narrow(const NativeString& text) {
    return q7::utf::toUtf8(text);
}

// Runs command (output folded into the result) and returns its output; status gets the
// exit status.
inline std::string run(const std::string& command, int& status) {
    std::string output;
    status = -1;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

// Empty when two standard parsers (Python's minidom and xmllint) both accept the file at
// path; otherwise what the first one to refuse said.
inline std::string standardParsersRefusal(const std::string& path) {
    int status = 0;
    std::string said =
        run("python3 -c 'import sys, xml.dom.minidom; "
            "xml.dom.minidom.parse(sys.argv[1])' '" +
                path + "'",
            status);
    if (status != 0)
        return "minidom: " + said;
    said = run("xmllint --noout '" + path + "'", status);
    if (status != 0)
        return "xmllint: " + said;
    return {};
}

}  // namespace q7xmltest
