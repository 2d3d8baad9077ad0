// The parts of NamedLock that are the same on every target: the in-process gate (first
// come, first served) and the lock file name.
#include <algorithm>

#include "platform/last_error.h"
#include "platform/named_lock.h"
#include "platform/temp_folder.h"

namespace q7::platform {
namespace {

bool safeChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '{' || c == '}' || c == '-';
}

}  // namespace

bool NamedLock::lockFilePath(const std::string& name, std::string& out) {
    std::string folder;
    if (!perUserTempFolder(folder))
        return false;
    std::string safe = name;
    std::replace_if(
        safe.begin(), safe.end(), [](char c) { return !safeChar(c); }, '_');
    out = folder + "/." + safe + ".lock";
    return true;
}

bool NamedLock::isTurnOf(uint64_t ticket) const {
    return !inside_ && queue_.front() == ticket;
}

bool NamedLock::enter(Deadline deadline, bool bounded) {
    UniqueLock guard(gate_);
    if (!inside_ && queue_.empty()) {
        inside_ = true;
        return true;
    }
    const uint64_t ticket = nextTicket_++;
    queue_.push_back(ticket);
    // The waits call myTurn with gate_ held again.
    const auto myTurn = [&]() NO_THREAD_SAFETY_ANALYSIS { return isTurnOf(ticket); };
    bool entered = true;
    if (bounded) {
        entered = turn_.wait_until(guard.native(), deadline, myTurn);
    } else {
        turn_.wait(guard.native(), myTurn);
    }
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (*it == ticket) {
            queue_.erase(it);
            break;
        }
    }
    if (entered) {
        inside_ = true;
    } else {
        turn_.notify_all();  // the next in line may be first now
    }
    return entered;
}

void NamedLock::leave() {
    {
        const LockGuard<Mutex> guard(gate_);
        inside_ = false;
    }
    turn_.notify_all();
}

// The named lock is taken by its parts (the gate, then the file or system object), which the
// analysis does not follow.
bool NamedLock::lock() NO_THREAD_SAFETY_ANALYSIS {
    if (!enter({}, false))
        return false;
    if (lockFile({}, false))
        return true;
    const SavedError failure = saveLastError();  // the failed call's, not the gate's
    leave();
    restoreLastError(failure);
    return false;
}

bool NamedLock::tryLockFor(std::chrono::milliseconds timeout) NO_THREAD_SAFETY_ANALYSIS {
    const Deadline deadline = std::chrono::steady_clock::now() + timeout;
    if (!enter(deadline, true))
        return false;
    if (lockFile(deadline, true))
        return true;
    const SavedError failure = saveLastError();  // the failed call's, not the gate's
    leave();
    restoreLastError(failure);
    return false;
}

}  // namespace q7::platform
