// The word-at-a-time tests on UTF-16 units and bytes against the same test made one lane at
// a time, for every position of a value among neighbours of every kind: a borrow or carry
// from one lane must never change the answer for the word.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "base/unit_words.h"

namespace {

using namespace q7::base;

TEST(UnitWords, UnitLanesAgreeWithOneUnitAtATime) {
    // The values stand on both sides of each boundary: 1F and 20, 7F and 80, D7FF and D800, DFFF
    // and E000. 0126 and 2600 carry the byte 26 of '&' in one half only, so a comparison made by
    // bytes instead of whole units would report a false match.
    const char16_t values[] = {0,      1,      0x09,   0x1F,   0x20,   u'&',   0x7F,
                               0x80,   0x7FFF, 0x8000, 0xD7FF, 0xD800, 0xDBFF, 0xDC00,
                               0xDFFF, 0xE000, 0xFFFF, 0x0126, 0x2600};
    for (char16_t value : values) {
        // The filler runs over the same list, so the uniform word is covered too. With 19 values
        // and four positions this makes 19 * 19 * 4 = 1444 words.
        for (char16_t filler : values) {
            for (size_t at = 0; at < 4; ++at) {
                std::array<char16_t, 4> units;
                units.fill(filler);
                units[at] = value;
                bool below20 = false, nul = false, amp = false, other = false, surrogate = false;
                for (char16_t u : units) {
                    below20 |= u < 0x20;
                    nul |= u == 0;
                    amp |= u == u'&';
                    other |= u >= 0x80;
                    surrogate |= u >= 0xD800 && u <= 0xDFFF;
                }
                const uint64_t word = loadUnitWord(units.data());
                SCOPED_TRACE(testing::Message()
                             << std::hex << int(value) << " among " << int(filler) << " at " << at);
                EXPECT_EQ(anyLaneBelow(word, 0x20), below20);
                EXPECT_EQ(anyLaneBelow(word, 1), nul);
                EXPECT_EQ(anyLaneEqual(word, u'&'), amp);
                EXPECT_EQ(anyLaneNotAscii(word), other);
                EXPECT_EQ(anyLaneSurrogate(word), surrogate);
                // Each unit is narrowed to one byte, which keeps its value only below 0x80, so
                // words with any larger unit skip this check.
                if (!other) {
                    char bytes[4];
                    storeAsciiWord(word, bytes);
                    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(bytes[k], static_cast<char>(units[k]));
                }
            }
        }
    }
}

TEST(UnitWords, ByteLanesAgreeWithOneByteAtATime) {
    const uint8_t values[] = {0,   1,    0x09, 0x0A, 0x0D, 0x1F, 0x20,
                              '&', 0x27, 0x7F, 0x80, 0xA6, 0xFF};
    // The limits are also the values searched for. With limit 1 only NUL counts as below, and with
    // 0x80 every byte of an ASCII word does, so the full mask is expected.
    const uint8_t limits[] = {1, 0x0A, 0x20, 0x80};
    for (uint8_t value : values) {
        for (uint8_t filler : values) {
            for (size_t at = 0; at < 8; ++at) {
                std::array<char, 8> bytes;
                bytes.fill(static_cast<char>(filler));
                bytes[at] = static_cast<char>(value);
                const uint64_t word = loadByteWord(bytes.data());
                SCOPED_TRACE(testing::Message()
                             << std::hex << int(value) << " among " << int(filler) << " at " << at);
                // The byte tests return a mask, not a yes or no: bit 7 of lane k stands for the
                // byte at index k. A match at index 2 alone gives 0x80 << 16 = 0x800000, so a mark
                // that spills into a neighbouring lane fails the comparison.
                uint64_t other = 0;
                for (size_t k = 0; k < 8; ++k)
                    other |= static_cast<uint8_t>(bytes[k]) >= 0x80 ? uint64_t{0x80} << (8 * k) : 0;
                EXPECT_EQ(bytesNotAscii(word), other);
                if (other)
                    continue;  // the other tests take ASCII words only
                for (uint8_t limit : limits) {
                    uint64_t below = 0;
                    uint64_t equal = 0;
                    for (size_t k = 0; k < 8; ++k) {
                        const auto b = static_cast<uint8_t>(bytes[k]);
                        const uint64_t lane = uint64_t{0x80} << (8 * k);
                        below |= b < limit ? lane : 0;
                        equal |= b == limit ? lane : 0;
                    }
                    EXPECT_EQ(asciiBytesBelow(word, limit), below) << int(limit);
                    // 0x80 is a valid bound for "below" but is no ASCII byte to search for, so
                    // equality is left out there.
                    if (limit < 0x80) {
                        EXPECT_EQ(asciiBytesEqual(word, limit), equal) << int(limit);
                    }
                }
            }
        }
    }
}

}  // namespace
