// The name of the user the process runs as, as a wide text. A failure is logged (WARN, "VLT")
// with the OS error code, which is still in lastError() when this returns false.
#pragma once

#include "base/native_string.h"

namespace q7::identity {

bool getUserName(NativeString& out);

}  // namespace q7::identity
