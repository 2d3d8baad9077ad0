#include "crypt/crypt_engine.h"

#include "log/print.h"

namespace q7::crypt {
namespace {

constexpr const char* kTag = "CryptEngine";

}  // namespace

bool CryptEngine::init(const void* /*context*/, std::string_view keyText) {
    cipherType_ = kCipherAes;
    if (!keyText.empty())
        keyText_.assign(keyText);
    if (keyText_.empty() && !generateDefaultKey(keyText_)) {
        log::warnA(fileLogger(), kTag, "Failed in key generation");
        return false;
    }
    initialized_ = true;
    return true;
}

int CryptEngine::encryptWithKey(std::string_view plainText, std::string_view key,
                                std::string& cipherText) {
    aes_.reset();
    if (!aes_.setPlainText(plainText)) {
        log::warnA(fileLogger(), kTag, "While encrypting ...failed to set plain string  error: %s",
                   aes_.errorText().c_str());
        return kCryptNotInitialized;
    }
    if (!aes_.setKey(key)) {
        log::warnA(fileLogger(), kTag, "While encrypting ...failed to set key  error: %s",
                   aes_.errorText().c_str());
        return kCryptNotInitialized;
    }
    if (!aes_.encrypt()) {
        log::warnA(fileLogger(), kTag, "Failed to encrypt data  error: %s",
                   aes_.errorText().c_str());
        return kCryptEncryptFailed;
    }
    cipherText = aes_.cipherText();
    return kCryptOk;
}

int CryptEngine::encrypt(std::string_view plainText, std::string& cipherText) {
    if (plainText.empty()) {
        log::warnA(fileLogger(), kTag, "invalid arguments to cryptEngine encrypt");
        return kCryptInvalidArguments;
    }
    if (!initialized_) {
        log::warnA(fileLogger(), kTag, "CryptEngine is not initialized...");
        return kCryptNotInitialized;
    }
    if (keyText_.empty()) {
        log::warnA(fileLogger(), kTag, "key should be set before proceeding for encryption...");
        return kCryptNoKey;
    }
    return encryptWithKey(plainText, keyText_, cipherText);
}

int CryptEngine::decrypt(std::string_view cipherText, std::string& plainText) {
    if (cipherText.empty()) {
        log::warnA(fileLogger(), kTag, "invalid arguments to cryptEngine decrypt");
        return kCryptInvalidArguments;
    }
    if (!initialized_) {
        log::warnA(fileLogger(), kTag, "CryptEngine is not initialized...");
        return kCryptNotInitialized;
    }
    if (keyText_.empty()) {
        log::warnA(fileLogger(), kTag, "key should be set before proceeding for decryption...");
        return kCryptNoKey;
    }
    aes_.reset();
    aes_.setInputNotHex(false);
    aes_.setRawOutput(true);
    if (!aes_.setCipherText(cipherText)) {
        log::warnA(fileLogger(), kTag, "While decrypting ...failed to set encrypt key  error: %s",
                   aes_.errorText().c_str());
        return kCryptNotInitialized;
    }
    if (!aes_.setKey(keyText_)) {
        log::warnA(fileLogger(), kTag, "While decrypting ...failed to set key  error: %s",
                   aes_.errorText().c_str());
        return kCryptNotInitialized;
    }
    if (!aes_.decrypt()) {
        log::warnA(fileLogger(), kTag, "Failed in error: %s", aes_.errorText().c_str());
        return kCryptDecryptFailed;
    }
    plainText = aes_.plainText();
    return kCryptOk;
}

int CryptEngine::getHashStringForType(int /*hashType*/, std::string_view text,
                                      std::string& digest) {
    if (text.empty())
        log::warnA(fileLogger(), kTag, "Invalid arguments to getHashStringForType");
    sha_.reset();
    if (!sha_.setText(text)) {
        log::warnA(fileLogger(), kTag, "While hashing ...failed to set plain string  error: %s",
                   sha_.errorText().c_str());
        return kHashInputFailed;
    }
    if (!sha_.update()) {
        log::warnA(fileLogger(), kTag, "While hashing ...failed to update string  error: %s",
                   sha_.errorText().c_str());
        return kHashInputFailed;
    }
    if (!sha_.finish()) {
        log::warnA(fileLogger(), kTag, "Failed to hash data  error: %s", sha_.errorText().c_str());
        return kHashFinalFailed;
    }
    digest = sha_.digest();
    return kHashOk;
}

}  // namespace q7::crypt
