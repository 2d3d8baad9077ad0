// Windows form of the path syntax: "/" and "\" both separate, a drive letter or a share
// starts a root, and texts for the host carry "\".
#include "platform/path_syntax.h"

namespace q7::platform {
namespace {

bool isDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The end of the next component that starts at from (the first separator after it, or
// the path's end).
size_t componentEnd(std::u16string_view path, size_t from) {
    while (from < path.size() && !isPathSeparator(path[from])) ++from;
    return from;
}

}  // namespace

bool isPathSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

size_t pathRootLength(std::u16string_view path) {
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':')
        return path.size() >= 3 && isPathSeparator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1])) {
        // "\\server\share\": the server and the share belong to the root.
        const size_t server = componentEnd(path, 2);
        if (server >= path.size())
            return path.size();
        const size_t share = componentEnd(path, server + 1);
        return share < path.size() ? share + 1 : share;
    }
    return !path.empty() && isPathSeparator(path[0]) ? 1 : 0;
}

bool hasFolderPart(std::u16string_view path) {
    for (char16_t c : path)
        if (isPathSeparator(c) || c == u':')
            return true;
    return false;
}

std::u16string hostPathText(std::u16string path) {
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
    return path;
}

}  // namespace q7::platform
