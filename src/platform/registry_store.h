// Stand-in for the registry: a file tree <root>/<hive>/<key path, "\" read as "/">/<value
// name>, whose file text with one trailing line feed removed is the value. The root is
// $Q7_REGISTRY_ROOT, default /etc/Zelbo/registry; both registry views read the same tree.
// Names that could leave the root ("." and "..", or holding "/" or NUL) are refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace q7::platform {

// Reads one value of hive\keyPath into out. False (out untouched) when the key or value
// does not exist, a name is refused, or the value is longer than capacity bytes.
bool readRegistryValue(std::string_view hive, std::string_view keyPath, std::string_view valueName,
                       size_t capacity, std::string& out);

}  // namespace q7::platform
