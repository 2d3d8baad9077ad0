#include "log/host_log.h"

namespace q7::log {

std::atomic<HostLogCallback>& hostCallbackSlot() {
    static std::atomic<HostLogCallback> slot{nullptr};
    return slot;
}

}  // namespace q7::log
