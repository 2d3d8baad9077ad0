#include "library_location.h"

#include <filesystem>
#include <system_error>

#include "platform/module_path.h"

namespace prefshost {

std::string defaultLibraryPath() {
    std::string self;
    if (q7::platform::executablePath(self)) {
        const std::filesystem::path folder = std::filesystem::path(self).parent_path();
        for (const char* relative : {Q7_INSTALLED_LIBRARY, Q7_BUILT_LIBRARY}) {
            const std::filesystem::path candidate = (folder / relative).lexically_normal();
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error))
                return candidate.string();
        }
    }
    return Q7_LIBRARY_SONAME;
}

}  // namespace prefshost
