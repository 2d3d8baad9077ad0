#include "platform/windows_support.h"

#include <cerrno>

namespace q7::platform::win {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                              n);
    return out;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                              nullptr, nullptr);
    return out;
}

std::string portablePath(std::wstring_view path) {
    std::string out = narrow(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    while (out.size() > 1 && out.back() == '/' && !(out.size() == 3 && out[1] == ':'))
        out.pop_back();
    return out;
}

std::wstring nativePath(std::string_view path) {
    std::wstring out = widen(path);
    for (wchar_t& c : out)
        if (c == L'/')
            c = L'\\';
    return out;
}

int errnoFor(DWORD code) {
    switch (code) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_NOT_A_REPARSE_POINT:
            return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_NOT_SUPPORTED:
        case ERROR_CALL_NOT_IMPLEMENTED:
            return ENOSYS;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_BUSY:
        case ERROR_LOCK_FAILED:
            return EBUSY;
        case ERROR_TIMEOUT:
        case WAIT_TIMEOUT:
            return ETIMEDOUT;
        default:
            return EIO;
    }
}

DWORD codeFor(int errnoValue) {
    switch (errnoValue) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        case ENOSYS:
            return ERROR_NOT_SUPPORTED;
        case EWOULDBLOCK:
            return ERROR_LOCK_VIOLATION;
        case ETIMEDOUT:
            return WAIT_TIMEOUT;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENOSPC:
            return ERROR_DISK_FULL;
        default:
            return ERROR_GEN_FAILURE;
    }
}

bool fail(DWORD code) {
    errno = errnoFor(code);
    ::SetLastError(code);
    return false;
}

bool refuse(int errnoValue) {
    ::SetLastError(codeFor(errnoValue));
    errno = errnoValue;
    return false;
}

ErrorKeeper::ErrorKeeper() : code_(::GetLastError()), cause_(errno) {}

ErrorKeeper::~ErrorKeeper() {
    ::SetLastError(code_);
    errno = cause_;
}

bool attributesOf(const std::wstring& path, DWORD& out) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail();
    out = attributes;
    return true;
}

namespace {

constexpr DWORD kPollMs = 1;
constexpr DWORD kLongestHandOverMs = 20;

bool lockByte(HANDLE file, DWORD flags, DWORD offset) {
    OVERLAPPED at{};
    at.Offset = offset;
    return ::LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

bool unlockByte(HANDLE file, DWORD offset) {
    OVERLAPPED at{};
    at.Offset = offset;
    return ::UnlockFileEx(file, 0, 1, 0, &at);
}

}  // namespace

bool lockFirstByte(HANDLE file, DWORD flags, DWORD waitMs) {
    const ULONGLONG deadline = ::GetTickCount64() + waitMs;
    bool marked = false;
    for (;;) {
        if (lockByte(file, flags, 0)) {
            if (marked)
                unlockByte(file, 1);
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            if (marked)
                unlockByte(file, 1);
            return fail(error);
        }
        if (::GetTickCount64() >= deadline)
            break;
        if (!marked)
            marked = lockByte(file, 0, 1);
        ::Sleep(kPollMs);
    }
    if (marked)
        unlockByte(file, 1);
    return refuse(EWOULDBLOCK);
}

void unlockFirstByte(HANDLE file) {
    unlockByte(file, 0);
    // A marked poller holds the second byte shared: an exclusive try fails while one does.
    const ULONGLONG until = ::GetTickCount64() + kLongestHandOverMs;
    while (::GetTickCount64() < until) {
        if (lockByte(file, LOCKFILE_EXCLUSIVE_LOCK, 1)) {
            unlockByte(file, 1);
            return;
        }
        ::Sleep(0);
    }
}

}  // namespace q7::platform::win
