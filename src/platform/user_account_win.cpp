// Windows form: GetUserNameW into a buffer of 256 characters and its terminator.
#include <atomic>

#include "platform/last_error.h"
#include "platform/user_account.h"
#include "platform/windows_support.h"

namespace q7::platform::user {
namespace {

bool accountName(std::string& out) {
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!::GetUserNameW(name, &size))
        return win::fail();
    out = win::narrow(name);
    return true;
}

std::atomic<UserNameSource> gSource{nullptr};

}  // namespace

bool currentUserName(std::string& out) {
    UserNameSource source = gSource.load(std::memory_order_acquire);
    return source ? source(out) : accountName(out);
}

void setUserNameSourceForTesting(UserNameSource source) {
    gSource.store(source, std::memory_order_release);
}

}  // namespace q7::platform::user
