#include "platform/path_syntax.h"

namespace q7::platform {

bool isPathSeparator(char16_t c) {
    return c == u'/';
}

size_t pathRootLength(std::u16string_view path) {
    return !path.empty() && path.front() == u'/' ? 1 : 0;
}

bool hasFolderPart(std::u16string_view path) {
    return path.find(u'/') != std::u16string_view::npos;
}

std::u16string hostPathText(std::u16string path) {
    return path;
}

}  // namespace q7::platform
