// Encryption and decryption of the store's values with the process-wide key set
// (store/key_set.h). New values are sealed with key2, or with the default key while key2
// is not available; rewritten rows only with key2. Decryption tries key1, key2, then
// key3List in order, and may refresh key3List once from the current disk serials. Each
// attempt uses a freshly initialised engine; outputs are untouched on failure. Keys and
// plain values are never logged: the lines name the key by its label (a1, a2, u<index>).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/vlt_status.h"

namespace q7::store {

// The outcome of one decryption attempt with one key.
enum class DecryptAttempt { kOpened, kWrongKey, kNoEngine };

// One attempt with a freshly initialised engine; every decryption of the store goes through
// it. A value is a UTF-8 text: a result that is not valid UTF-8 or holds a NUL byte is what
// a wrong key gives when its garbage happens to end in valid padding (about 1 time in 256),
// so it counts as a wrong key and plainText stays as it was.
DecryptAttempt decryptWithKey(const std::string& key, const std::string& cipherText,
                              std::string& plainText);

// True when text is valid UTF-8 (no overlong form, surrogate or code point above U+10FFFF)
// and holds no NUL byte.
bool isPlainValueText(std::string_view text);

// 0 or kVldErrGeneral.
VltStatus vld_tryEncrypting(const std::string& plainText, std::string& cipherText);
// 0 or kVldErrCrypt; no default-key fallback.
VltStatus vld_EncryptWithMsig(const std::string& plainText, std::string& cipherText);

// 0 or kVldErrCrypt. An override list of two or more entries replaces key1 and key2.
VltStatus vld_tryDecrypting(const std::string& cipherText, std::string& plainText, bool allowKeyRefresh,
                      const std::vector<std::string>& keyOverride);
VltStatus vld_tryDecryptingWithUSBkeys(const std::string& cipherText, std::string& plainText,
                                 bool allowKeyRefresh);
VltStatus vld_tryDecryptingWithUSBkeysRange(const std::string& cipherText, std::string& plainText,
                                      size_t startIndex);

}  // namespace q7::store
