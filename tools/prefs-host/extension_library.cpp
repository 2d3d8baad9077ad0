#include "extension_library.h"

#include <dlfcn.h>
#include <link.h>

namespace prefshost {
namespace {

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
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = ::dlerror();
        error = "cannot load " + path + ": " + (reason ? reason : "unknown error");
        return false;
    }
    return lookUp(handle_, "initialize", initialize, error) &&
           lookUp(handle_, "processMessage", processMessage, error) &&
           lookUp(handle_, "finalize", finalize, error);
}

std::string ExtensionLibrary::filePath() const {
    link_map* map = nullptr;
    if (!handle_ || ::dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return map->l_name;
}

}  // namespace prefshost
