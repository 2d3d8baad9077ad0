// Strict hexadecimal text: digits "0"-"9", "a"-"f" and "A"-"F", two per byte, most
// significant first. Anything else is refused rather than read around. Kept here, at the
// bottom of the layers, because the platform's own readers need it too.
#pragma once

#include <string>
#include <string_view>

namespace q7::platform {

// The value of one hex digit, -1 for any other character.
int hexDigitValue(char c);

// Hex (either case, even length) to bytes; false, out untouched, on anything else.
bool decodeHexStrict(std::string_view hex, std::string& out);

}  // namespace q7::platform
