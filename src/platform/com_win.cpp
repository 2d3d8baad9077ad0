// Windows form of the component runtime's initialisation: CoInitializeEx and
// CoInitializeSecurity themselves. The per-thread count is kept beside them, so that
// initCount() tells what this thread holds.
// com.h first: the system headers then define S_OK and its kin as macros, after ours.
#include "platform/com.h"

#include <objbase.h>

#include "platform/windows_support.h"

namespace q7::platform::com {
namespace {

thread_local int tCount = 0;

}  // namespace

HRESULT initialize(Apartment model) {
    const DWORD flags =
        model == Apartment::MultiThreaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED;
    const HRESULT hr = ::CoInitializeEx(nullptr, flags);
    if (succeeded(hr))
        ++tCount;
    return hr;
}

void uninitialize() {
    if (tCount > 0) {
        --tCount;
        ::CoUninitialize();
    }
}

int initCount() {
    return tCount;
}

HRESULT initializeSecurity() {
    return ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                  RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
}

}  // namespace q7::platform::com
