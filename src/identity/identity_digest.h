// This system's own short digest of identity facts: the first n characters of the standard
// Base64 text of a byte-swapped MD5. Byte-swapped MD5 is MD5 with every message and padding
// word assembled most significant byte first (the two length words stay plain numbers, low
// word first) and the state words written out most significant byte first. Stored
// signatures depend on these exact bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace q7::identity {

std::array<uint8_t, 16> byteSwappedMd5(std::string_view data);

// The first n (at most 24) characters of the Base64 text of byteSwappedMd5(text).
std::string identityDigest(std::string_view text, size_t n);

}  // namespace q7::identity
