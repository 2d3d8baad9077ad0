// The file calls of the whole system, one section per kind of caller (paths are UTF-8).
// Folders are created 0700 and files 0600. Nothing here blocks on a FIFO or device planted
// at a path: such files are refused at once. The last OS error (errno) is left as the
// failing call set it. Every open file is owned by a Descriptor.
//
// Sections, and what sets each apart:
// - Paths and folders: the questions about a path answer for what a link points to.
// - Whole files (the .prefs files, the configuration, the log folder): a read follows a
//   final link, a write replaces the file atomically and never writes through one; FileLock
//   is exclusive only, with a fair bounded wait.
// - The File handle and attributes (log file, file utilities): a handle never opens a final
//   link, unless a sampling reader asks to follow it.
// - The store's files: no call follows a final link, and StoreLock is shared per open
//   connection, exclusive only to remove or replace the store.
// - Links: making and reading the links of the store's migration.
//
// Implementations: files_whole*.cpp, files_handle*.cpp, files_store*.cpp, files_links*.cpp
// (the _win.cpp twins are the Windows forms).
#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/descriptor.h"

namespace q7::platform {

// ---- Paths and folders: links are followed -------------------------------------------

bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
// True when the owner lacks write permission (the read-only attribute here).
bool isReadOnly(const std::string& path);

// Creates the folder and its missing parents (0700). True when it is a folder afterwards.
bool createDirectories(const std::string& path);

enum class FolderResult { kReady, kMissing, kRefused };

// A folder only the user may use: refused unless it is a folder owned by the effective
// user; any other mode is repaired to 0700. With create, a missing folder is made (with
// its parents, 0700).
FolderResult privateFolder(const std::string& path, bool create);

// Folder part and name part of a path ("/a/b" -> "/a", "b").
std::string parentPath(const std::string& path);
std::string fileName(const std::string& path);

// ---- Whole files: read through a final link, replaced atomically, never written through one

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

// readOwnFile of path once privateFolder(parentPath(path), false) found its folder ready;
// kMissing when the folder is missing, kRefused when it is refused. The user is looked up
// once for both checks.
ReadResult readOwnFileInPrivateFolder(const std::string& path, std::string& out);

// Replaces path with data atomically (temporary file, fsync, rename, fsync of the folder),
// so readers see the old or the new content, never a mix. The written file is always 0600.
// Fails, leaving the old file as it was, when the target is read-only, is not a regular
// file (a link included), belongs to another user or cannot be replaced. Temporary names
// (temporaryPrefix + six characters) do not grow with the target's name.
bool writeFileAtomically(const std::string& path, std::string_view data);

// The name prefix of path's temporary files, within its folder.
std::string temporaryPrefix(const std::string& path);

// Removes the user's own temporary files of path that killed writers left behind (also
// those named "." + name + ".tmp" + six characters). Only for callers that hold the lock
// every writer of path takes: then no temporary file of path is in use.
void removeStaleTemporaries(const std::string& path);

// Exclusive advisory lock on the lock file lockPath (created 0600 when missing; refused
// unless it is a regular file owned by the effective user), across threads and processes,
// released when its holder dies. Waits at most timeout.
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

// ---- The File handle and attributes: a final link is refused unless asked for -------------
// "Private" opens also refuse files of another user. The read-only attribute is "owner
// lacks write permission"; "normal" attributes are owner read and write.

class File {
  public:
    enum class Access { Read, Append, Write };
    // Whether open takes a link at the path to its target (a sampling reader of a file the
    // user may have linked) or refuses it (everything that writes, or reads its own files).
    enum class FinalLink { kRefuse, kFollow };

    File() = default;

    // Opens an existing regular file; a folder, a FIFO or a device fails with EINVAL, a
    // refused link with ELOOP. privateFile: a file of another user fails with EACCES.
    bool open(const std::string& path, Access access, bool privateFile,
              FinalLink link = FinalLink::kRefuse);
    // Creates a new file (0600 whatever the umask), failing when anything exists at path.
    bool createNew(const std::string& path, Access access);

    bool isOpen() const { return fd_.valid(); }
    // Reads up to size bytes; the count, 0 at the end, -1 on failure.
    ssize_t read(void* buffer, size_t size);
    // Reads up to size bytes at offset, leaving the position alone and retrying short and
    // interrupted reads: the count (less than size only at the end), -1 on failure. Other
    // processes may go on reading and writing the file meanwhile.
    ssize_t readAt(void* buffer, size_t size, uint64_t offset);
    // Writes up to size bytes; the count written, -1 on failure.
    ssize_t write(const void* data, size_t size);
    // Writes all size bytes; false on the first failing write. written, when given, gets
    // how many bytes went out, also on failure.
    bool writeAll(const void* data, size_t size, size_t* written = nullptr);
    // Reads from the current position to the end into out.
    bool readAll(std::string& out);
    bool size(uint64_t& out) const;
    bool truncate(uint64_t length);
    bool sync();
    void close();

  private:
    Descriptor fd_;
};

// Deletes a file (a link itself, never its target). A read-only file is refused with
// EACCES, as the platform's delete refuses it.
bool removeFile(const std::string& path);

// Renames from to to and flushes the folder entries (write-through). Without
// replaceExisting it fails with EEXIST when to exists.
bool moveFile(const std::string& from, const std::string& to, bool replaceExisting);

// Copies the rest of source into a new file dst (0600, created exclusively, never through
// a link) in chunks of 4096 bytes and flushes it to disk. On failure a partial dst is
// removed again.
bool copyToNewFile(File& source, const std::string& dst);

// True when both paths name the same existing file (links followed).
bool sameFile(const std::string& a, const std::string& b);

// The permission bits of path (its attributes here).
bool fileAttributes(const std::string& path, unsigned& out);
// Gives the owner write permission (clears the read-only attribute).
bool clearReadOnly(const std::string& path);
// Gives the owner read and write permission ("normal" attributes).
bool setNormalAttributes(const std::string& path);
// Full access for the current user: owner rwx on a folder, rw on a file.
bool grantUserFullAccess(const std::string& path);

// ---- The store's files: no call follows a final link ----------------------------------

enum class EntryKind { kAbsent, kRegular, kLink, kFolder, kOther, kUnknown };

// What lies at path itself. With mode, also the permission bits of what is there; with
// size, its size in bytes; with own, whether the entry itself (a link, not its target)
// belongs to the effective user.
EntryKind entryKind(const std::string& path, unsigned* mode = nullptr,
                    unsigned long long* size = nullptr, bool* own = nullptr);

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

// True when the effective user may read and write what is at path.
bool userMayReadAndWrite(const std::string& path);

// Removes the file, link or empty folder at path (a link itself, never its target); true
// when absent after.
bool removeEntry(const std::string& path);

// Flushes the entries of a folder to disk.
void syncFolder(const std::string& folder);

// An advisory lock on a lock file beside the store, released when its holder dies; a lock
// file that is not the user's own regular file is refused.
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

// ---- Links: the store's migration makes and reads them --------------------------------

// What stands at a path as the migration sees it (never following a link there).
struct EntryInfo {
    bool isLink = false;  // the entry itself is a symbolic link (the reparse-point attribute)
    bool isDirectory = false;
    bool isRegularFile = false;
    // Owned by the effective user; in the Windows form, what lies in the user's profile is
    // the user's (its access list says so), unlike entryKind's own.
    bool ownedByCurrentUser = false;

    // Fills out from what entryKind found; false when nothing could be read there.
    static bool from(EntryKind kind, bool own, EntryInfo& out) {
        if (kind == EntryKind::kAbsent || kind == EntryKind::kUnknown)
            return false;
        out = {kind == EntryKind::kLink, kind == EntryKind::kFolder, kind == EntryKind::kRegular,
               own};
        return true;
    }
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
