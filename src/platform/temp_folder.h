// The per-user temporary folder. The base is $TMPDIR, else $XDG_RUNTIME_DIR, else /tmp;
// a variable counts only when it holds an absolute path. A missing base is created
// (0700). The base is used as it is only when it is a folder owned by the user that group
// and others cannot write; otherwise (a shared folder such as /tmp) the folder is
// <base>/zelbo-<uid>, created 0700 and refused unless it is a folder (not a link) owned
// by the user. The path has no trailing separator.
#pragma once

#include <string>

namespace q7::platform {

// False (out untouched) when no private folder can be had; errno says why.
bool perUserTempFolder(std::string& out);

}  // namespace q7::platform
