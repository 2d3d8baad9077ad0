// OperationGate: lets message handling run on many host threads at once and gives
// initialize and finalize the processor to themselves. A lifecycle change waits until the
// operations in flight have left; operations that arrive meanwhile wait for it to end and
// then see its outcome (after finalize: no preferences manager). A thread that is already
// inside (a host calling back in from a send or a log callback) enters without waiting; a
// lifecycle change asked from inside is refused, since it would wait for itself.
// The lifecycle lock is held for a whole change: what runs under it says so
// (REQUIRES(gate.lifecycle())), and the compiler checks each caller holds it.
#pragma once

#include <atomic>
#include <condition_variable>

#include "platform/thread_annotations.h"

namespace q7::entry {

class OperationGate {
  public:
    // Holds the gate open for one operation while it lives.
    class Operation {
      public:
        explicit Operation(OperationGate& gate);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

      private:
        OperationGate& gate_;
    };

    // Holds the gate closed for one lifecycle change while it lives; granted() is false
    // (and the gate untouched) when the calling thread is already inside. The analysis
    // takes the lifecycle lock as held for the scope: the change runs only after
    // granted() said so.
    class SCOPED_CAPABILITY Exclusive {
      public:
        explicit Exclusive(OperationGate& gate) ACQUIRE(gate.changes_) NO_THREAD_SAFETY_ANALYSIS;
        ~Exclusive() RELEASE() NO_THREAD_SAFETY_ANALYSIS;
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;
        bool granted() const { return granted_; }

      private:
        OperationGate& gate_;
        bool granted_ = false;
    };

    // The lock a lifecycle change holds from start to end.
    const q7::platform::Mutex& lifecycle() const RETURN_CAPABILITY(changes_) { return changes_; }

  private:
    void enter() EXCLUDES(mutex_);
    void leave() EXCLUDES(mutex_);
    // Takes the lifecycle lock and waits until no operation is inside; false (nothing
    // taken) when the calling thread is inside itself.
    bool close() TRY_ACQUIRE(true, changes_) EXCLUDES(mutex_);
    // Lets operations in again and gives the lifecycle lock up.
    void open() RELEASE(changes_) EXCLUDES(mutex_);
    // Wakes the threads waiting on the gate.
    void notifyChanged() EXCLUDES(mutex_);

    std::atomic<int> active_{0};
    std::atomic<bool> closed_{false};  // written only while changes_ is held
    q7::platform::Mutex mutex_;
    // Waited on and notified only with mutex_ held, so no wake-up falls between a test of
    // the counter or the flag and the wait.
    std::condition_variable changed_ GUARDED_BY(mutex_);
    q7::platform::Mutex changes_;  // one lifecycle change at a time
};

// The gate of the three exports.
OperationGate& hostGate();

}  // namespace q7::entry
