#include "config/local_config_key.h"

#include <cryptopp/sha.h>

#include "build_settings.h"
#include "platform/hex_digits.h"

namespace q7::config {
namespace {

ConfigPublicKey decodeBuiltIn() {
    ConfigPublicKey key;
    if (!decodeKeyHex(settings::kConfigModulusHex, key.modulus) ||
        !decodeKeyHex(settings::kConfigExponentHex, key.exponent)) {
        return {};
    }
    return key;
}

// The value of the first "name=..." line, without its line end.
bool lineValue(std::string_view text, std::string_view name, std::string_view& out) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == '=') {
            out = line.substr(name.size() + 1);
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

const ConfigPublicKey& builtInConfigKey() {
    static const ConfigPublicKey key = decodeBuiltIn();
    return key;
}

bool decodeKeyHex(std::string_view hex, std::string& out) {
    return platform::decodeHexStrict(hex, out);
}

std::string encodeKeyHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        hex.push_back(kDigits[value >> 4]);
        hex.push_back(kDigits[value & 15]);
    }
    return hex;
}

bool parseConfigKeyText(std::string_view text, ConfigPublicKey& out) {
    std::string_view modulusHex;
    std::string_view exponentHex;
    ConfigPublicKey key;
    if (!lineValue(text, "modulus", modulusHex) || !lineValue(text, "exponent", exponentHex) ||
        !decodeKeyHex(modulusHex, key.modulus) || !decodeKeyHex(exponentHex, key.exponent) ||
        key.empty()) {
        return false;
    }
    out = std::move(key);
    return true;
}

std::string formatConfigKeyText(const ConfigPublicKey& key) {
    return "modulus=" + encodeKeyHex(key.modulus) + "\nexponent=" + encodeKeyHex(key.exponent) +
           "\n";
}

std::string configKeyFingerprint(const ConfigPublicKey& key) {
    if (key.empty())
        return {};
    const std::string text = formatConfigKeyText(key);
    std::string digest(CryptoPP::SHA256::DIGESTSIZE, '\0');
    CryptoPP::SHA256().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                                       reinterpret_cast<const CryptoPP::byte*>(text.data()),
                                       text.size());
    std::string hex = encodeKeyHex(digest);
    for (char& c : hex) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return hex;
}

}  // namespace q7::config
