// The q7prefs arguments document of a preferences message: parsed once, and the fields a
// handler asks for found in one walk of it, each as "//q7prefs/<name>" would select it (the
// first such element in document order). A field that is absent, or a
// document that does not parse, gives the empty text. A document holding a NUL or an
// unpaired surrogate, written or as a character reference, is treated as one that does
// not parse: such a name would reach another name's file or key once converted.
#pragma once

#include "base/native_string.h"

namespace q7::prefs {

enum PrefsField : unsigned {
    kFieldAppId = 1u << 0,
    kFieldKey = 1u << 1,
    kFieldValue = 1u << 2,
    kFieldDefault = 1u << 3,
    kFieldEncrypted = 1u << 4,
    kFieldGlobal = 1u << 5,
    kFieldPersist = 1u << 6,
    kFieldPguid = 1u << 7,
};

struct PrefsArguments {
    NativeString appID;
    NativeString key;
    NativeString value;
    NativeString defaultValue;
    NativeString encrypted;
    NativeString global;
    NativeString persist;
    NativeString pguid;
    // The fields asked for as flags (their texts stay empty unless also asked for as text):
    // a bit in trueFlags when the text is exactly "true", in emptyFlags when it is empty or
    // the field is absent.
    unsigned trueFlags = 0;
    unsigned emptyFlags = ~0u;

    // A field asked for as a flag, as argumentFlag reads its text.
    bool flag(PrefsField field, bool whenEmpty = false) const {
        return (emptyFlags & field) != 0 ? whenEmpty : (trueFlags & field) != 0;
    }
};

// True when document holds a NUL or an unpaired surrogate, as such or as a reference.
bool holdsUnnamableText(NativeStringView document);

// Reads the fields named in the mask (PrefsField bits) as text, and those named in flags as
// flags (PrefsArguments::flag); the others stay empty. Only the texts are converted.
PrefsArguments readPrefsArguments(NativeStringView document, unsigned fields, unsigned flags = 0);

// A boolean argument: true exactly for "true" (case-sensitive, untrimmed); an empty text
// gives whenEmpty.
bool argumentFlag(NativeStringView text, bool whenEmpty = false);

}  // namespace q7::prefs
