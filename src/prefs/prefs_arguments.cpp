#include "prefs/prefs_arguments.h"

#include <iterator>
#include <optional>

#include "prefs/name_text.h"
#include "xml/xml_parser.h"

namespace q7::prefs {
namespace {

struct FieldQuery {
    PrefsField field;
    NativeString PrefsArguments::*member;
    const NativeString query;
};

const FieldQuery kQueries[] = {
    {kFieldAppId, &PrefsArguments::appID, u"//q7prefs/appID"},
    {kFieldKey, &PrefsArguments::key, u"//q7prefs/key"},
    {kFieldValue, &PrefsArguments::value, u"//q7prefs/value"},
    {kFieldDefault, &PrefsArguments::defaultValue, u"//q7prefs/default"},
    {kFieldEncrypted, &PrefsArguments::encrypted, u"//q7prefs/encrypted"},
    {kFieldGlobal, &PrefsArguments::global, u"//q7prefs/global"},
    {kFieldPersist, &PrefsArguments::persist, u"//q7prefs/persist"},
    {kFieldPguid, &PrefsArguments::pguid, u"//q7prefs/pguid"},
};

// The value of the character reference at text[at] ("&#...;"), or none when there is no
// complete reference there.
std::optional<char32_t> characterReference(NativeStringView text, size_t at) {
    if (text.compare(at, 2, u"&#") != 0)
        return std::nullopt;
    size_t i = at + 2;
    const bool hex = i < text.size() && text[i] == u'x';
    if (hex)
        ++i;
    char32_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] != u';'; ++i, ++digits) {
        const char16_t c = text[i];
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (value > 0x10FFFF)
            return std::nullopt;  // not a character; the parser refuses it
    }
    if (i == text.size() || digits == 0)
        return std::nullopt;
    return value;
}

}  // namespace

bool holdsUnnamableText(NativeStringView document) {
    for (size_t i = 0, n; i < document.size(); i += n) {
        if ((n = nameCharacterAt(document, i)) == 0)
            return true;
        if (document[i] == u'&') {
            const std::optional<char32_t> ref = characterReference(document, i);
            if (ref && (*ref == 0 || isHighSurrogate(*ref) || isLowSurrogate(*ref)))
                return true;
        }
    }
    return false;
}

PrefsArguments readPrefsArguments(const NativeString& document, unsigned fields) {
    PrefsArguments arguments;
    XMLParser parser;
    if (holdsUnnamableText(document) || !parser.initWithXMLString(document))
        return arguments;
    for (const FieldQuery& q : kQueries) {
        if ((fields & q.field) == 0)
            continue;
        NativeString& out = arguments.*q.member;
        if (!parser.stringValueForXQuery(q.query, out))
            out.clear();
    }
    return arguments;
}

bool argumentFlag(const NativeString& text, bool whenEmpty) {
    return text.empty() ? whenEmpty : text == u"true";
}

}  // namespace q7::prefs
