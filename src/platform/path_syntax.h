// How the target writes paths: which characters separate folders, how long a path's root
// is, and the form a path takes in a text handed to the host or its peers. Inside the
// library paths are composed with "/", which the calls of every target accept; a host
// compares paths in the system's own form ("\" on Windows).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace q7::platform {

// "/" here; "/" and "\" on Windows.
bool isPathSeparator(char16_t c);
// The leading part no folder can be removed from: "/" here; on Windows a drive ("C:" or
// "C:\"), a share ("\\server\share\") or a leading separator. 0 for a relative path.
size_t pathRootLength(std::u16string_view path);
// True when the path names a folder or a drive, not only a file name.
bool hasFolderPart(std::u16string_view path);
// The path as a host reads it: unchanged here, "\" for every "/" on Windows.
std::u16string hostPathText(std::u16string path);

}  // namespace q7::platform
