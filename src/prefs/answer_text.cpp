#include "prefs/answer_text.h"

#include <string>

namespace q7::prefs {

void appendXmlText(NativeString& out, NativeStringView text) {
    for (const char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            default:
                if (c < 0x20 && c != u'\t' && c != u'\n') {
                    out += u"&#";
                    for (char16_t d : std::to_string(unsigned(c))) out += d;
                    out += u';';
                } else {
                    out += c;
                }
        }
    }
}

}  // namespace q7::prefs
