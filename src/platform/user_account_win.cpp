// Windows form: GetUserNameW into a buffer of 256 characters and its terminator.
#include "platform/last_error.h"
#include "platform/user_account.h"
#include "platform/windows_support.h"

namespace q7::platform::user {

bool systemUserName(std::string& out) {
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!::GetUserNameW(name, &size))
        return win::fail();
    out = win::narrow(name);
    return true;
}

}  // namespace q7::platform::user
