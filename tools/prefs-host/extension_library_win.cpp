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

std::string ExtensionLibrary::filePath() const {
    if (!handle_)
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(static_cast<HMODULE>(handle_), path.data(),
                                                  static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return q7::platform::win::narrow(path);
}

}  // namespace prefshost
