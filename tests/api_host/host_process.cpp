/*
 * Runs prefs-host through runProgram, with files in the throwaway home as its standard streams,
 * and reads the output back into a HostRun.
 */
#include "api_host/host_process.h"

#include <cstdlib>

namespace q7test {

std::string prefsHostUnderTest() {
    const char* installed = std::getenv("PREFS_HOST_UNDER_TEST");
    // A variable set to an empty text counts as not set.
    return installed && *installed ? installed : Q7_TEST_PREFS_HOST;
}

HostRun runPrefsHost(const ThrowawayHome& home, const std::vector<std::string>& args,
                     const std::string& input) {
    // The names are fixed, so runs sharing one home must follow one another.
    const std::string in = home.root() + "/host.stdin";
    const std::string out = home.root() + "/host.stdout";
    const std::string err = home.root() + "/host.stderr";
    writeText(in, input);
    std::vector<std::string> argv{prefsHostUnderTest()};
    argv.insert(argv.end(), args.begin(), args.end());
    HostRun run;
    run.status = runProgram(argv, in, out, err);
    run.out = readText(out);
    run.err = readText(err);
    return run;
}

std::string buildFakeExtension(const ThrowawayHome&) {
    // Built by CMake beside the tests.
    return Q7_TEST_FAKE_EXTENSION;
}

}  // namespace q7test
