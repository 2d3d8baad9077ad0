// The thread's last OS error (errno here), read right after a failing platform call.
#pragma once

namespace q7::platform {

int lastError();
void setLastError(int code);

}  // namespace q7::platform
