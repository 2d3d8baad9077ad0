// Base64 encoding with line breaks: the standard alphabet and '=' padding, a carriage
// return and line feed after every 76 characters of whole groups (19 groups of three
// bytes), none after the text unless its whole groups fill their last line exactly.
// utilEncodeDataInBase64 appends to its output and reports failures to the file logger
// (tag "Utilities"); the output keeps its earlier content on failure.
#pragma once

#include <cstddef>
#include <string>

bool utilEncodeDataInBase64(const unsigned char* data, size_t count, std::string& out);

namespace q7::base64 {

// Counts from here on are refused.
inline constexpr size_t kMaxCount = 536870912;

// The space the encoder asks for count bytes (an upper bound of the text it writes);
// false when count is kMaxCount or more.
bool requiredLength(size_t count, size_t& length);

// Encodes into buf, writing no terminator, and returns the number of characters written;
// 0 (nothing written) when data is null, count is 0 or too large, or capacity is below
// requiredLength(count).
size_t encode(const unsigned char* data, size_t count, char* buf, size_t capacity);

}  // namespace q7::base64
