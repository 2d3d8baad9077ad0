// Windows form: LoadLibraryW and GetProcAddress, as a Windows host loads the extension.
#include <windows.h>

#include "extension_library.h"
#include "platform/windows_support.h"

namespace prefshost {
namespace {

template <typename Fn>
bool lookUp(void* handle, const char* name, Fn& out, std::string& error) {
    out = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name)));
    if (!out)
        error = std::string("the library has no export \"") + name + "\"";
    return out != nullptr;
}

}  // namespace

ExtensionLibrary::~ExtensionLibrary() {
    if (handle_)
        ::FreeLibrary(static_cast<HMODULE>(handle_));
}

bool ExtensionLibrary::open(const std::string& path, std::string& error) {
    handle_ = ::LoadLibraryW(q7::platform::win::nativePath(path).c_str());
    if (!handle_) {
        error = "cannot load " + path + ": system error " + std::to_string(::GetLastError());
        return false;
    }
    return lookUp(handle_, "initialize", initialize, error) &&
           lookUp(handle_, "processMessage", processMessage, error) &&
           lookUp(handle_, "finalize", finalize, error);
}

}  // namespace prefshost
