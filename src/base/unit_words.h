// Tests on four UTF-16 units, or eight bytes, at once, held in one 64-bit word (a lane per
// unit or byte), for the scans that look at every unit of a document. Each is exact.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace q7::base {

inline constexpr uint64_t kLaneOnes = 0x0001000100010001ull;
inline constexpr uint64_t kLaneHighBits = kLaneOnes * 0x8000;

inline uint64_t loadUnitWord(const char16_t* units) {
    uint64_t word;
    std::memcpy(&word, units, sizeof word);
    return word;
}

// A lane below limit (limit at most 0x8000; lanes of 0x8000 and above are never counted).
inline bool anyLaneBelow(uint64_t word, uint16_t limit) {
    return ((word - kLaneOnes * limit) & ~word & kLaneHighBits) != 0;
}
inline bool anyLaneEqual(uint64_t word, uint16_t value) {
    return anyLaneBelow(word ^ (kLaneOnes * value), 1);
}
// A lane of 0x80 or more: a unit that is not ASCII.
inline bool anyLaneNotAscii(uint64_t word) {
    return (word & (kLaneOnes * 0xFF80)) != 0;
}
// A lane holding a surrogate (0xD800 to 0xDFFF).
inline bool anyLaneSurrogate(uint64_t word) {
    return anyLaneEqual(word & (kLaneOnes * 0xF800), 0xD800);
}

// Writes the low bytes of the four lanes, in unit order, to out (four bytes): the UTF-8
// form of four ASCII units.
inline void storeAsciiWord(uint64_t word, char* out) {
    static_assert(std::endian::native == std::endian::little, "lanes are read in unit order");
    const uint32_t bytes =
        static_cast<uint32_t>((word & 0xFF) | ((word >> 8) & 0xFF00) | ((word >> 16) & 0xFF0000) |
                              ((word >> 24) & 0xFF000000));
    std::memcpy(out, &bytes, sizeof bytes);
}

inline constexpr uint64_t kByteOnes = 0x0101010101010101ull;
inline constexpr uint64_t kByteHighBits = kByteOnes * 0x80;

inline uint64_t loadByteWord(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The high bit of each byte lane that is not ASCII (0x80 or more).
inline uint64_t bytesNotAscii(uint64_t word) {
    return word & kByteHighBits;
}
// For a word of ASCII bytes only: the high bit of each lane below limit (1 to 0x80), and
// of each lane equal to value (ASCII). No carry crosses lanes.
inline uint64_t asciiBytesBelow(uint64_t word, uint8_t limit) {
    return ~(word + kByteOnes * (0x80 - limit)) & kByteHighBits;
}
inline uint64_t asciiBytesEqual(uint64_t word, uint8_t value) {
    return asciiBytesBelow(word ^ (kByteOnes * value), 1);
}

}  // namespace q7::base
