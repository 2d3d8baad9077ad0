// GenerateMachineSignature on the live machine (system root "/"). The first call of a
// process also loads the PCI name list; later calls use the names it remembered.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "identity/machine_signature.h"

namespace {

void useLiveSystem() {
    ::unsetenv("Q7_SYSTEM_ROOT");
}

void BM_GenerateMachineSignatureFirstCall(benchmark::State& state) {
    useLiveSystem();
    std::string signature;
    for (auto _ : state) {
        q7::identity::GenerateMachineSignature(signature);
        benchmark::DoNotOptimize(signature.data());
    }
    state.SetLabel(signature.substr(0, 4));
}
// Registered first, one iteration: it sees the cold name cache.
BENCHMARK(BM_GenerateMachineSignatureFirstCall)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_GenerateMachineSignature(benchmark::State& state) {
    useLiveSystem();
    std::string signature;
    for (auto _ : state) {
        q7::identity::GenerateMachineSignature(signature);
        benchmark::DoNotOptimize(signature.data());
    }
    state.SetLabel(signature.substr(0, 4));
}
BENCHMARK(BM_GenerateMachineSignature)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
