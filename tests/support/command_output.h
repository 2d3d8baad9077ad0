// Runs a shell command for a test and collects what it printed (standard error folded in),
// and with it asks two standard XML parsers whether they accept a file. Header-only, so
// every test binary can use it, the api tests included.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace q7test {

// The command's output; exitStatus gets its exit status, or -1 when it did not exit normally.
inline std::string commandOutput(const std::string& command, int& exitStatus) {
    std::string output;
    exitStatus = -1;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (WIFEXITED(status))
        exitStatus = WEXITSTATUS(status);
    return output;
}

// Empty when two standard XML parsers, Python's minidom and xmllint, both accept the file
// at path; otherwise what the first one to refuse it said.
inline std::string standardXmlParsersRefusal(const std::string& path) {
    int status = 0;
    std::string said = commandOutput(
        "python3 -c 'import sys, xml.dom.minidom; "
        "xml.dom.minidom.parse(sys.argv[1])' '" +
            path + "'",
        status);
    if (status != 0)
        return "minidom: " + said;
    said = commandOutput("xmllint --noout '" + path + "'", status);
    return status != 0 ? "xmllint: " + said : std::string();
}

}  // namespace q7test
