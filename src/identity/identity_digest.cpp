#include "identity/identity_digest.h"

#include <cstring>

#include "util/base64.h"

namespace q7::identity {
namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr uint32_t rotateLeft(uint32_t x, int s) {
    return (x << s) | (x >> (32 - s));
}

uint32_t bigEndianWord(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void loadWords(const uint8_t* block, uint32_t (&words)[16]) {
    for (int i = 0; i < 16; ++i) words[i] = bigEndianWord(block + 4 * i);
}

void transform(uint32_t (&state)[4], const uint32_t (&x)[16]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        const int round = i / 16;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                g = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
                break;
        }
        uint32_t next = b + rotateLeft(a + f + kSine[i] + x[g], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

std::array<uint8_t, 16> byteSwappedMd5(std::string_view data) {
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const size_t size = data.size();
    uint32_t words[16];

    size_t offset = 0;
    for (; offset + 64 <= size; offset += 64) {
        loadWords(bytes + offset, words);
        transform(state, words);
    }

    // Padding: 0x80, zeros, then the bit count in the last two words of the last block.
    uint8_t tail[128] = {};
    const size_t rest = size - offset;
    if (rest > 0)
        std::memcpy(tail, bytes + offset, rest);
    tail[rest] = 0x80;
    const size_t tailSize = rest < 56 ? 64 : 128;
    if (tailSize == 128) {
        loadWords(tail, words);
        transform(state, words);
    }
    loadWords(tail + tailSize - 64, words);
    const uint64_t bits = static_cast<uint64_t>(size) * 8u;
    words[14] = static_cast<uint32_t>(bits);
    words[15] = static_cast<uint32_t>(bits >> 32);
    transform(state, words);

    std::array<uint8_t, 16> digest{};
    for (int i = 0; i < 4; ++i) {
        digest[4 * i] = static_cast<uint8_t>(state[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(state[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(state[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(state[i]);
    }
    return digest;
}

std::string identityDigest(std::string_view text, size_t n) {
    const std::array<uint8_t, 16> digest = byteSwappedMd5(text);
    // 16 bytes: 24 characters ending in "==", too short for a line break.
    char chars[32];
    const size_t written = util::encodeBase64(digest.data(), digest.size(), chars, sizeof chars);
    std::string encoded(chars, written);
    if (n < encoded.size())
        encoded.resize(n);
    return encoded;
}

}  // namespace q7::identity
