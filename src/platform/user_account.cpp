#include "platform/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/last_error.h"

namespace q7::platform::user {

bool systemUserName(std::string& out) {
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0) {
            setLastError(rc);
            return false;
        }
        break;
    }
    if (!found || !found->pw_name || !*found->pw_name) {
        setLastError(ENOENT);
        return false;
    }
    out.assign(found->pw_name);
    return true;
}

}  // namespace q7::platform::user
