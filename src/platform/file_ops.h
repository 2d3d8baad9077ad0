// File primitives for the rest of the system (paths are UTF-8). Folders are created 0700
// and files 0600. A whole-file write goes to a temporary file beside the target, is
// flushed and renamed over it, so readers see the old or the new content, never a mix.
// Nothing here blocks on a FIFO or device planted at a path: such files are refused.
// FileLock is an advisory lock across threads and processes, released when its holder
// dies, with a bounded wait.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/descriptor.h"

namespace q7::platform {

bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
bool isSymlink(const std::string& path);
// True when the owner lacks write permission (the read-only attribute here).
bool isReadOnly(const std::string& path);

// Creates the folder and its missing parents (0700). True when it is a folder afterwards.
bool createDirectories(const std::string& path);

// Reads a whole regular file (a link to one is followed); false (out untouched) when it
// cannot be opened or read or is not a regular file.
bool readFile(const std::string& path, std::string& out);

enum class ReadResult {
    kRead,
    kMissing,  // nothing at the path
    kRefused,  // something that is not the user's own regular file, or unreadable
};

// Reads a whole file that must be a regular file owned by the effective user; a link at
// path is not followed, and a FIFO or device is refused without waiting on it.
ReadResult readOwnFile(const std::string& path, std::string& out);

enum class FolderResult { kReady, kMissing, kRefused };

// A folder only the user may use: refused unless it is a folder owned by the effective
// user; any other mode is repaired to 0700. With create, a missing folder is made (with
// its parents, 0700).
FolderResult privateFolder(const std::string& path, bool create);

// Replaces path with data atomically (temporary file, fsync, rename, fsync of the folder).
// The written file is always 0600. Fails, leaving the old file as it was, when the target
// is read-only, is not a regular file (a link included), belongs to another user or cannot
// be replaced. Temporary names (temporaryPrefix + six characters) do not grow with the
// target's name.
bool writeFileAtomically(const std::string& path, std::string_view data);

// The name prefix of path's temporary files, within its folder.
std::string temporaryPrefix(const std::string& path);

// Removes the user's own temporary files of path that killed writers left behind (also
// those named "." + name + ".tmp" + six characters). Only for callers that hold the lock
// every writer of path takes: then no temporary file of path is in use.
void removeStaleTemporaries(const std::string& path);

// Exclusive advisory lock on the lock file lockPath (created 0600 when missing; refused
// unless it is a regular file owned by the effective user). Waits at most timeout.
class FileLock {
  public:
    FileLock(const std::string& lockPath, std::chrono::milliseconds timeout);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_.valid(); }

  private:
    Descriptor fd_;
};

// Folder part and name part of a path ("/a/b" -> "/a", "b").
std::string parentPath(const std::string& path);
std::string fileName(const std::string& path);

}  // namespace q7::platform
