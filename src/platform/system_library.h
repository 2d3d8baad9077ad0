// Loads a library of the system by its bare file name from the system folder only, never
// from the host's folder, the current folder or the search path, where a planted file of
// that name would run inside the host. Only *_win.cpp files include it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace q7::platform::win {

// The module, or null (last error set) when the system folder holds no such library.
HMODULE loadSystemLibrary(const wchar_t* fileName);

}  // namespace q7::platform::win
