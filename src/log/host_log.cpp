#include "log/host_log.h"

namespace q7::hostlog {

std::atomic<HostLogCallback>& callbackSlot() {
    static std::atomic<HostLogCallback> slot{nullptr};
    return slot;
}

}  // namespace q7::hostlog
