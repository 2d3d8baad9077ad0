#include "platform/com.h"

#include <atomic>

namespace q7::platform::com {
namespace {

struct ThreadState {
    int count = 0;
    Apartment model = Apartment::SingleThreaded;
};

thread_local ThreadState tState;
std::atomic<bool> gSecurityDone{false};

}  // namespace

HRESULT initialize(Apartment model) {
    if (tState.count == 0) {
        tState.model = model;
        tState.count = 1;
        return S_OK;
    }
    if (tState.model != model)
        return RPC_E_CHANGED_MODE;
    ++tState.count;
    return S_FALSE;
}

void uninitialize() {
    if (tState.count > 0)
        --tState.count;
}

int initCount() {
    return tState.count;
}

HRESULT initializeSecurity() {
    return gSecurityDone.exchange(true) ? RPC_E_TOO_LATE : S_OK;
}

}  // namespace q7::platform::com
