#include "platform/thread_id.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace q7::platform {
namespace {

std::atomic<uint64_t> gGeneration{0};
std::once_flag gAtForkOnce;

void onChildAfterFork() {
    gGeneration.fetch_add(1, std::memory_order_relaxed);
}

void watchForks() {
    std::call_once(gAtForkOnce, [] { ::pthread_atfork(nullptr, nullptr, onChildAfterFork); });
}

struct CachedId {
    uint64_t generation = ~uint64_t{0};
    uint64_t id = 0;
};
thread_local CachedId tCached;

}  // namespace

uint64_t forkGeneration() {
    watchForks();
    return gGeneration.load(std::memory_order_relaxed);
}

uint64_t currentThreadId() {
    // The cache is keyed by the fork generation: a forked child's thread has a new id.
    const uint64_t generation = forkGeneration();
    if (tCached.generation != generation) {
        tCached.id = static_cast<uint64_t>(::syscall(SYS_gettid));
        tCached.generation = generation;
    }
    return tCached.id;
}

}  // namespace q7::platform
