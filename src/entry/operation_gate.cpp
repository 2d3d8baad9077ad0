#include "entry/operation_gate.h"

namespace q7::entry {
namespace {

// How deep the calling thread is inside operations or lifecycle changes: a thread that is
// already inside never waits for the gate again.
thread_local int tDepth = 0;

}  // namespace

OperationGate::Operation::Operation(OperationGate& gate) : gate_(gate) {
    gate_.enter();
}

OperationGate::Operation::~Operation() {
    --tDepth;
    gate_.leave();
}

// The fast path is one atomic increment; only a closed gate takes the mutex. The counter
// goes up before the flag is read and the closer sets the flag before it reads the counter
// (both sequentially consistent), so at least one of them sees the other.
void OperationGate::enter() {
    for (;;) {
        active_.fetch_add(1);
        if (tDepth > 0 || !closed_.load())
            break;
        leave();
        q7::platform::UniqueLock lock(mutex_);
        changed_.wait(lock.native(), [this] { return !closed_.load(); });
    }
    ++tDepth;
}

void OperationGate::leave() {
    if (active_.fetch_sub(1) == 1 && closed_.load())
        notifyChanged();
}

void OperationGate::notifyChanged() {
    q7::platform::LockGuard<q7::platform::Mutex> lock(mutex_);
    changed_.notify_all();
}

bool OperationGate::close() {
    if (tDepth > 0)
        return false;
    changes_.lock();
    closed_.store(true);
    {
        q7::platform::UniqueLock lock(mutex_);
        changed_.wait(lock.native(), [this] { return active_.load() == 0; });
    }
    ++tDepth;
    return true;
}

void OperationGate::open() {
    --tDepth;
    closed_.store(false);
    notifyChanged();
    changes_.unlock();
}

OperationGate::Exclusive::Exclusive(OperationGate& gate) : gate_(gate), granted_(gate.close()) {}

OperationGate::Exclusive::~Exclusive() {
    if (granted_)
        gate_.open();
}

OperationGate& hostGate() {
    static OperationGate gate;
    return gate;
}

}  // namespace q7::entry
