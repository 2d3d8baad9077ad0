// Links and directory entries as the store's migration sees them: what stands at a path
// (never following a link there), creating a link to a file, and reading where a link
// points. The last OS error is left as the failing call set it.
#pragma once

#include <string>

namespace q7::platform {

struct EntryInfo {
    bool isLink = false;  // the entry itself is a symbolic link (the reparse-point attribute)
    bool isDirectory = false;
    bool isRegularFile = false;
    bool ownedByCurrentUser = false;  // owned by the effective user
};

// False when nothing can be read at path.
bool inspectEntry(const std::string& path, EntryInfo& out);

// Creates linkPath as a symbolic link to target; fails when anything exists at linkPath.
bool createSymbolicLink(const std::string& linkPath, const std::string& target);

// The text a link holds; false when path is no link.
bool readSymbolicLink(const std::string& path, std::string& target);

// Test seam: replaces the link creation (a refusing creator sets the error it wants
// reported with setLastError); nullptr restores it.
using SymbolicLinkCreator = bool (*)(const std::string& linkPath, const std::string& target);
void setSymbolicLinkCreatorForTesting(SymbolicLinkCreator creator);

}  // namespace q7::platform
