// Runs prefs-host as a child process with the given arguments and stdin text, and
// collects its exit status, stdout and stderr (through files in the throwaway home).
#pragma once

#include <string>
#include <vector>

#include "support/test_env.h"

namespace q7test {

struct HostRun {
    int status = -1;  // exit status, -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Runs argv (a program and its arguments) with stdin, stdout and stderr redirected to the
// given files; its exit status, -1 when it could not start or did not exit normally.
int runProgram(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
               const std::string& err);

// The prefs-host the tests run: the built one, or the one PREFS_HOST_UNDER_TEST names (the
// install tests point it at an installed tree).
std::string prefsHostUnderTest();

HostRun runPrefsHost(const ThrowawayHome& home, const std::vector<std::string>& args,
                     const std::string& input = std::string());

// Builds the fixture extension (tests/fixtures/api_host/fake_extension.c) into the home
// with the system C compiler; returns its path, empty when the build failed.
std::string buildFakeExtension(const ThrowawayHome& home);

}  // namespace q7test
