// Windows form: GetModuleFileNameW of the program's own module.
#include <vector>

#include "platform/module_path.h"
#include "platform/windows_support.h"

namespace q7::platform {

bool executablePath(std::string& out) {
    // The call truncates silently: grow until the name fits.
    for (DWORD size = MAX_PATH; size <= (1u << 15); size *= 2) {
        std::vector<wchar_t> buffer(size);
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (n == 0)
            return win::fail();
        if (n < size) {
            out = win::portablePath(std::wstring_view(buffer.data(), n));
            return true;
        }
    }
    return false;
}

}  // namespace q7::platform
