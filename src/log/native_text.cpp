#include "log/native_text.h"

#include "base/utf.h"

namespace vantu {

void appendUtf8(NativeString& out, std::string_view utf8) {
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == 0)
            return;  // conversions end at the first NUL
        if (c >= 0x80) {
            out += q7::base::toNative(utf8.substr(i));
            return;
        }
        out.push_back(static_cast<char16_t>(c));
    }
}

}  // namespace vantu
