// File primitives of the log file and the file utilities (paths are UTF-8). Files are
// opened without following a final link and without blocking, and anything but a regular
// file is refused at once (a FIFO or a device planted at a name never hangs or floods the
// caller); "private" opens also refuse files of another user. New files are 0600. The read-only
// attribute is "owner lacks write permission"; "normal" attributes are owner read and write. The
// last OS error (errno) is left as the failing call set it.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/descriptor.h"

namespace q7::platform {

class File {
  public:
    enum class Access { Read, Append, Write };

    File() = default;

    // Opens an existing regular file; a link, a folder, a FIFO or a device fails with
    // ELOOP or EINVAL. privateFile: a file of another user fails with EACCES.
    bool open(const std::string& path, Access access, bool privateFile);
    // Creates a new file (0600 whatever the umask), failing when anything exists at path.
    bool createNew(const std::string& path, Access access);

    bool isOpen() const { return fd_.valid(); }
    // Reads up to size bytes; the count, 0 at the end, -1 on failure.
    ssize_t read(void* buffer, size_t size);
    // Reads up to size bytes at offset, leaving the position alone; as read.
    ssize_t readAt(void* buffer, size_t size, uint64_t offset);
    // Writes up to size bytes; the count written, -1 on failure.
    ssize_t write(const void* data, size_t size);
    // Writes all size bytes; false on the first failing write.
    bool writeAll(const void* data, size_t size);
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

}  // namespace q7::platform
