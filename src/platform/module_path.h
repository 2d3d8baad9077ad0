// The running program's executable (the module path): the target of /proc/self/exe here.
#pragma once

#include <string>

namespace q7::platform {

// The executable's full path (UTF-8); false (out untouched) when it cannot be read.
bool executablePath(std::string& out);

}  // namespace q7::platform
