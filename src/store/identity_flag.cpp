#include "store/identity_flag.h"

#include <atomic>

namespace q7::store {
namespace {

std::atomic<bool> gUserSpecificIdentity{false};

}  // namespace

void setUserSpecificIdentityFlag(bool on) {
    gUserSpecificIdentity.store(on);
}

bool userSpecificIdentityFlag() {
    return gUserSpecificIdentity.load();
}

}  // namespace q7::store
