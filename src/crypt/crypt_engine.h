// CryptEngine: the one object through which values are encrypted and decrypted and keys are
// derived. Keys are byte strings of explicit length (zero bytes allowed); cipher text is the
// upper-case hex of the AES-CBC output (PKCS #7 padding, fixed IV). Failures are status codes
// plus a WARN line of the file logger ("CryptEngine"); outputs stay untouched on failure.
// Keys, the built-in constant and the seed are never logged. One thread at a time per engine.
//
// Key derivation: generateKey mixes a seed with the user name, encrypts the mix under the
// built-in constant, hashes the hex and folds the digest to a 32-byte key (bytes 0..127).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/native_string.h"
#include "crypt/aes_cbc_cipher.h"
#include "crypt/sha256_hasher.h"

namespace q7::crypt {

enum CryptStatus : int {
    kCryptOk = 0,
    kCryptNotInitialized = 1,  // also a text or key the helper refused
    kCryptNoKey = 2,
    kCryptInvalidArguments = 3,
    kCryptEncryptFailed = 4,
    kCryptDecryptFailed = 5,
};

enum HashStatus : int {
    kHashOk = 0,
    kHashInputFailed = 1,
    kHashFinalFailed = 4,
};

class CryptEngine {
  public:
    static constexpr int kCipherNone = 0;
    static constexpr int kCipherAes = 1;
    static constexpr size_t kDerivedKeyLength = 32;

    CryptEngine() = default;
    CryptEngine(const CryptEngine&) = delete;
    CryptEngine& operator=(const CryptEngine&) = delete;

    // A non-empty keyText replaces the engine's key; without any key the default key is
    // derived. The context is not used. False when the default key cannot be derived.
    bool init(const void* context, std::string_view keyText);

    int encrypt(std::string_view plainText, std::string& cipherText);
    int decrypt(std::string_view cipherText, std::string& plainText);
    // Always SHA-256, whatever hashType says; digest is 64 upper-case hex characters.
    int getHashStringForType(int hashType, std::string_view text, std::string& digest);

    // Key derivation. Each returns false after its log line, leaving out values unchanged.
    bool generateKey(std::string& key, NativeStringView seed);
    bool generateDefaultKey(std::string& key);
    // raw: the 32 signature characters themselves; otherwise the key derived from them.
    bool generateMsigKey(std::string& key, bool raw);
    // Without a readable user name: true with userKey empty (callers then use the default key).
    bool generateUserKey(std::string& userKey);
    // One key per disk serial, in list order; the first failure stops with the keys so far.
    bool generateKey3List(std::vector<std::string>& keys);

    // Derivation helpers.
    // Exchanges the characters at 0 and 1, 2 and 3, ...; an odd last one stays.
    static std::string swapPairs(std::string text);
    // A[0, a) + B[0, b) + A[a, end) + B[b, end) with a, b half the lengths rounded down.
    static NativeString interleaveHalves(NativeStringView a, NativeStringView b);
    // XORs every byte from position 32 on into position j mod 32; keeps the first 32.
    static std::string foldKeyText(std::string text);

    int cipherType() const { return cipherType_; }
    bool initialized() const { return initialized_; }

  private:
    // Reset, set texts and key, encrypt: the shared path of encrypt and generateKey.
    int encryptWithKey(std::string_view plainText, std::string_view key, std::string& cipherText);

    int cipherType_ = kCipherNone;
    std::string keyText_;
    AesCbcCipher aes_;
    Sha256Hasher sha_;
    bool initialized_ = false;
};

}  // namespace q7::crypt
