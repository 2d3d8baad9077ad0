// Stand-in for the component runtime's per-thread initialisation: a per-thread count and
// apartment model. The first call on a thread gives S_OK, repeats with the same model
// S_FALSE, a call with the other model RPC_E_CHANGED_MODE. Uninitialize undoes one
// successful call (S_OK or S_FALSE).
#pragma once

#include <cstdint>

namespace q7::platform::com {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
inline constexpr HRESULT RPC_E_TOO_LATE = static_cast<HRESULT>(0x80010119u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

enum class Apartment { SingleThreaded, MultiThreaded };

HRESULT initialize(Apartment model);
void uninitialize();
// How many successful initialisations the calling thread holds.
int initCount();
// Security initialisation: S_OK the first time in the process, RPC_E_TOO_LATE afterwards.
HRESULT initializeSecurity();

inline bool succeeded(HRESULT hr) {
    return hr >= 0;
}

}  // namespace q7::platform::com
