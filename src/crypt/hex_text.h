// The cipher engine's hexadecimal text form: upper-case digits, two per byte, most
// significant nibble first. Decoding accepts only "0"-"9" and "A"-"F": a byte's two
// characters are read until the first other one, keeping the value gathered so far, so a
// lower-case text decodes to different bytes.
#pragma once

#include <string>
#include <string_view>

namespace q7::crypt {

// out = hex text of bytes (out's storage is reused).
void encodeHex(std::string_view bytes, std::string& out);
// out = size / 2 bytes decoded from text (an odd last character is ignored).
void decodeHex(std::string_view text, std::string& out);

}  // namespace q7::crypt
