// Registry string reads by full key path ("HKEY_LOCAL_MACHINE\SOFTWARE\..."): the text before
// the first backslash names the root (one of the seven predefined names; any other text
// reads HKEY_LOCAL_MACHINE), the rest is the key. Values of up to 260 bytes are read, as
// text up to their first NUL. Nothing here logs.
#pragma once

#include <string>

// False (out untouched) when the key path has no backslash, the value is missing, too long
// or unreadable.
bool readRegistryString(const std::string& fullKeyPath, const std::string& valueName,
                        std::string& out);
