// Gives back, when the DLL is unloaded, what its statically linked run-time libraries
// would otherwise keep for the life of the host process: the C++ run-time's reserve for
// exceptions thrown under memory pressure, and the thread library's records of the threads
// that called in, its TLS slot and every mutex and condition variable nobody destroyed
// (static ones, and those of std::mutex, whose destructor does nothing). A host that loads
// and unloads the DLL again and again then keeps nothing of it. This file belongs to the
// DLL alone (cmake/Windows.cmake); programs keep their run-time until they exit.
#include <cstdlib>

// From the thread library the Windows build links (built by scripts/build-windows).
extern "C" void pthread_module_release_np();

namespace __gnu_cxx {
void __freeres();  // the C++ run-time's own release of its exception reserve
}

namespace {

void releaseRuntime() {
    __gnu_cxx::__freeres();
    pthread_module_release_np();
}

// Registered before any static object of the DLL is constructed, so that it runs after all
// of their destructors, once nothing uses threads or exceptions any more. The entry point
// itself stays the run-time's own.
__attribute__((constructor(101))) void registerRuntimeRelease() {
    std::atexit(releaseRuntime);
}

}  // namespace
