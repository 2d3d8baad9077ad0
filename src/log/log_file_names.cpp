#include "log/log_file_names.h"

#include <cstdio>

#include "base/utf.h"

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

NativeString workingArchiveName(NativeStringView path) {
    const size_t slash = path.find_last_of(u'/');
    const size_t nameAt = slash == NativeStringView::npos ? 0 : slash + 1;
    NativeString out(path.substr(0, nameAt));
    out += u'.';
    out += path.substr(nameAt);
    out += u".archiving";
    return out;
}

NativeString archivedLogName(NativeStringView path, const q7::platform::LocalTime& time,
                             unsigned counter) {
    const size_t dot = extensionDot(path);
    char stamp[96];
    const int n = std::snprintf(stamp, sizeof stamp, " %d-%d-%04d %02d-%02d-%02d", time.month,
                                time.day, time.year, time.hour, time.minute, time.second);
    if (counter > 0 && n > 0 && static_cast<size_t>(n) < sizeof stamp)
        std::snprintf(stamp + n, sizeof stamp - static_cast<size_t>(n), " (%u)", counter);
    NativeString out(path.substr(0, dot));
    out += q7::base::toNative(stamp);
    if (dot != NativeStringView::npos)
        out += path.substr(dot);
    return out;
}

}  // namespace vantu
