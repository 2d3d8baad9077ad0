// The test seam of the user name, the same on every target.
#include <atomic>

#include "platform/user_account.h"

namespace q7::platform::user {
namespace {

std::atomic<UserNameSource> gSource{nullptr};

}  // namespace

bool currentUserName(std::string& out) {
    UserNameSource source = gSource.load(std::memory_order_acquire);
    return source ? source(out) : systemUserName(out);
}

void setUserNameSourceForTesting(UserNameSource source) {
    gSource.store(source, std::memory_order_release);
}

}  // namespace q7::platform::user
