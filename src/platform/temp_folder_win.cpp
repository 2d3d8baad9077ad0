// Windows form of the per-user temporary folder: GetTempPathW (the user's own temp folder
// in the profile), created when missing.
#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/temp_folder.h"
#include "platform/windows_support.h"

namespace q7::platform {

bool perUserTempFolder(std::string& out) {
    const DWORD needed = ::GetTempPathW(0, nullptr);
    if (needed == 0)
        return win::fail();
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0 || n >= buffer.size())
        return win::fail();
    const std::string path = win::portablePath(std::wstring_view(buffer.data(), n));
    if (!isDirectory(path) && !createDirectories(path))
        return false;
    out = path;
    return true;
}

}  // namespace q7::platform
