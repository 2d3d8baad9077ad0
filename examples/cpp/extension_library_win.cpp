// Windows form: LoadLibraryW and GetProcAddress. The path is converted from UTF-8, so a
// library in a folder whose name is not ASCII loads too.
#include <windows.h>

#include "extension_library.h"

namespace {

// Loads the library from a UTF-8 path and fills the public function pointers by export name. After
// a failed lookup the handle stays set, and the destructor frees it.
template <typename Fn>
bool lookUp(void* handle, const char* name, Fn& out, std::string& error) {
    out = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name)));
    if (!out)
        error = std::string("the library has no export \"") + name + "\"";
    return out != nullptr;
}

std::wstring widePath(const std::string& path) {
    // The first call only measures: "é.dll" is 6 bytes in UTF-8 and gives 5 wide characters.
    // Invalid UTF-8 or an empty path gives 0, and the result is then an empty string.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                        static_cast<int>(path.size()), nullptr, 0);
    std::wstring out(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                              static_cast<int>(path.size()), out.data(), n);
    return out;
}

}  // namespace

ExtensionLibrary::~ExtensionLibrary() {
    if (handle_)
        ::FreeLibrary(static_cast<HMODULE>(handle_));
}

bool ExtensionLibrary::open(const std::string& path, std::string& error) {
    handle_ = ::LoadLibraryW(widePath(path).c_str());
    if (!handle_) {
        error = "cannot load " + path + ": system error " + std::to_string(::GetLastError());
        return false;
    }
    // Stops at the first missing export, so error names that one and the later pointers stay null.
    return lookUp(handle_, "initialize", initialize, error) &&
           lookUp(handle_, "processMessage", processMessage, error) &&
           lookUp(handle_, "finalize", finalize, error);
}
