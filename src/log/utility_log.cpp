#include "log/utility_log.h"

#include <atomic>

namespace q7::log {
namespace {
std::atomic<vantu::AbstractLogger*> gUtilityLogger{nullptr};
}

vantu::AbstractLogger* utilityLogger() {
    return gUtilityLogger.load(std::memory_order_acquire);
}
void setUtilityLogger(vantu::AbstractLogger* logger) {
    gUtilityLogger.store(logger, std::memory_order_release);
}

}  // namespace q7::log
