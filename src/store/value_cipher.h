// Encryption and decryption of the store's values with the process-wide key set
// (store/key_set.h). New values are sealed with key2, or with the default key while key2
// is not available; rewritten rows only with key2. Decryption tries key1, key2, then
// key3List in order, and may refresh key3List once from the current disk serials. Each
// attempt uses a freshly initialised engine; outputs are untouched on failure. Keys and
// plain values are never logged: the lines name the key by its label (a1, a2, u<index>).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace q7::store {

inline constexpr int kCipherOk = 0;
inline constexpr int kEncryptFailed = 12;  // the store's general failure
inline constexpr int kCipherFailed = -16;

// 0 or kEncryptFailed.
int vld_tryEncrypting(const std::string& plainText, std::string& cipherText);
// 0 or kCipherFailed; no default-key fallback.
int vld_EncryptWithMsig(const std::string& plainText, std::string& cipherText);

// 0 or kCipherFailed. An override list of two or more entries replaces key1 and key2.
int vld_tryDecrypting(const std::string& cipherText, std::string& plainText, bool allowKeyRefresh,
                      const std::vector<std::string>& keyOverride);
int vld_tryDecryptingWithUSBkeys(const std::string& cipherText, std::string& plainText,
                                 bool allowKeyRefresh);
int vld_tryDecryptingWithUSBkeysRange(const std::string& cipherText, std::string& plainText,
                                      size_t startIndex);

}  // namespace q7::store
