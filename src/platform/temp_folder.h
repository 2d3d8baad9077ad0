// The per-user temporary folder: $TMPDIR if set, else $XDG_RUNTIME_DIR if set, else
// /tmp/zelbo-<uid>, created 0700 and refused unless owned by the user and not a link.
// The path has no trailing separator.
#pragma once

#include <string>

namespace q7::platform {

bool perUserTempFolder(std::string& out);

}  // namespace q7::platform
