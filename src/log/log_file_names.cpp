#include "log/log_file_names.h"

#include <cstdio>

#include "util/utf.h"

namespace vantu {
namespace {

// Position of the extension's dot in the last component, or npos.
size_t extensionDot(NativeStringView path) {
    const size_t slash = path.find_last_of(u'/');
    const size_t dot = path.find_last_of(u'.');
    if (dot == NativeStringView::npos)
        return dot;
    if (slash != NativeStringView::npos && dot < slash)
        return NativeStringView::npos;
    return dot;
}

}  // namespace

NativeString replaceExtension(NativeStringView fileName, NativeStringView extension) {
    NativeString out(fileName.substr(0, extensionDot(fileName)));
    out += extension;
    return out;
}

NativeString archivedLogName(NativeStringView path, const q7::platform::LocalTime& time) {
    const size_t dot = extensionDot(path);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, " %d-%d-%04d %02d-%02d-%02d", time.month, time.day,
                  time.year, time.hour, time.minute, time.second);
    NativeString out(path.substr(0, dot));
    out += q7::utf::toNative(stamp);
    if (dot != NativeStringView::npos)
        out += path.substr(dot);
    return out;
}

}  // namespace vantu
