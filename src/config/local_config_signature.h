// verifySignature: checks a configuration file (or bytes in memory) against an RSA
// signature with message recovery (PSSR encoding, SHA-1, MGF1 over SHA-1) whose recovered
// message must be the 16-byte sampled MD5 digest of the file (local_config_digest.h). The
// signature arrives as Base64 text; characters outside the alphabet are skipped. The answer
// is one of the status codes of signature_status.h; nothing throws and nothing is logged here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/native_string.h"
#include "config/signature_status.h"

namespace q7::config {

enum class SignatureMode { FileDigest = 0, MemoryDigest = 1 };

struct SignatureCheckRequest {
    SignatureMode mode = SignatureMode::FileDigest;
    NativeString filePath;
    std::string data;  // the bytes of MemoryDigest
    uint64_t declaredSize = 0;
    const unsigned char* modulus = nullptr;  // big-endian
    size_t modulusLength = 0;
    const unsigned char* exponent = nullptr;  // big-endian
    size_t exponentLength = 0;
    std::string checksum;  // Base64 text
};

SignatureStatus verifySignature(const SignatureCheckRequest& request);

// The signature bytes of Base64 text (standard alphabet; other characters, "=" included,
// are skipped).
std::string decodeSignatureText(const std::string& text);

}  // namespace q7::config
