// File primitives of the secure store's database file (paths are UTF-8): what lies at a
// path (without following a final link) and whether it is the user's own, a link's target,
// creating a private empty file, narrowing a file to its owner, renaming an entry over
// another (file or folder) or only onto a free name, removing an entry, flushing a folder,
// and StoreLock, an advisory lock on a lock file beside the store (flock: shared per open
// connection, exclusive to remove or replace the store; released when its holder dies; a
// lock file of another user is refused). None of them follows a final link. errno is left
// as the failing call set it.
#pragma once

#include <string>

#include "platform/descriptor.h"

namespace q7::platform {

enum class EntryKind { kAbsent, kRegular, kLink, kFolder, kOther, kUnknown };

// With mode, also the permission bits of what is there; with size, its size in bytes; with
// own, whether the entry itself (a link, not its target) belongs to the effective user.
EntryKind entryKind(const std::string& path, unsigned* mode = nullptr,
                    unsigned long long* size = nullptr, bool* own = nullptr);

// The text of the link at path; false when path is no link.
bool linkTarget(const std::string& path, std::string& out);

// Creates an empty file 0600, failing when anything exists at path.
bool createPrivateFile(const std::string& path);

// Drops the group and other permission bits of the regular file at path (never through a
// link). True when nothing was to drop or they were dropped.
bool restrictToOwner(const std::string& path);

// Renames from to to within one file system, replacing what is at to: a file, a link or an
// empty folder. A folder holding entries at to is not replaced (false, ENOTEMPTY).
bool renameReplacing(const std::string& from, const std::string& to);

// Renames from to to only while nothing stands at to (EEXIST otherwise); never replaces.
bool renameNoReplace(const std::string& from, const std::string& to);

// True when the effective user may read and write what is at path (a final link is not
// followed).
bool userMayReadAndWrite(const std::string& path);

// Removes the file, link or empty folder at path (a link itself, never its target); true
// when absent after.
bool removeEntry(const std::string& path);

// Flushes the entries of a folder to disk.
void syncFolder(const std::string& folder);

class StoreLock {
  public:
    StoreLock() = default;

    // Takes a shared lock on the lock file at path (created 0600 when missing), waiting at
    // most waitMs for an exclusive holder to finish. A lock file that is not the user's own
    // regular file fails with EACCES (another user's) or EINVAL.
    bool acquireShared(const std::string& path, int waitMs);
    // Takes an exclusive lock without waiting; false when anybody else holds the file.
    bool tryAcquireExclusive(const std::string& path);
    bool held() const { return fd_.valid(); }
    // Closing the lock file drops the lock.
    void release() { fd_.reset(); }

  private:
    bool openLockFile(const std::string& path);

    Descriptor fd_;
};

}  // namespace q7::platform
