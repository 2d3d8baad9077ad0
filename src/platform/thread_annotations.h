// Locks the compiler checks. With clang and -Wthread-safety, GUARDED_BY(m) state may be
// touched only while m is held, a function that REQUIRES(m) is called with m held, one that
// EXCLUDES(m) without it, and ACQUIRE/RELEASE (TRY_ACQUIRE for a lock that can fail) mark
// what takes and gives up a lock. Other compilers see nothing. The standard mutexes carry no
// such attributes, so the annotated state uses the thin wrappers below; native() hands the
// standard mutex to a condition variable.
#pragma once

#include <mutex>
#include <shared_mutex>

#if defined(__clang__)
#define Q7_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define Q7_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) Q7_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY Q7_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) Q7_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) Q7_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) Q7_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) Q7_THREAD_ATTRIBUTE(requires_shared_capability(__VA_ARGS__))
#define ACQUIRE(...) Q7_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) Q7_THREAD_ATTRIBUTE(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) Q7_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) Q7_THREAD_ATTRIBUTE(release_shared_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) Q7_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) Q7_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) Q7_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS Q7_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace q7::platform {

class CAPABILITY("mutex") Mutex {
  public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    std::mutex& native() { return mutex_; }

  private:
    std::mutex mutex_;
};

// A lock its holder may take again (the analysis counts it as held once).
class CAPABILITY("mutex") RecursiveMutex {
  public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

  private:
    std::recursive_mutex mutex_;
};

class CAPABILITY("mutex") SharedMutex {
  public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    void lock_shared() ACQUIRE_SHARED() { mutex_.lock_shared(); }
    void unlock_shared() RELEASE_SHARED() { mutex_.unlock_shared(); }

  private:
    std::shared_mutex mutex_;
};

// Holds a lock for a scope.
template <class Lockable>
class SCOPED_CAPABILITY LockGuard {
  public:
    explicit LockGuard(Lockable& lock) ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
    ~LockGuard() RELEASE() { lock_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

  private:
    Lockable& lock_;
};

// Holds a shared mutex in shared mode for a scope.
class SCOPED_CAPABILITY SharedLockGuard {
  public:
    explicit SharedLockGuard(SharedMutex& lock) ACQUIRE_SHARED(lock) : lock_(lock) {
        lock_.lock_shared();
    }
    ~SharedLockGuard() RELEASE() { lock_.unlock_shared(); }
    SharedLockGuard(const SharedLockGuard&) = delete;
    SharedLockGuard& operator=(const SharedLockGuard&) = delete;

  private:
    SharedMutex& lock_;
};

// Holds a Mutex for a scope in the form a condition variable waits with (native()).
class SCOPED_CAPABILITY UniqueLock {
  public:
    explicit UniqueLock(Mutex& lock) ACQUIRE(lock) : lock_(lock.native()) {}
    ~UniqueLock() RELEASE() {}
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;
    std::unique_lock<std::mutex>& native() { return lock_; }

  private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace q7::platform
