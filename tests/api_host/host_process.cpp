#include "api_host/host_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace q7test {
namespace {

int waitFor(pid_t pid) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

int runProgram(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
               const std::string& err) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int fdIn = ::open(in.c_str(), O_RDONLY);
        const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0)
            ::_exit(127);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return waitFor(pid);
}

HostRun runPrefsHost(const ThrowawayHome& home, const std::vector<std::string>& args,
                     const std::string& input) {
    const std::string in = home.root() + "/host.stdin";
    const std::string out = home.root() + "/host.stdout";
    const std::string err = home.root() + "/host.stderr";
    writeText(in, input);
    std::vector<std::string> argv{Q7_TEST_PREFS_HOST};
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
