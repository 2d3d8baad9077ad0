// POSIX form: dlopen and dlsym.
#include "extension_library.h"

#include <dlfcn.h>

namespace {

// Loads the library and fills the public function pointers through lookUp, which deduces each type
// from the member it is given. They may be called once open has returned true and until the
// destructor unloads the code.
template <typename Fn>
bool lookUp(void* handle, const char* name, Fn& out, std::string& error) {
    out = reinterpret_cast<Fn>(::dlsym(handle, name));
    if (!out)
        error = std::string("the library has no export \"") + name + "\"";
    return out != nullptr;
}

}  // namespace

ExtensionLibrary::~ExtensionLibrary() {
    if (handle_)
        ::dlclose(handle_);
}

bool ExtensionLibrary::open(const std::string& path, std::string& error) {
    // RTLD_LOCAL keeps the library's symbols out of the host's own lookups.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // Read once into a local, because dlerror clears its message when called.
        const char* reason = ::dlerror();
        error = "cannot load " + path + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    return lookUp(handle_, "initialize", initialize, error) &&
           lookUp(handle_, "processMessage", processMessage, error) &&
           lookUp(handle_, "finalize", finalize, error);
}
