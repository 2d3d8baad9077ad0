// Windows form: positioned reads (ReadFile at an offset) of a disk file opened for shared
// reading, writing and deletion, so other processes go on using it meanwhile.
#include <cerrno>

#include "platform/file_sample_reader.h"
#include "platform/windows_support.h"

namespace q7::platform {

bool FileSampleReader::open(const std::string& path) {
    win::Handle h(::CreateFileW(win::widen(path).c_str(), GENERIC_READ, win::kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return win::fail();
    BY_HANDLE_FILE_INFORMATION info;
    // Only disk files pass: the type check keeps out pipes and consoles, and the attribute check
    // keeps out folders.
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return win::refuse(EINVAL);
    }
    // Ownership moves from h to fd_, which keeps the handle as an int; the other methods turn it
    // back with intToHandle.
    fd_.reset(win::handleToInt(h.release()));
    return true;
}

bool FileSampleReader::size(uint64_t& out) const {
    LARGE_INTEGER size;
    if (!fd_.valid())
        return win::refuse(EBADF);
    if (!::GetFileSizeEx(win::intToHandle(fd_.get()), &size))
        return win::fail();
    out = static_cast<uint64_t>(size.QuadPart);
    return true;
}

ssize_t FileSampleReader::readAt(uint64_t offset, void* buffer, size_t length) const {
    if (!fd_.valid()) {
        win::refuse(EBADF);
        return -1;
    }
    size_t done = 0;
    while (done < length) {
        // The OVERLAPPED structure carries the offset of this read in two 32-bit halves: position
        // 0x100000010 becomes Offset 0x10 and OffsetHigh 1. It is filled anew on each pass because
        // done has moved on.
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD n = 0;
        // ReadFile takes a 32-bit count, so one request is capped at 1 GiB and the loop fetches
        // the rest; 3 GiB takes at least three passes.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(length - done, 1u << 30));
        if (!::ReadFile(win::intToHandle(fd_.get()), static_cast<char*>(buffer) + done, want, &n,
                        &at)) {
            // With an explicit offset, a read starting at or past the end fails with this error.
            // It is the normal end of the file, so the bytes gathered so far are returned.
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            win::fail();
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return static_cast<ssize_t>(done);
}

}  // namespace q7::platform
