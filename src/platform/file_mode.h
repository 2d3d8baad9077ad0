// Makes a file readable by every user (adds read permission for group and others), for
// files that are meant to be public, such as a signature that every user's check reads.
// Paths are UTF-8.
#pragma once

#include <string>

namespace q7::platform {

bool makeReadableByAll(const std::string& path);

}  // namespace q7::platform
