// Named locks shared by every thread of every process of the same user: the stand-in for
// a named semaphore or mutex. A name stands for a lock file in the per-user temp folder,
// held with flock(2), plus an in-process mutex that orders this process's threads. The
// kernel drops a flock when its holder dies, so an abandoned lock never blocks anybody.
// One lock file per name, so the system keeps as many as it has names (two). A lock file
// is opened without following a link or blocking, and only a regular file of the user
// serves; anything else at the name makes the lock fail. The kind names the system object
// that other processes share under the name on Windows (a semaphore of count 1, or a
// mutex); both kinds are the same lock file here.
//
// Each holder also counts its turn, on taking the lock, in a word mapped from the start of
// the lock file, so a holder can tell that nobody else held the lock since its own last turn
// (a holder that dies holding the lock has counted already). Only holders of this code
// count: the answer speaks for them. The Windows form keeps no count and always says "maybe".
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/descriptor.h"
#include "platform/thread_annotations.h"

namespace q7::platform {

class CAPABILITY("named lock") NamedLock {
  public:
    enum class Kind { Mutex, Semaphore };

    explicit NamedLock(std::string name, Kind kind = Kind::Mutex);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Waits without limit. False when the lock file cannot be opened or locked.
    bool lock() TRY_ACQUIRE(true);
    // Waits at most timeout; false on timeout or failure.
    bool tryLockFor(std::chrono::milliseconds timeout) TRY_ACQUIRE(true);
    void unlock() RELEASE();

    const std::string& name() const { return name_; }

    // Asked while holding the lock: true when no other holder, in any process, took it
    // since this object last held it; false on the first turn or when that cannot be told.
    bool nobodyElseHeldSinceOurLastTurn() const { return untouched_; }

    // The lock file that stands for name: the per-user temp folder, a dot, the name with
    // every character outside [A-Za-z0-9._{}-] replaced by '_', and ".lock".
    static bool lockFilePath(const std::string& name, std::string& out);

  private:
    using Deadline = std::chrono::steady_clock::time_point;
    // The in-process part: first come, first served, so that a thread that keeps logging
    // cannot starve the others past a bounded wait.
    bool enter(Deadline deadline, bool bounded) EXCLUDES(gate_);
    void leave() EXCLUDES(gate_);
    bool isTurnOf(uint64_t ticket) const REQUIRES(gate_);
    bool lockFile(Deadline deadline, bool bounded);
    bool ensureOpen();
    // Counts this turn in the shared word and tells whether the turn before was ours.
    void countTurn();
    void unmapTurns();

    std::string name_;
    Kind kind_;
    Mutex gate_;
    std::condition_variable turn_;
    bool inside_ GUARDED_BY(gate_) = false;
    std::deque<uint64_t> queue_ GUARDED_BY(gate_);
    uint64_t nextTicket_ GUARDED_BY(gate_) = 0;
    Descriptor fd_;  // guarded by being inside
    uint64_t generation_ = 0;
    // The shared turn count (none when it could not be mapped) and the count our last turn
    // left; guarded by being inside.
    uint64_t* turns_ = nullptr;
    uint64_t ourLastTurn_ = 0;
    bool untouched_ = false;
};

// Holds a NamedLock for a scope; owns() tells whether it was acquired. A null lock is
// never acquired. The analysis takes the lock as held for the scope: what it guards is done
// only after owns() said so.
class SCOPED_CAPABILITY NamedLockGuard {
  public:
    explicit NamedLockGuard(NamedLock* lock) ACQUIRE(lock) NO_THREAD_SAFETY_ANALYSIS
        : lock_(lock),
          owns_(lock && lock->lock()) {}
    NamedLockGuard(NamedLock* lock, std::chrono::milliseconds timeout)
        ACQUIRE(lock) NO_THREAD_SAFETY_ANALYSIS : lock_(lock),
                                                  owns_(lock && lock->tryLockFor(timeout)) {}
    ~NamedLockGuard() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
        if (owns_)
            lock_->unlock();
    }
    NamedLockGuard(const NamedLockGuard&) = delete;
    NamedLockGuard& operator=(const NamedLockGuard&) = delete;
    bool owns() const { return owns_; }
    explicit operator bool() const { return owns_; }

  private:
    NamedLock* lock_;
    bool owns_;
};

}  // namespace q7::platform
