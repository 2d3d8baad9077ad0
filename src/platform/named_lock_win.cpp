// Windows form of the named lock: a named mutex in the session's namespace ("Local\" and
// the name, unless the name carries a namespace of its own). The system hands a mutex
// whose holder died to the next waiter as abandoned: it is taken as acquired, so an
// abandoned lock never blocks anybody, as the Linux lock file's flock never does. A mutex
// rather than a semaphore for both of the system's locks for that reason: a semaphore
// held by a dead process would stay taken.
#include <cerrno>

#include "platform/named_lock.h"
#include "platform/windows_support.h"

namespace q7::platform {
namespace {

std::wstring objectName(const std::string& name) {
    if (name.rfind("Local\\", 0) == 0 || name.rfind("Global\\", 0) == 0)
        return win::widen(name);
    std::wstring wide = win::widen(name);
    for (wchar_t& c : wide)
        if (c == L'\\')
            c = L'_';
    return L"Local\\" + wide;
}

}  // namespace

NamedLock::NamedLock(std::string name) : name_(std::move(name)) {}

NamedLock::~NamedLock() {
    if (fd_ >= 0)
        ::CloseHandle(win::intToHandle(fd_));
}

bool NamedLock::ensureOpen() {
    if (fd_ >= 0)
        return true;
    HANDLE h = ::CreateMutexW(nullptr, FALSE, objectName(name_).c_str());
    if (!h)
        return win::fail();
    fd_ = win::handleToInt(h);
    return true;
}

bool NamedLock::lockFile(Deadline deadline, bool bounded) {
    if (!ensureOpen())
        return false;
    DWORD wait = INFINITE;
    if (bounded) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    }
    switch (::WaitForSingleObject(win::intToHandle(fd_), wait)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            return true;
        case WAIT_TIMEOUT:
            errno = ETIMEDOUT;
            return false;
        default:
            return win::fail();
    }
}

void NamedLock::unlock() {
    if (fd_ >= 0)
        ::ReleaseMutex(win::intToHandle(fd_));
    leave();
}

}  // namespace q7::platform
