// Utilities: the file operations of the secure value store: directory paths, existence,
// deletion (clearing a read-only attribute when allowed), durable copies, attributes,
// the user's application-data folders, and the "_bkp" backup and its restore. Each one
// reports by its result and writes its own lines to the file logger (tag "Utilities";
// setFileAttributesToDefault uses "VLT"). Paths are composed with "/"; the target's other
// separators count too ("\" on Windows, where a drive also starts a root), and
// removeDiscriminator strips trailing backslashes everywhere. A file of another user is never
// deleted or moved (the operation fails with EACCES as its last error). Nothing throws.
#pragma once

#include <string>

#include "base/native_string.h"

namespace Utilities {

// True when the folder exists afterwards (missing parents are created 0700).
bool createDirectoryPath(const NativeString& directoryPath);
bool fileExists(const NativeString& path);
// True when the file is gone, also when it never existed.
bool deleteFile(const NativeString& path, bool allowClearReadOnly);
bool deleteFileUTF8(const std::string& path);
bool getLocalAppDataPath(NativeString& out);
bool getRoamingAppDataPath(NativeString& out);
// Drops the last component in place ("/a/b" -> "/a", "/a" -> "/", "b" -> "", on Windows
// "C:\q7t\a.db" -> "C:\q7t"); false for "" and a root alone ("/", "C:\").
bool removeFileSpec(NativeString& path);
// Replaces destination with a copy of source, flushed to disk, with normal attributes.
// A source that is not a regular file (a link, a FIFO, a device) is refused at once and
// the destination kept.
bool utilCopySrcFileToDstFile(const NativeString& source, const NativeString& destination);
// Gives the current user full access to the path (owner rwx on a folder, rw on a file).
bool acquirePermission(const NativeString& path);
// Removes every trailing "/" or "\" in place (a lone root "/" stays).
bool removeDiscriminator(std::string& path);
// Moves path to path + "_bkp" (replacing an older backup); true also when path is missing.
bool createBackupFile(const std::string& path, std::string& backupPath);
// Moves the backup back; fails when something exists at a full source path (one with a
// folder or a drive). A bare file name in the way is deleted first.
bool restoreBackupFile(const std::string& backupPath, const std::string& sourcePath);
// 0 on success (also for a missing file), -1 on failure.
int setFileAttributesToDefault(const std::string& path);

}  // namespace Utilities
