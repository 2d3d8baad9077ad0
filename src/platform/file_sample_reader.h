// Reads chosen byte ranges of a file (positioned reads) without touching the rest, for
// digests that sample large files. Only regular files are opened, and opening never
// waits: a FIFO or device at the path is refused instead of blocking the caller. Other
// processes may keep reading and writing the file meanwhile. Paths are UTF-8.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/descriptor.h"

namespace q7::platform {

class FileSampleReader {
  public:
    FileSampleReader() = default;
    FileSampleReader(const FileSampleReader&) = delete;
    FileSampleReader& operator=(const FileSampleReader&) = delete;

    // Opens path for reading; false when it is missing, unreadable or not a regular file.
    bool open(const std::string& path);
    bool isOpen() const { return fd_.valid(); }
    // The file's current size.
    bool size(uint64_t& out) const;
    // Reads up to length bytes at offset, retrying short and interrupted reads: the count
    // read (less than length only at the end of the file), -1 on a read error.
    ssize_t readAt(uint64_t offset, void* buffer, size_t length) const;

  private:
    Descriptor fd_;
};

}  // namespace q7::platform
