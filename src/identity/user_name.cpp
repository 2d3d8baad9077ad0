#include "identity/user_name.h"

#include <string>

#include "base/utf.h"
#include "log/print.h"
#include "platform/last_error.h"
#include "platform/user_account.h"

namespace q7::identity {

bool getUserName(NativeString& out) {
    std::string name;
    if (!platform::user::currentUserName(name)) {
        const int code = platform::lastError();
        log::warnA(fileLogger(), "VLT", " Failed in getting user name error:%d", code);
        platform::setLastError(code);  // callers report the same code
        return false;
    }
    out = base::toNative(name);
    return true;
}

}  // namespace q7::identity
