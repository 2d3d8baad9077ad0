#include "prefs/prefs_arguments.h"

#include <iterator>
#include <optional>
#include <span>

#include "base/unit_words.h"
#include "prefs/name_text.h"
#include "xml/xml_parser.h"

namespace q7::prefs {
namespace {

struct Field {
    PrefsField field;
    NativeString PrefsArguments::*member;
    const char* name;  // of the element below q7prefs
};

const Field kFields[] = {
    {kFieldAppId, &PrefsArguments::appID, "appID"},
    {kFieldKey, &PrefsArguments::key, "key"},
    {kFieldValue, &PrefsArguments::value, "value"},
    {kFieldDefault, &PrefsArguments::defaultValue, "default"},
    {kFieldEncrypted, &PrefsArguments::encrypted, "encrypted"},
    {kFieldGlobal, &PrefsArguments::global, "global"},
    {kFieldPersist, &PrefsArguments::persist, "persist"},
    {kFieldPguid, &PrefsArguments::pguid, "pguid"},
};
constexpr size_t kFieldCount = std::size(kFields);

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
    // Up to the first NUL, surrogate or "&" every unit is a character of its own.
    const char16_t* units = document.data();
    size_t start = 0;
    for (; start + 4 <= document.size(); start += 4) {
        const uint64_t word = q7::base::loadUnitWord(units + start);
        if (q7::base::anyLaneBelow(word, 1) || q7::base::anyLaneEqual(word, u'&') ||
            q7::base::anyLaneSurrogate(word))
            break;
    }
    for (size_t i = start, n; i < document.size(); i += n) {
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
    // Each field as "//q7prefs/<name>" selects it, all of them in one walk.
    const char* names[kFieldCount];
    NativeString* outs[kFieldCount];
    size_t wanted = 0;
    for (const Field& f : kFields) {
        if ((fields & f.field) == 0)
            continue;
        names[wanted] = f.name;
        outs[wanted] = &(arguments.*f.member);
        ++wanted;
    }
    parser.childFieldTexts("q7prefs", std::span<const char* const>(names, wanted),
                           std::span<NativeString* const>(outs, wanted));
    return arguments;
}

bool argumentFlag(const NativeString& text, bool whenEmpty) {
    return text.empty() ? whenEmpty : text == u"true";
}

}  // namespace q7::prefs
