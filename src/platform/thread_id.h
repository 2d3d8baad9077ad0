// The calling thread's numeric identifier (the kernel thread id), and a counter that
// changes in the child of every fork, so that per-process handles can tell they were
// inherited rather than opened by this process.
#pragma once

#include <cstdint>

namespace q7::platform {

uint64_t currentThreadId();

// Starts at 0 and is raised in the child after each fork.
uint64_t forkGeneration();

}  // namespace q7::platform
