// File primitives for the rest of the system (paths are UTF-8). Folders are created 0700
// and files 0600. A whole-file write goes to a temporary file beside the target, is
// flushed and renamed over it, so readers see the old or the new content, never a mix.
// FileLock is an advisory lock across threads and processes, released when its holder dies.
#pragma once

#include <string>
#include <string_view>

namespace q7::platform {

bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
bool isSymlink(const std::string& path);
// True when the owner lacks write permission (the read-only attribute here).
bool isReadOnly(const std::string& path);

// Creates the folder and its missing parents (0700). True when it is a folder afterwards.
bool createDirectories(const std::string& path);

// Reads a whole file; false (out untouched) when it cannot be opened or read.
bool readFile(const std::string& path, std::string& out);

// Replaces path with data atomically (temporary file, fsync, rename, fsync of the folder).
// Fails, leaving the old file as it was, when the target is read-only or cannot be replaced.
// A new file gets mode 0600; an existing one keeps its mode.
bool writeFileAtomically(const std::string& path, std::string_view data);

// Exclusive advisory lock tied to path (a hidden lock file beside it). Blocks until held.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Folder part and name part of a path ("/a/b" -> "/a", "b").
std::string parentPath(const std::string& path);
std::string fileName(const std::string& path);

}  // namespace q7::platform
