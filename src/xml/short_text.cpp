#include "xml/short_text.h"

#include <iterator>

#include "base/utf.h"

namespace q7::xml {

Utf8Query::Utf8Query(NativeStringView query) {
    for (size_t i = 0; i < sizeof small_; ++i) {
        const char16_t c = i < query.size() ? query[i] : u'\0';
        if (c >= 0x80)
            break;
        small_[i] = static_cast<char>(c);
        if (c == 0)
            return;
    }
    q7::base::toUtf8(query, large_);
    text_ = large_.c_str();
}

void assignNative(std::string_view utf8, NativeString& out) {
    // The ASCII prefix before any NUL: bytes 1 to 0x7F, one comparison each.
    size_t n = 0;
    while (n < utf8.size() && static_cast<unsigned char>(utf8[n]) - 1u < 0x7Fu) ++n;
    if (n < utf8.size() && utf8[n] != 0) {
        q7::base::toNative(utf8, out);
        return;
    }
    out.resize(n);  // leaves out as it was if it throws
    char16_t* units = out.data();
    for (size_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(utf8[i]);
}

void assignNative(const char* utf8, NativeString& out) {
    // A short ASCII text, the usual case, is widened as it is measured and assigned at once.
    char16_t units[64];
    size_t n = 0;
    for (; n < std::size(units); ++n) {
        const unsigned char byte = static_cast<unsigned char>(utf8[n]);
        if (byte - 1u >= 0x7Fu)
            break;
        units[n] = byte;
    }
    if (utf8[n] == 0) {
        out.assign(units, n);  // leaves out as it was if it throws
        return;
    }
    assignNative(std::string_view(utf8), out);
}

}  // namespace q7::xml
