#include "store/vlt_ref.h"

#include <atomic>

namespace {

std::atomic<bool> userSpecificIdentity{false};

}  // namespace

bool vlt_userSpecificIdentityFlag() {
    return userSpecificIdentity.load(std::memory_order_relaxed);
}

void vlt_setUserSpecificIdentityFlag(bool enabled) {
    userSpecificIdentity.store(enabled, std::memory_order_relaxed);
}
