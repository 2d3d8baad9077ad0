// The file logger's INFO line through the print family, beside its floor: formatting the
// same line and appending its UTF-16 bytes to a file under a flock (no registry, no
// second lock, no masking). And the cost of a call whose level is disabled.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/utf.h"
#include "log/file_logger.h"
#include "log/print.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/named_lock.h"
#include "platform/thread_id.h"

namespace {

std::string gFolder;

void BM_PrintInfoLine(benchmark::State& state) {
    Logger& logger = fileLogger();
    int i = 0;
    for (auto _ : state) {
        q7::log::infoA(logger, "Bench", "value %d of %s", ++i, "the benchmark");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintInfoLine);

void BM_FloorFormatAndAppendUnderFlock(benchmark::State& state) {
    q7::platform::File file;
    const std::string path = gFolder + "/floor.log";
    if (!file.open(path, q7::platform::File::Access::Append, true) &&
        !file.createNew(path, q7::platform::File::Access::Append)) {
        state.SkipWithError("cannot create the floor's file");
        return;
    }
    q7::platform::NamedLock lock("floor.log");
    int i = 0;
    for (auto _ : state) {
        char message[1023];
        std::snprintf(message, sizeof message, "value %d of %s", ++i, "the benchmark");
        const int64_t millis = q7::platform::nowMillis();
        const q7::platform::LocalTime t = q7::platform::toLocalTime(millis / 1000);
        char line[1200];
        std::snprintf(line, sizeof line,
                      "%02d/%02d/%02d %02d:%02d:%02d:%03d | [INFO] |  | RWK | VLT | Bench |  |  | "
                      "%llu | %s\r\n",
                      t.month, t.day, t.year % 100, t.hour, t.minute, t.second,
                      static_cast<int>(millis % 1000),
                      static_cast<unsigned long long>(q7::platform::currentThreadId()), message);
        const NativeString wide = q7::base::toNative(line);
        q7::platform::NamedLockGuard guard(&lock);
        file.writeAll(wide.data(), wide.size() * sizeof(char16_t));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorFormatAndAppendUnderFlock);

void BM_DisabledLevel(benchmark::State& state) {
    Logger& logger = fileLogger();
    int i = 0;
    for (auto _ : state) {
        q7::log::traceA(logger, "Bench", "value %d of %s", ++i, "the benchmark");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DisabledLevel);

}  // namespace

int main(int argc, char** argv) {
    // The log goes to a throwaway temp folder, never the user's.
    std::string tmpl = (std::filesystem::temp_directory_path() / "q7bench-XXXXXX").string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return 1;
    gFolder = name.data();
    ::setenv("TMPDIR", gFolder.c_str(), 1);
    q7::log::initializeLibraryLogging();  // INFO on, TRACE off (no marker files here)

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
    return 0;
}
