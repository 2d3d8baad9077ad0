// Texts placed in the XML answers of the handlers: character data with "&", "<" and ">" as
// entities, and a carriage return or another control character as a character reference,
// which a reader gives back as it was (a raw carriage return reads as a line feed).
#pragma once

#include "base/native_string.h"

namespace q7::prefs {

void appendXmlText(NativeString& out, NativeStringView text);

}  // namespace q7::prefs
