// The signature bytes of a signature file, read and written as Base64, and a signature of
// the test key whose first byte is zero (the one a signer that drops leading zero bytes
// writes one byte shorter). Signing here uses a seeded salt generator, so the same file
// always gives the same signature.
#pragma once

#include <gtest/gtest.h>

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/pssr.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/config_fixture.h"
#include "config/local_config_digest.h"
#include "config/local_config_key.h"
#include "config/local_config_signature.h"

namespace q7test {

inline std::string signatureBytes(const std::string& sigPath) {
    const std::string text = readText(sigPath);
    const size_t start = text.find("<CheckSum>") + 10;
    return q7::config::decodeSignatureText(text.substr(start, text.find("</CheckSum>") - start));
}

inline void setSignatureBytes(const std::string& sigPath, const std::string& bytes) {
    std::string text;
    CryptoPP::StringSource source(
        bytes, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
    setSignatureField(sigPath, "CheckSum", text);
}

// Salt bytes from SHA-256 of a counter: repeatable, which a test needs, and nothing else.
class SeededSalt : public CryptoPP::RandomNumberGenerator {
  public:
    void GenerateBlock(CryptoPP::byte* output, size_t size) override {
        while (size > 0) {
            CryptoPP::byte block[CryptoPP::SHA256::DIGESTSIZE];
            CryptoPP::SHA256().CalculateDigest(
                block, reinterpret_cast<const CryptoPP::byte*>(&counter_), sizeof counter_);
            ++counter_;
            const size_t n = size < sizeof block ? size : sizeof block;
            std::copy_n(block, n, output);
            output += n;
            size -= n;
        }
    }

  private:
    uint64_t counter_ = 0;
};

// A signature of configPath by the test key whose first of 384 bytes is zero.
inline std::string signatureWithLeadingZero(const std::string& configPath) {
    const std::string text = readText(configKeyFile("test_private.key"));
    q7::config::ConfigPublicKey key;
    std::string privateExponent;
    const size_t at = text.find("\nprivate-exponent=") + 18;
    EXPECT_TRUE(q7::config::parseConfigKeyText(text, key));
    EXPECT_TRUE(
        q7::config::decodeKeyHex(text.substr(at, text.find('\n', at) - at), privateExponent));
    const auto integer = [](const std::string& bytes) {
        return CryptoPP::Integer(reinterpret_cast<const CryptoPP::byte*>(bytes.data()),
                                 bytes.size());
    };
    CryptoPP::InvertibleRSAFunction privateKey;
    privateKey.Initialize(integer(key.modulus), integer(key.exponent), integer(privateExponent));
    const CryptoPP::RSASS<CryptoPP::PSSR, CryptoPP::SHA1>::Signer signer(privateKey);

    q7::config::Md5Digest digest;
    uint64_t size = 0;
    EXPECT_EQ(q7::config::sampledFileDigest(configPath, digest, size),
              q7::config::DigestOutcome::Done);
    SeededSalt salt;
    std::string signature(signer.SignatureLength(), '\0');
    // About one signature in 180 starts with a zero byte for this modulus.
    do {
        signer.SignMessageWithRecovery(salt, digest.data(), digest.size(), nullptr, 0,
                                       reinterpret_cast<CryptoPP::byte*>(signature.data()));
    } while (signature[0] != '\0');
    return signature;
}

}  // namespace q7test
