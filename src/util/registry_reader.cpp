#include "util/registry_reader.h"

#include <cstring>
#include <string_view>

#include "platform/registry_store.h"

namespace {

constexpr size_t kValueBufferBytes = 260;

constexpr std::string_view kRootNames[] = {
    "HKEY_CLASSES_ROOT",   "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",    "HKEY_USERS",
    "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",     "HKEY_PERFORMANCE_DATA",
};

std::string_view rootFor(std::string_view name) {
    for (std::string_view root : kRootNames) {
        if (root == name)
            return root;
    }
    return "HKEY_LOCAL_MACHINE";
}

}  // namespace

bool readRegistryString(const std::string& fullKeyPath, const std::string& valueName,
                        std::string& out) {
    const std::string_view path(fullKeyPath);
    const size_t slash = path.find('\\');
    if (slash == std::string_view::npos)
        return false;
    std::string value;
    if (!q7::platform::readRegistryValue(rootFor(path.substr(0, slash)), path.substr(slash + 1),
                                         valueName, kValueBufferBytes, value)) {
        return false;
    }
    value.resize(std::strlen(value.c_str()));  // the text ends at its first NUL
    out.swap(value);
    return true;
}
