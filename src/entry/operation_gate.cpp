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
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !closed_.load(); });
    }
    ++tDepth;
}

void OperationGate::leave() {
    if (active_.fetch_sub(1) == 1 && closed_.load()) {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }
}

OperationGate::Exclusive::Exclusive(OperationGate& gate) : gate_(gate) {
    if (tDepth > 0)
        return;
    changes_ = std::unique_lock<std::mutex>(gate_.changes_);
    gate_.closed_.store(true);
    std::unique_lock<std::mutex> lock(gate_.mutex_);
    gate_.changed_.wait(lock, [this] { return gate_.active_.load() == 0; });
    granted_ = true;
    ++tDepth;
}

OperationGate::Exclusive::~Exclusive() {
    if (!granted_)
        return;
    --tDepth;
    gate_.closed_.store(false);
    std::lock_guard<std::mutex> lock(gate_.mutex_);
    gate_.changed_.notify_all();
}

OperationGate& hostGate() {
    static OperationGate gate;
    return gate;
}

}  // namespace q7::entry
