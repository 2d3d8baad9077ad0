#include "store/value_cipher.h"

#include <memory>
#include <utility>

#include "crypt/crypt_engine.h"
#include "log/print.h"
#include "store/key_set.h"

using enum VltStatus;

namespace q7::store {
namespace {

constexpr const char* kTag = "VLT";

using Attempt = DecryptAttempt;

// Seals plainText under key with a fresh engine; a failure writes the caller's line and
// answers failure, leaving cipherText as it was.
VltStatus sealWith(const std::string& key, const std::string& plainText, std::string& cipherText,
                   const char* noEngineText, const char* failedText, VltStatus failure) {
    crypt::CryptEngine engine;
    if (!engine.init(nullptr, key)) {
        log::errorA(fileLogger(), kTag, "%s", noEngineText);
        return failure;
    }
    std::string sealed;
    if (engine.encrypt(plainText, sealed) != crypt::kCryptOk) {
        log::errorA(fileLogger(), kTag, "%s", failedText);
        return failure;
    }
    cipherText = std::move(sealed);
    return kVldOk;
}

// The lines of one of the two named keys.
using PrintFunction = void (*)(Logger&, const char*, const char*, ...);
struct NamedKey {
    const char* empty;
    const char* opened;
    const char* noEngine;
    const char* wrongKey;
    PrintFunction wrongKeyPrint;
};

// An empty key counts as a wrong one: the search goes on.
Attempt tryNamedKey(const std::string& key, const NamedKey& texts, const std::string& cipherText,
                    std::string& plainText) {
    if (key.empty()) {
        log::warnA(fileLogger(), kTag, "%s", texts.empty);
        return Attempt::kWrongKey;
    }
    const Attempt attempt = decryptWithKey(key, cipherText, plainText);
    switch (attempt) {
        case Attempt::kOpened:
            log::traceA(fileLogger(), kTag, "%s", texts.opened);
            break;
        case Attempt::kNoEngine:
            log::errorA(fileLogger(), kTag, "%s", texts.noEngine);
            break;
        case Attempt::kWrongKey:
            texts.wrongKeyPrint(fileLogger(), kTag, "%s", texts.wrongKey);
            break;
    }
    return attempt;
}

// The range over one view of key3List.
VltStatus tryKey3Range(const std::vector<std::string>& list, const std::string& cipherText,
                       std::string& plainText, size_t startIndex) {
    if (list.empty() || startIndex >= list.size()) {
        log::warnA(fileLogger(), kTag,
                   "Existing key3List size is %d or startIndex=%d is invalid in "
                   "vld_tryDecryptingWithUSBkeys",
                   static_cast<int>(list.size()), static_cast<int>(startIndex));
        return kVldErrCrypt;
    }
    for (size_t i = startIndex; i < list.size(); ++i) {
        const int index = static_cast<int>(i);
        switch (decryptWithKey(list[i], cipherText, plainText)) {
            case Attempt::kOpened:
                log::traceA(fileLogger(), kTag,
                            "decrypted using u%d in vld_tryDecryptingWithUSBkeysRange", index);
                return kVldOk;
            case Attempt::kNoEngine:
                log::errorA(fileLogger(), kTag,
                            "Failed to initialize crypt Engine in vld_tryDecrypting for "
                            "key3List[%d]",
                            index);
                return kVldErrCrypt;
            case Attempt::kWrongKey:
                log::errorA(fileLogger(), kTag,
                            "Failed to decrypt in vld_tryDecrypting using Key3List[%d]", index);
                break;
        }
    }
    return kVldErrCrypt;
}

}  // namespace

bool isPlainValueText(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        char32_t point;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            point = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            point = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            point = c & 0x07;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

DecryptAttempt decryptWithKey(const std::string& key, const std::string& cipherText,
                              std::string& plainText) {
    crypt::CryptEngine engine;
    if (!engine.init(nullptr, key))
        return Attempt::kNoEngine;
    std::string opened;
    if (engine.decrypt(cipherText, opened) != crypt::kCryptOk || !isPlainValueText(opened))
        return Attempt::kWrongKey;
    plainText = std::move(opened);
    return Attempt::kOpened;
}

VltStatus vld_tryEncrypting(const std::string& plainText, std::string& cipherText) {
    const std::shared_ptr<const StoreKeys> keys = currentKeys();
    const std::string* key = &keys->key2;
    if (key->empty()) {
        log::errorA(fileLogger(), kTag, "key generated from MSIG cannot be null ");
        key = &keys->defaultKey;
    }
    return sealWith(*key, plainText, cipherText,
                    "Failed to initialize crypt Engine in vld_tryEncrypting",
                    "failed to encrypt in vld_tryEncrypting", kVldErrGeneral);
}

VltStatus vld_EncryptWithMsig(const std::string& plainText, std::string& cipherText) {
    if (plainText.empty()) {
        log::errorA(fileLogger(), kTag,
                    "inString paramater should not be null, failed in vld_EncryptWithMsig ");
        return kVldErrCrypt;
    }
    const std::shared_ptr<const StoreKeys> keys = currentKeys();
    if (keys->key2.empty()) {
        log::errorA(fileLogger(), kTag,
                    "key generated from MSIG cannot be null, failed in vld_EncryptWithMsig ");
        return kVldErrCrypt;
    }
    return sealWith(keys->key2, plainText, cipherText,
                    "Failed to initialize crypt Engine in vld_EncryptWithMsig",
                    "failed to encrypt in vld_EncryptWithMsig", kVldErrCrypt);
}

VltStatus vld_tryDecrypting(const std::string& cipherText, std::string& plainText,
                            bool allowKeyRefresh, const std::vector<std::string>& keyOverride) {
    if (cipherText.empty()) {
        log::warnA(fileLogger(), kTag, "inEncryptedString passed is empty in vld_tryDecrypting");
        return kVldErrCrypt;
    }
    const std::shared_ptr<const StoreKeys> keys = currentKeys();
    const bool overridden = keyOverride.size() >= 2;
    const std::string& k1 = overridden ? keyOverride[0] : keys->key1;
    const std::string& k2 = overridden ? keyOverride[1] : keys->key2;

    const NamedKey first{"key1 found empty in vld_tryDecrypting",
                         "decrypted using a1 in vld_tryDecrypting",
                         "Failed to initialize crypt Engine in vld_tryDecrypting for key1",
                         "Failed to decrypt in vld_tryDecrypting using Key1", log::warnA};
    const NamedKey second{"key2 found empty in vld_tryDecrypting",
                          "decrypted using a2 in vld_tryDecrypting",
                          "Failed to initialize crypt Engine in vld_tryDecrypting for key2",
                          "Failed to decrypt in vld_tryDecrypting using Key2", log::errorA};
    for (const auto& [key, texts] : {std::pair{&k1, &first}, std::pair{&k2, &second}}) {
        switch (tryNamedKey(*key, *texts, cipherText, plainText)) {
            case Attempt::kOpened:
                return kVldOk;
            case Attempt::kNoEngine:
                return kVldErrCrypt;
            case Attempt::kWrongKey:
                break;
        }
    }
    return vld_tryDecryptingWithUSBkeys(cipherText, plainText, allowKeyRefresh);
}

VltStatus vld_tryDecryptingWithUSBkeysRange(const std::string& cipherText, std::string& plainText,
                                            size_t startIndex) {
    return tryKey3Range(currentKeys()->key3List, cipherText, plainText, startIndex);
}

VltStatus vld_tryDecryptingWithUSBkeys(const std::string& cipherText, std::string& plainText,
                                       bool allowKeyRefresh) {
    const std::shared_ptr<const StoreKeys> tried = currentKeys();
    VltStatus result = tryKey3Range(tried->key3List, cipherText, plainText, 0);
    if (result == kVldOk)
        return result;
    log::errorA(fileLogger(), kTag,
                "Failed in vld_tryDecryptingWithUSBkeysRange in vld_tryDecryptingWithUSBkeys");
    if (!allowKeyRefresh)
        return result;

    // Keys another thread added since the view above count as new too.
    const size_t firstNew = tried->key3List.size();
    std::vector<std::string> derived;
    crypt::CryptEngine engine;
    if (!engine.generateKey3List(derived)) {
        log::errorA(fileLogger(), kTag,
                    "Failed in key3List generation in vld_tryDecryptingWithUSBkeys");
        return kVldErrCrypt;
    }
    appendToKey3List(derived);
    const std::shared_ptr<const StoreKeys> refreshed = currentKeys();
    if (refreshed->key3List.size() > firstNew) {
        result = tryKey3Range(refreshed->key3List, cipherText, plainText, firstNew);
        if (result != kVldOk) {
            log::errorA(fileLogger(), kTag,
                        "Failed in vld_tryDecryptingWithUSBkeysRange in "
                        "vld_tryDecryptingWithUSBkeys with index=%d",
                        static_cast<int>(firstNew));
        }
    }
    return result;
}

}  // namespace q7::store
