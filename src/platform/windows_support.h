// Shared by the Windows forms of the platform services (only *_win.cpp files include it):
// UTF-8 paths to and from the UTF-16 the system calls take, a failure's two forms (the
// system's own code, left as the thread's last error for messages, and the errno value
// that stands for it, which callers decide on as on every target), and a handle closed at
// scope exit. Paths handed back use "/" as the separator, the form the
// rest of the system composes paths in; the system calls accept it as they accept "\".
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace q7::platform::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);
// A path from the system with "/" separators and no trailing separator (a drive root keeps it).
std::string portablePath(std::wstring_view path);
// The same path with "\" separators, for calls that store it (link targets).
std::wstring nativePath(std::string_view path);

int errnoFor(DWORD code);
// The system code that stands for an errno value of our own refusals.
DWORD codeFor(int errnoValue);
// Sets the thread's last error to code (its current one by default) and errno from it; false.
bool fail(DWORD code = ::GetLastError());
// A refusal of our own: errno = errnoValue and the last error the code that stands for it;
// false.
bool refuse(int errnoValue);

// Keeps the thread's last error and errno across clean-up calls after a failure.
class ErrorKeeper {
  public:
    ErrorKeeper();
    ~ErrorKeeper();
    ErrorKeeper(const ErrorKeeper&) = delete;
    ErrorKeeper& operator=(const ErrorKeeper&) = delete;

  private:
    DWORD code_;
    int cause_;
};

// The attributes of what stands at path, never following a link there; false (errno set)
// when nothing can be read.
bool attributesOf(const std::wstring& path, DWORD& out);

// Locks the first byte of a file (flags: 0 for shared, LOCKFILE_EXCLUSIVE_LOCK), waiting at
// most waitMs (0: not at all). The system drops a lock when its holder dies. The wait polls;
// so that a holder that locks again at once cannot starve a poller, pollers mark themselves
// with a shared lock on the second byte, and unlockFirstByte waits a little for a marked
// poller to take its turn. False with errno EWOULDBLOCK (last error ERROR_LOCK_VIOLATION)
// when the wait ran out.
bool lockFirstByte(HANDLE file, DWORD flags, DWORD waitMs);
void unlockFirstByte(HANDLE file);

class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (valid())
            ::CloseHandle(h_);
        h_ = h;
    }

  private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// The headers keep an int for a handle: Windows handles fit in 32 bits by contract.
inline int handleToInt(HANDLE h) {
    return static_cast<int>(reinterpret_cast<intptr_t>(h));
}
inline HANDLE intToHandle(int v) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(v));
}

// Sharing that lets other processes read, write, rename and delete while a file is open,
// as POSIX files allow.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace q7::platform::win
