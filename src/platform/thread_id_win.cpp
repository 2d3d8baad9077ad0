// Windows form: the system's thread id. There is no fork, so the generation stays 0.
#include "platform/thread_id.h"
#include "platform/windows_support.h"

namespace q7::platform {

uint64_t forkGeneration() {
    return 0;
}

uint64_t currentThreadId() {
    return ::GetCurrentThreadId();
}

}  // namespace q7::platform
