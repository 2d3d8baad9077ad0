// CryptEngine's cipher and hash: text forms, status codes, known answers and log lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "crypt/aes_cbc_cipher.h"
#include "crypt/crypt_engine.h"
#include "crypt/crypt_test_support.h"
#include "crypt/hex_text.h"
#include "identity/fixture_tools.h"
#include "log/file_logger.h"
#include "platform/last_error.h"
#include "platform/user_account.h"
#include "support/test_env.h"

namespace {

using q7::crypt::AesCbcCipher;
using q7::crypt::CryptEngine;
using q7test::bytesFromHex;

bool alice(std::string& out) {
    out = "alice";
    return true;
}
bool noUser(std::string&) {
    q7::platform::setLastError(EACCES);
    return false;
}

std::string keyOf(size_t length, char first = 'k') {
    std::string key;
    for (size_t i = 0; i < length; ++i) key += static_cast<char>(first + i % 7);
    return key;
}

bool isUpperHex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

class Cipher : public ::testing::Test {
  protected:
    void SetUp() override { q7::platform::user::setUserNameSourceForTesting(alice); }
    void TearDown() override { q7::platform::user::setUserNameSourceForTesting(nullptr); }

    CryptEngine& engineWith(const std::string& key) {
        EXPECT_TRUE(engine.init(nullptr, key));
        return engine;
    }

    q7test::ThrowawayHome home;
    CryptEngine engine;
};

TEST_F(Cipher, CipherTextIsUpperHexOfWholeBlocks) {
    CryptEngine& e = engineWith(keyOf(16));
    std::string out;
    ASSERT_EQ(e.encrypt("abc", out), 0);
    EXPECT_EQ(out.size(), 32u);
    EXPECT_TRUE(isUpperHex(out));
    ASSERT_EQ(e.encrypt(std::string(16, 'p'), out), 0);
    EXPECT_EQ(out.size(), 64u);  // a full block of padding follows
    for (size_t n = 1; n <= 40; ++n) {
        ASSERT_EQ(e.encrypt(std::string(n, 'q'), out), 0);
        EXPECT_EQ(out.size(), 32 * ((n + 1 + 15) / 16)) << n;
    }
}

TEST_F(Cipher, KeyLengths) {
    struct Case {
        size_t length;
        int encryptStatus;
        int decryptStatus;
    };
    // Multiples of 8 pass the engine's check; AES itself refuses all but 16, 24 and 32.
    const Case cases[] = {{16, 0, 0}, {24, 0, 0}, {32, 0, 0}, {8, 4, 5},
                          {40, 4, 5}, {12, 1, 1}, {7, 1, 1},  {33, 1, 1}};
    for (const Case& c : cases) {
        CryptEngine e;
        ASSERT_TRUE(e.init(nullptr, keyOf(c.length)));
        std::string cipherText;
        EXPECT_EQ(e.encrypt("value", cipherText), c.encryptStatus) << c.length;
        std::string plain;
        const std::string someCipherText(32, 'A');
        const int status = e.decrypt(c.encryptStatus == 0 ? cipherText : someCipherText, plain);
        EXPECT_EQ(status, c.decryptStatus) << c.length;
    }
}

TEST_F(Cipher, TheCipherLibraryNamesABadAesKeyLength) {
    AesCbcCipher aes;
    aes.reset();
    ASSERT_TRUE(aes.setPlainText("abc"));
    ASSERT_TRUE(aes.setKey(keyOf(8)));
    EXPECT_FALSE(aes.encrypt());
    EXPECT_TRUE(aes.error());
    EXPECT_EQ(aes.errorText(), "AES/CBC: 8 is not a valid key length");
}

TEST_F(Cipher, RoundTripsForEveryKeySizeAndLength) {
    const std::vector<std::string> keys = {
        keyOf(16),
        keyOf(24),
        keyOf(32),
        std::string(16, '\0'),
        std::string("\0key\0with\0zeros\0inside\0\0\0\0\0\0\0\0\0", 32),
        bytesFromHex("000102030405060708090a0b0c0d0e0f1011121314151617")};
    for (const std::string& key : keys) {
        CryptEngine e;
        ASSERT_TRUE(e.init(nullptr, key));
        for (size_t n = 1; n <= 40; ++n) {
            std::string plain;
            for (size_t i = 0; i < n; ++i) plain += static_cast<char>(1 + (i * 37 + n) % 255);
            std::string cipherText, back;
            ASSERT_EQ(e.encrypt(plain, cipherText), 0);
            ASSERT_EQ(e.decrypt(cipherText, back), 0);
            EXPECT_EQ(back, plain) << "key " << key.size() << " length " << n;
        }
    }
}

TEST_F(Cipher, KnownAnswers) {
    if (!q7test::defaultKeyMaterial())
        GTEST_SKIP() << "answers computed for IV character Q";
    // Computed outside this code with
    //   printf 'Hello, value store!' | openssl enc -aes-256-cbc
    //     -K 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f
    //     -iv 51515151515151515151515151515151 | xxd -p -u     (one command line)
    // (and likewise "abc" with aes-128-cbc and the key 000102...0f); see derivation_vectors.py.
    struct Case {
        std::string keyHex;
        std::string plain;
        std::string cipherText;
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "Hello, value store!",
         "1C00F0412ABA196339C5AF3BE051D4DB023A9276811CDE02E3F399F205C5DD9F"},
        {"000102030405060708090a0b0c0d0e0f", "abc", "29792C361B250EA523F7EDFB296F290C"},
    };
    for (const Case& c : cases) {
        CryptEngine e;
        ASSERT_TRUE(e.init(nullptr, bytesFromHex(c.keyHex)));
        std::string out, back;
        ASSERT_EQ(e.encrypt(c.plain, out), 0);
        EXPECT_EQ(out, c.cipherText);
        ASSERT_EQ(e.decrypt(c.cipherText, back), 0);
        EXPECT_EQ(back, c.plain);
    }
}

TEST_F(Cipher, LowerCaseHexDoesNotGiveThePlainTextBack) {
    CryptEngine& e = engineWith(keyOf(32));
    std::string cipherText;
    ASSERT_EQ(e.encrypt("a secret preference", cipherText), 0);
    std::string lower = cipherText;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_NE(lower, cipherText);
    std::string plain = "untouched";
    const int status = e.decrypt(lower, plain);
    EXPECT_TRUE(status == 5 || plain != "a secret preference") << status;
}

TEST_F(Cipher, PlainTextEndsAtItsFirstZeroByte) {
    CryptEngine& e = engineWith(keyOf(16));
    std::string withZero, shortOne, back;
    ASSERT_EQ(e.encrypt(std::string("ab\0cd", 5), withZero), 0);
    ASSERT_EQ(e.encrypt("ab", shortOne), 0);
    EXPECT_EQ(withZero, shortOne);
    ASSERT_EQ(e.decrypt(withZero, back), 0);
    EXPECT_EQ(back, "ab");
}

TEST_F(Cipher, DecryptedBytesMayHoldZeros) {
    // Raw output: a decryption is not cut at zero bytes (only the encrypt input is).
    AesCbcCipher aes;
    aes.reset();
    ASSERT_TRUE(aes.setPlainText("00410042"));
    aes.setInputNotHex(false);
    ASSERT_TRUE(aes.setKey(keyOf(16)));
    ASSERT_TRUE(aes.encrypt());
    CryptEngine& e = engineWith(keyOf(16));
    std::string back;
    ASSERT_EQ(e.decrypt(aes.cipherText(), back), 0);
    EXPECT_EQ(back, std::string("\0A\0B", 4));
}

TEST_F(Cipher, StatusCodesAndUntouchedOutputs) {
    std::string out = "untouched";
    CryptEngine fresh;
    EXPECT_EQ(fresh.encrypt("", out), 3);
    EXPECT_EQ(fresh.decrypt("", out), 3);
    EXPECT_EQ(fresh.encrypt("abc", out), 1);  // not initialised
    EXPECT_EQ(fresh.decrypt("ABCD", out), 1);
    EXPECT_EQ(out, "untouched");

    CryptEngine& e = engineWith(keyOf(16));
    EXPECT_EQ(e.encrypt(std::string("\0abc", 4), out), 1);  // nothing before the zero byte
    EXPECT_EQ(e.decrypt(std::string("\0ABC", 4), out), 1);
    EXPECT_EQ(e.decrypt(std::string(31, 'A'), out), 5);  // 15 bytes: not whole blocks
    EXPECT_EQ(e.decrypt(std::string(32, 'G'), out), 5);  // decodes to zeros: bad padding
    EXPECT_EQ(e.decrypt("A", out), 5);                   // decodes to nothing
    EXPECT_EQ(out, "untouched");
}

TEST_F(Cipher, RepeatedOperationsOnOneEngineStartFresh) {
    CryptEngine& e = engineWith(keyOf(24));
    std::string first, second, back;
    ASSERT_EQ(e.encrypt("same value", first), 0);
    ASSERT_EQ(e.decrypt(first, back), 0);
    ASSERT_EQ(e.encrypt("same value", second), 0);
    EXPECT_EQ(first, second);  // the IV is the same for every operation

    // Key derivation on the same engine uses other keys in between.
    std::string derived;
    ASSERT_TRUE(e.generateKey(derived, u"seed"));
    ASSERT_EQ(e.encrypt("same value", second), 0);
    EXPECT_EQ(first, second);
    ASSERT_EQ(e.decrypt(first, back), 0);
    EXPECT_EQ(back, "same value");
}

TEST_F(Cipher, InitWithoutKeyDerivesTheDefaultKey) {
    CryptEngine withDefault;
    EXPECT_EQ(withDefault.cipherType(), CryptEngine::kCipherNone);
    ASSERT_TRUE(withDefault.init(nullptr, ""));
    EXPECT_EQ(withDefault.cipherType(), CryptEngine::kCipherAes);
    EXPECT_TRUE(withDefault.initialized());

    std::string defaultKey;
    ASSERT_TRUE(engine.generateDefaultKey(defaultKey));
    CryptEngine explicitKey;
    ASSERT_TRUE(explicitKey.init(nullptr, defaultKey));
    std::string a, b;
    ASSERT_EQ(withDefault.encrypt("value", a), 0);
    ASSERT_EQ(explicitKey.encrypt("value", b), 0);
    EXPECT_EQ(a, b);

    // A later init without a key keeps the key it has.
    ASSERT_TRUE(explicitKey.init(nullptr, ""));
    ASSERT_EQ(explicitKey.encrypt("value", b), 0);
    EXPECT_EQ(a, b);
}

TEST_F(Cipher, InitFailsWhenTheDefaultKeyCannotBeDerived) {
    q7::platform::user::setUserNameSourceForTesting(noUser);
    CryptEngine e;
    EXPECT_FALSE(e.init(nullptr, ""));
    EXPECT_FALSE(e.initialized());
    std::string out;
    EXPECT_EQ(e.encrypt("abc", out), 1);
}

TEST_F(Cipher, Sha256WhateverTheType) {
    const std::string abc = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    for (int type : {0, 1, 4, -1, 1000}) {
        std::string digest;
        ASSERT_EQ(engine.getHashStringForType(type, "abc", digest), 0);
        EXPECT_EQ(digest, abc);
    }
    std::string digest = "untouched";
    EXPECT_EQ(engine.getHashStringForType(0, "", digest), 1);
    EXPECT_EQ(digest, "untouched");
    ASSERT_EQ(engine.getHashStringForType(0, std::string("a\0b", 3), digest), 0);
    // The whole text counts, zero bytes included (Python: hashlib.sha256(b"a\x00b")).
    EXPECT_EQ(digest, "59B271AE1BBCB1D31D41929817F4B16FB439EB4F31520B5AD1D5CE98920A7138");
}

TEST(HexText, DecoderStopsAtTheFirstNonDigit) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"0A", "\x0A"},
        {"FF", "\xFF"},
        {"1a", "\x01"},
        {"a0", std::string(1, '\0')},
        {"G1", std::string(1, '\0')},
        {"7", ""},
        {"ABC", "\xAB"},
        {"00FF10", std::string("\0\xFF\x10", 3)},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        q7::crypt::decodeHex(c.text, out);
        EXPECT_EQ(out, c.bytes) << c.text;
    }
    std::string hex;
    q7::crypt::encodeHex(std::string("\0\x01\xAB\xFF", 4), hex);
    EXPECT_EQ(hex, "0001ABFF");
}

TEST_F(Cipher, FailuresAreLoggedWithTheirTexts) {
    q7::log::initializeLibraryLogging();
    std::string out;
    CryptEngine eight;
    ASSERT_TRUE(eight.init(nullptr, keyOf(8)));
    eight.encrypt("abc", out);
    CryptEngine twelve;
    ASSERT_TRUE(twelve.init(nullptr, keyOf(12)));
    twelve.encrypt("abc", out);
    twelve.decrypt("ABCD", out);
    CryptEngine& e = engineWith(keyOf(16));
    e.encrypt("", out);
    e.decrypt("", out);
    e.decrypt(std::string(32, '0'), out);
    CryptEngine fresh;
    fresh.encrypt("abc", out);
    fresh.getHashStringForType(0, "", out);

    const std::string log = q7test::loggedText(home);
    for (const char* line : {
             "Failed to encrypt data  error: AES/CBC: 8 is not a valid key length",
             "While encrypting ...failed to set key  error: No valid Key Length",
             "While decrypting ...failed to set key  error: No valid Key Length",
             "invalid arguments to cryptEngine encrypt",
             "invalid arguments to cryptEngine decrypt",
             "Failed in error: StreamTransformationFilter: invalid PKCS #7 block padding found",
             "CryptEngine is not initialized...",
             "Invalid arguments to getHashStringForType",
             "While hashing ...failed to set plain string  error: Error during plain text assign",
             "CryptEngine",
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

}  // namespace
