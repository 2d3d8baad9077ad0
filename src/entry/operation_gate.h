// OperationGate: lets message handling run on many host threads at once and gives
// initialize and finalize the processor to themselves. A lifecycle change waits until the
// operations in flight have left; operations that arrive meanwhile wait for it to end and
// then see its outcome (after finalize: no preferences manager). A thread that is already
// inside (a host calling back in from a send or a log callback) enters without waiting; a
// lifecycle change asked from inside is refused, since it would wait for itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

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
    // (and the gate untouched) when the calling thread is already inside.
    class Exclusive {
      public:
        explicit Exclusive(OperationGate& gate);
        ~Exclusive();
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;
        bool granted() const { return granted_; }

      private:
        OperationGate& gate_;
        std::unique_lock<std::mutex> changes_;
        bool granted_ = false;
    };

  private:
    void enter();
    void leave();

    std::atomic<int> active_{0};
    std::atomic<bool> closed_{false};
    std::mutex mutex_;  // guards the waits below
    std::condition_variable changed_;
    std::mutex changes_;  // one lifecycle change at a time
};

// The gate of the three exports.
OperationGate& hostGate();

}  // namespace q7::entry
