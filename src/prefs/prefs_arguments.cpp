#include "prefs/prefs_arguments.h"

#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "base/unit_words.h"
#include "prefs/name_text.h"
#include "xml/child_fields.h"
#include "xml/short_text.h"
#include "xml/text_document.h"

namespace q7::prefs {
namespace {

struct Field {
    PrefsField field;
    NativeString PrefsArguments::*member;
    std::string_view name;  // of the element below q7prefs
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

namespace {

// argumentFlag of a field's UTF-8 text.
bool isTrue(const char* text) {
    return text[0] == 't' && text[1] == 'r' && text[2] == 'u' && text[3] == 'e' && text[4] == 0;
}

}  // namespace

PrefsArguments readPrefsArguments(NativeStringView document, unsigned fields, unsigned flags) {
    PrefsArguments arguments;
    q7::xml::TextDocument parsed;
    if (!parsed.parse(document))
        return arguments;
    // An unpaired surrogate keeps a document from parsing. A NUL can only be where the text
    // is not all ASCII or ended early, a reference only where "&#" occurs: elsewhere the
    // full check has nothing to find.
    if ((parsed.characterReferences() || !parsed.wholeAsciiText()) && holdsUnnamableText(document))
        return arguments;
    // Each field as "//q7prefs/<name>" selects it, all of them in one walk. The document
    // element is the only element of the document, so the walk starts there.
    struct Reading {
        PrefsArguments& arguments;
        unsigned fields;
        unsigned flags;
        const Field* asked[kFieldCount];
    } reading{arguments, fields, flags, {}};
    std::string_view names[kFieldCount];
    size_t wanted = 0;
    for (const Field& f : kFields) {
        if (((fields | flags) & f.field) == 0)
            continue;
        names[wanted] = f.name;
        reading.asked[wanted] = &f;
        ++wanted;
    }
    q7::xml::readChildFields(
        parsed.documentElement(), "q7prefs", std::span<const std::string_view>(names, wanted),
        [](void* context, size_t index, const char* text) {
            Reading& r = *static_cast<Reading*>(context);
            const Field& f = *r.asked[index];
            if ((r.fields & f.field) != 0)
                q7::xml::assignNative(text, r.arguments.*f.member);
            if ((r.flags & f.field) != 0 && text[0] != 0) {
                r.arguments.emptyFlags &= ~f.field;
                if (isTrue(text))
                    r.arguments.trueFlags |= f.field;
            }
        },
        &reading);
    return arguments;
}

bool argumentFlag(NativeStringView text, bool whenEmpty) {
    return text.empty() ? whenEmpty : text == u"true";
}

}  // namespace q7::prefs
