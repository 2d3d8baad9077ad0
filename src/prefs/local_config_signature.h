// verifySignature: checks a configuration file (or bytes in memory) against an RSA
// signature with message recovery (PSSR encoding, SHA-1, MGF1 over SHA-1) whose recovered
// message must be the 16-byte sampled MD5 digest of the file (local_config_digest.h). The
// signature arrives as Base64 text; characters outside the alphabet are skipped. The answer
// is one of the status codes below; nothing throws and nothing is logged here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/native_string.h"

namespace q7::prefs {

enum SignatureStatus : unsigned long {
    kSignatureValid = 0,
    kSignatureLibraryError = 1,  // the key or the signature was rejected by the library
    kSignatureMissingInput = 2,  // no modulus, no exponent, declared size 0, empty checksum
    kSignatureBadCoding = 3,     // no valid message recovered (wrong key, damaged signature)
    kSignatureFileError = 4,     // cannot open, size unreadable or 0, read error
    kSignatureSizeMismatch = 5,  // the file's size differs from the declared size
    kSignatureDigestMismatch = 6,
};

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

// One line saying what a status means, for people reading a tool's output.
const char* signatureStatusMeaning(SignatureStatus status);

// The signature bytes of Base64 text (standard alphabet; other characters, "=" included,
// are skipped).
std::string decodeSignatureText(const std::string& text);

}  // namespace q7::prefs
