#include "platform/registry_store.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace q7::platform {
namespace {

constexpr char kDefaultRoot[] = "/etc/Zelbo/registry";

// One name of the tree: it must stay one folder level below its parent.
bool safeComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Appends the key path's components as folders; empty components (doubled or outer
// backslashes) add nothing.
bool appendKeyPath(std::string& path, std::string_view keyPath) {
    while (!keyPath.empty()) {
        const size_t sep = keyPath.find('\\');
        const std::string_view part = keyPath.substr(0, sep);
        if (!part.empty()) {
            if (!safeComponent(part))
                return false;
            path += '/';
            path += part;
        }
        if (sep == std::string_view::npos)
            break;
        keyPath.remove_prefix(sep + 1);
    }
    return true;
}

}  // namespace

bool readRegistryValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                       size_t capacity, std::string& out) {
    if (!safeComponent(hive) || !safeComponent(valueName))
        return false;
    const char* root = std::getenv("Q7_REGISTRY_ROOT");
    std::string path = (root && *root) ? root : kDefaultRoot;
    path += '/';
    path += hive;
    if (!appendKeyPath(path, keyPath))
        return false;
    path += '/';
    path += valueName;

    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // One byte more than a value may hold, plus its line feed, shows a value that is too long.
    std::string value(capacity + 2, '\0');
    in.read(value.data(), static_cast<std::streamsize>(value.size()));
    if (in.bad())
        return false;
    value.resize(static_cast<size_t>(in.gcount()));
    if (!value.empty() && value.back() == '\n')
        value.pop_back();
    if (value.size() > capacity)
        return false;
    out.swap(value);
    return true;
}

}  // namespace q7::platform
