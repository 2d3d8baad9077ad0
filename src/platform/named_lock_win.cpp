// Windows form of the named lock: a named semaphore (count 1, maximum 1) or a named mutex in
// the session's namespace ("Local\" and the name, unless the name carries a namespace of its
// own), the kind other processes create under the same name. An object that another user's
// process created with less access for us is opened with just the rights to wait on it and
// let it go. A mutex whose holder died is handed to the next waiter as abandoned and taken
// as acquired; a semaphore has no owner, so one that a dead holder kept stays taken and
// bounded waits on it run out.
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

HANDLE openObject(NamedLock::Kind kind, const std::wstring& name) {
    const bool semaphore = kind == NamedLock::Kind::Semaphore;
    HANDLE h = semaphore ? ::CreateSemaphoreW(nullptr, 1, 1, name.c_str())
                         : ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (h || ::GetLastError() != ERROR_ACCESS_DENIED)
        return h;
    return semaphore ? ::OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, name.c_str())
                     : ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
}

}  // namespace

NamedLock::NamedLock(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}

NamedLock::~NamedLock() = default;

// No turn count here: a holder never knows who held the lock before it.
void NamedLock::countTurn() {
    untouched_ = false;
}

void NamedLock::unmapTurns() {}

bool NamedLock::ensureOpen() {
    if (fd_.valid())
        return true;
    HANDLE h = openObject(kind_, objectName(name_));
    if (!h)
        return win::fail();
    fd_.reset(win::handleToInt(h));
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
    switch (::WaitForSingleObject(win::intToHandle(fd_.get()), wait)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            countTurn();
            return true;
        case WAIT_TIMEOUT:
            return win::fail(WAIT_TIMEOUT);
        default:
            return win::fail();
    }
}

void NamedLock::unlock() NO_THREAD_SAFETY_ANALYSIS {
    if (fd_.valid()) {
        const HANDLE h = win::intToHandle(fd_.get());
        if (kind_ == Kind::Semaphore)
            ::ReleaseSemaphore(h, 1, nullptr);
        else
            ::ReleaseMutex(h);
    }
    leave();
}

}  // namespace q7::platform
