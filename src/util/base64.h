// Base64 with the standard alphabet. Encoding: '=' padding, a carriage return and line
// feed after every 76 characters of whole groups (19 groups of three bytes), none after
// the text unless its whole groups fill their last line exactly (so a text of up to 56
// bytes has no break at all). Decoding reads around what is not of the alphabet.
// utilEncodeDataInBase64 appends to its output and reports failures to the file logger
// (tag "Utilities"); the output keeps its earlier content on failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

bool utilEncodeDataInBase64(const unsigned char* data, size_t count, std::string& out);

namespace q7::util {

// Counts from here on are refused.
inline constexpr size_t kBase64MaxCount = 536870912;

// The space the encoder asks for count bytes (an upper bound of the text it writes);
// false when count is kBase64MaxCount or more.
bool base64Length(size_t count, size_t& length);

// Encodes into buf, writing no terminator, and returns the number of characters written;
// 0 (nothing written) when data is null, count is 0 or too large, or capacity is below
// base64Length(count).
size_t encodeBase64(const unsigned char* data, size_t count, char* buf, size_t capacity);

// The bytes of text: each alphabet character adds six bits and a byte is complete every
// eight. Padding, line breaks and other characters are skipped, and the bits of an
// unfinished byte at the end are dropped.
std::string decodeBase64SkippingOthers(std::string_view text);

}  // namespace q7::util
