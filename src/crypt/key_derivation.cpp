// CryptEngine's key derivation members.
#include <cstdint>
#include <string>

#include "base/utf.h"
#include "build_settings.h"
#include "crypt/crypt_engine.h"
#include "identity/disk_serials.h"
#include "identity/machine_signature.h"
#include "identity/user_name.h"
#include "log/print.h"
#include "platform/last_error.h"

namespace q7::crypt {
namespace {

constexpr const char* kVltTag = "VLT";
constexpr int kAnyHashType = 0;

// The default-key seed is a build setting: a positive 32-bit number written in decimal.
constexpr int64_t parseSeed(const char* text) {
    int64_t value = 0;
    if (*text == '\0')
        return -1;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return -1;
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX)
            return -1;
    }
    return value;
}
constexpr int64_t kDefaultSeed = parseSeed(q7::settings::kDefaultKeySeed);
static_assert(kDefaultSeed > 0, "the default-key seed must be a positive 32-bit decimal number");

// The AES key of the derivation: the built-in constant with its pairs exchanged.
const std::string& derivationKey() {
    static const std::string key = CryptEngine::swapPairs(q7::settings::kAesConstant);
    return key;
}

}  // namespace

std::string CryptEngine::swapPairs(std::string text) {
    for (size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
    return text;
}

NativeString CryptEngine::interleaveHalves(NativeStringView a, NativeStringView b) {
    const size_t halfA = a.size() / 2;
    const size_t halfB = b.size() / 2;
    NativeString mixed;
    mixed.reserve(a.size() + b.size());
    mixed.append(a.substr(0, halfA));
    mixed.append(b.substr(0, halfB));
    mixed.append(a.substr(halfA));
    mixed.append(b.substr(halfB));
    return mixed;
}

std::string CryptEngine::foldKeyText(std::string text) {
    for (size_t j = kDerivedKeyLength; j < text.size(); ++j) {
        text[j % kDerivedKeyLength] = static_cast<char>(text[j % kDerivedKeyLength] ^ text[j]);
    }
    if (text.size() > kDerivedKeyLength)
        text.resize(kDerivedKeyLength);
    return text;
}

bool CryptEngine::generateKey(std::string& key, NativeStringView seed) {
    NativeString userName;
    if (!identity::getUserName(userName)) {
        log::warnA(fileLogger(), kVltTag, " Failed in getting user name while generating key");
        return false;
    }
    // The conversion stops at the mix's first zero character.
    const std::string plain = swapPairs(base::toUtf8(interleaveHalves(seed, userName)));

    std::string cipherText;
    if (encryptWithKey(plain, derivationKey(), cipherText) != kCryptOk)
        return false;
    std::string digest;
    if (getHashStringForType(kAnyHashType, cipherText, digest) != kHashOk)
        return false;
    key = swapPairs(foldKeyText(std::move(digest)));
    return true;
}

bool CryptEngine::generateDefaultKey(std::string& key) {
    const std::string seed = std::to_string(kDefaultSeed);  // "%d"
    return generateKey(key, base::toNative(seed));
}

bool CryptEngine::generateMsigKey(std::string& key, bool raw) {
    std::string signature;
    if (!identity::GenerateMachineSignature(signature)) {
        log::warnA(fileLogger(), kVltTag, "Failed in getting GenerateMachineSignature");
        return false;
    }
    signature.resize(identity::kMachineSignatureLength);
    if (raw) {
        key = signature;
        return true;
    }
    NativeString wide;
    if (!base::toNative(signature, wide)) {
        log::warnA(fileLogger(), kVltTag, "Unable to convert request code string to NativeString!");
        return false;
    }
    return generateKey(key, wide);
}

bool CryptEngine::generateUserKey(std::string& userKey) {
    NativeString userName;
    if (!identity::getUserName(userName)) {
        const int code = platform::lastError();
        log::errorA(fileLogger(), kVltTag, "Error occured while getting key from user name %d",
                    code);
        userKey.clear();
        return true;
    }
    return generateKey(userKey, userName);
}

bool CryptEngine::generateKey3List(std::vector<std::string>& keys) {
    if (identity::diskSerialListEmpty() && !identity::getHardDiskSerialNumber(true)) {
        log::warnA(fileLogger(), kVltTag, "Failed in key3List generation");
        return false;
    }
    for (const NativeString& serial : identity::diskSerialList()) {
        std::string key;
        if (!generateKey(key, serial))
            return false;
        keys.push_back(std::move(key));
    }
    return true;
}

}  // namespace q7::crypt
