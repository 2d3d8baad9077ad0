// The first encrypted operation of a new process, from exec to the answer: every run starts
// a process that loads the library, initializes it, reads one encrypted value (deriving the
// keys, which reads the machine identity on the live system) and exits; beside it the floor,
// a process that opens the same SQLite store, reads the row and decrypts it with Crypto++.
// The store is made once, by a first process, in a throwaway home. Wall time per process.
// An optional Q7_BENCH_FIRST_LIBRARY names another build of the library to run instead.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_home.h"

extern char** environ;

namespace {

std::string gHome;

std::string library() {
    const char* other = ::getenv("Q7_BENCH_FIRST_LIBRARY");
    return other && *other ? other : Q7_BENCH_LIBRARY;
}

// Runs the program with its arguments and waits; true when it exited with 0.
bool run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_FirstEncryptedGetValueProcess(benchmark::State& state) {
    for (auto _ : state) {
        if (!run({Q7_BENCH_FIRST_HOST, library(), "get"}))
            state.SkipWithError("the host process failed");
    }
}
BENCHMARK(BM_FirstEncryptedGetValueProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstOperationFloorProcess(benchmark::State& state) {
    const std::string store = gHome + "/data/Zelbo/Vantu/vlt.db";
    for (auto _ : state) {
        if (!run({Q7_BENCH_BARE_READER, store}))
            state.SkipWithError("the bare process failed");
    }
}
BENCHMARK(BM_FirstOperationFloorProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    gHome = useThrowawayHome("q7bench-first");
    if (gHome.empty())
        return 1;
    ::unsetenv("Q7_SYSTEM_ROOT");  // the live machine identity
    std::filesystem::create_directories(gHome + "/data/Zelbo/Vantu");
    if (!run({Q7_BENCH_FIRST_HOST, library(), "set"}))
        return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ec;
    std::filesystem::remove_all(gHome, ec);
    return 0;
}
