// The public key that configuration-file signatures are checked against: a modulus and
// an exponent as big-endian bytes. The built-in key comes from the build settings (the key
// file given to CMake); a build without one has an empty key, which no signature passes.
// The key file text is one "modulus=HEX" and one "exponent=HEX" line; other lines are
// ignored, so a private key file written by sign-config reads as its public half.
#pragma once

#include <string>
#include <string_view>

namespace q7::config {

struct ConfigPublicKey {
    std::string modulus;
    std::string exponent;
    bool empty() const { return modulus.empty() || exponent.empty(); }
};

// Decoded once from the build settings.
const ConfigPublicKey& builtInConfigKey();

// Reads key file text; false unless both lines are present with valid hex.
bool parseConfigKeyText(std::string_view text, ConfigPublicKey& out);
// The key file text of key (upper-case hex, a line feed after each line).
std::string formatConfigKeyText(const ConfigPublicKey& key);

// The key's fingerprint: SHA-256 of its key file text (formatConfigKeyText), lower-case
// hex, which is what sha256sum prints for the public key file keygen writes; empty for
// an empty key. Builds show the same value for the key they carry.
std::string configKeyFingerprint(const ConfigPublicKey& key);

// Hex (either case, even length) to bytes; false on anything else.
bool decodeKeyHex(std::string_view hex, std::string& out);
std::string encodeKeyHex(std::string_view bytes);

}  // namespace q7::config
