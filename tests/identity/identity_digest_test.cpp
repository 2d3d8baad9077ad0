// identityDigest against vectors from an independent implementation
// (tests/fixtures/identity/identity_vectors.py, written from the digest's rules alone).
#include <gtest/gtest.h>

#include <string>

#include "identity/identity_digest.h"

namespace {

using q7::identity::identityDigest;

struct DigestCase {
    std::string text;
    const char* base64;  // all 24 characters
};

// Lengths 55, 56, 63, 64 and 65 cross the one- and two-block padding edges; 130 spans blocks.
const DigestCase kCases[] = {
    {"", "Int/SNISg/Y7ybvBW0TqGg=="},
    {"none", "WviAoQZJ5zeDxCqSEnJXyQ=="},
    {"empty", "kYK/5yV15G6xu9/LRfHANQ=="},
    {"disabled", "/Viz8qjueaQBGAJNfzQANg=="},
    {"3c52821a2b3c", "lfviarnVVWgetV1Xkt7sjg=="},
    {std::string(55, 'x'), "7tAmcmQ8rjm9DL0b5/ea8A=="},
    {std::string(56, 'x'), "nVI6ELEhgqBaYf1Az/Mi9g=="},
    {std::string(63, 'x'), "VZL10IYm1JmGFgiqV91Whw=="},
    {std::string(64, 'x'), "gvzk4pYJywZmYEA89AnADw=="},
    {std::string(65, 'x'), "VgkZOn+30wFEVH2a9XaOSw=="},
    {std::string(130, 'y'), "qZzpdcNHgQ3tI6MpP257nA=="},
};

TEST(IdentityDigest, MatchesIndependentVectors) {
    for (const DigestCase& c : kCases) {
        EXPECT_EQ(identityDigest(c.text, 24), c.base64) << "length " << c.text.size();
    }
}

TEST(IdentityDigest, PrefixLengthsAreCutFromTheSameText) {
    for (size_t n : {0u, 4u, 8u, 23u}) {
        EXPECT_EQ(identityDigest("3c52821a2b3c", n), std::string("lfviarnVVWgetV1Xkt7sjg==", n));
    }
}

TEST(IdentityDigest, IsNotPlainMd5) {
    // Standard MD5 of "" is d41d8cd98f00b204e9800998ecf8427e, Base64 "1B2M2Y8AsgTpgAmY7PhCfg==".
    EXPECT_NE(identityDigest("", 24), "1B2M2Y8AsgTpgAmY7PhCfg==");
}

TEST(IdentityDigest, ZeroBytesInsideTheTextCount) {
    const std::string withZero("ab\0cd", 5);
    EXPECT_NE(identityDigest(withZero, 24), identityDigest("ab", 24));
    EXPECT_NE(identityDigest(withZero, 24), identityDigest("abcd", 24));
}

}  // namespace
