// The names of a file's temporary files, the same on every target.
#include "platform/files.h"

namespace q7::platform {
namespace {

// FNV-1a over the name: a short, fixed-length tag for the name's temporary files.
std::string nameTag(std::string_view name) {
    unsigned long long hash = 14695981039346656037ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) tag[static_cast<size_t>(i)] = kHex[hash & 15];
    return tag;
}

}  // namespace

std::string temporaryPrefix(const std::string& path) {
    return "." + nameTag(fileName(path)) + ".tmp";
}

}  // namespace q7::platform
