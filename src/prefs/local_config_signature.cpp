#include "prefs/local_config_signature.h"

#include <cstring>
#include <exception>
#include <mutex>

#include <cryptopp/pssr.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include "prefs/local_config_digest.h"
#include "util/utf.h"

namespace q7::prefs {
namespace {

using Verifier = CryptoPP::RSASS<CryptoPP::PSSR, CryptoPP::SHA1>::Verifier;

// Crypto++ decodes a big integer a byte at a time (several microseconds for a 3072-bit
// modulus, more than the rest of the key set-up), so the last key decoded is kept for the
// next check: the key is the same for every check in practice. Process-wide rather than
// per thread: a thread-local object with a destructor would outlive an unloaded library.
struct DecodedInteger {
    std::string bytes;
    CryptoPP::Integer value;
};
std::mutex gDecodedLock;
DecodedInteger gDecoded[2];

CryptoPP::Integer decodedInteger(const unsigned char* bytes, size_t length, int slot) {
    const std::lock_guard<std::mutex> hold(gDecodedLock);
    DecodedInteger& entry = gDecoded[slot];
    if (entry.bytes.size() != length || std::memcmp(entry.bytes.data(), bytes, length) != 0) {
        entry.value = CryptoPP::Integer(bytes, length);
        entry.bytes.assign(reinterpret_cast<const char*>(bytes), length);
    }
    return entry.value;
}

// The value of a character of the standard Base64 alphabet, -1 for any other.
int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool missingInput(const SignatureCheckRequest& request) {
    return !request.modulus || request.modulusLength == 0 || !request.exponent ||
           request.exponentLength == 0 || request.declaredSize == 0 || request.checksum.empty();
}

SignatureStatus digestOf(const SignatureCheckRequest& request, Md5Digest& digest) {
    if (request.mode == SignatureMode::MemoryDigest) {
        digest = bytesDigest(request.data);
        return kSignatureValid;
    }
    uint64_t size = 0;
    if (sampledFileDigest(utf::toUtf8(request.filePath), digest, size) != DigestOutcome::Done)
        return kSignatureFileError;
    return size == request.declaredSize ? kSignatureValid : kSignatureSizeMismatch;
}

SignatureStatus recoverAndCompare(const SignatureCheckRequest& request, const Md5Digest& digest) {
    const Verifier verifier(decodedInteger(request.modulus, request.modulusLength, 0),
                            decodedInteger(request.exponent, request.exponentLength, 1));
    const std::string signature = decodeSignatureText(request.checksum);
    // A signature is exactly as long as the modulus; anything else is damaged.
    if (signature.size() != verifier.SignatureLength())
        return kSignatureBadCoding;
    CryptoPP::SecByteBlock recovered(verifier.MaxRecoverableLength());
    const CryptoPP::DecodingResult result = verifier.RecoverMessage(
        recovered, nullptr, 0, reinterpret_cast<const CryptoPP::byte*>(signature.data()),
        signature.size());
    if (!result.isValidCoding)
        return kSignatureBadCoding;
    const bool same = result.messageLength == digest.size() &&
                      std::memcmp(recovered.data(), digest.data(), digest.size()) == 0;
    return same ? kSignatureValid : kSignatureDigestMismatch;
}

}  // namespace

std::string decodeSignatureText(const std::string& text) {
    // Each alphabet character adds six bits; a byte is complete every eight. Padding and
    // other characters are skipped, and bits of an unfinished byte at the end are dropped.
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const int value = base64Value(static_cast<unsigned char>(c));
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

const char* signatureStatusMeaning(SignatureStatus status) {
    switch (status) {
        case kSignatureValid:
            return "the signature is valid and the file matches it";
        case kSignatureLibraryError:
            return "the key or the signature was rejected by the cryptographic library";
        case kSignatureMissingInput:
            return "an input is missing: no key, FileSize 0 or absent, or an empty CheckSum";
        case kSignatureBadCoding:
            return "the signature does not decode to a valid message (wrong key or damaged "
                   "signature)";
        case kSignatureFileError:
            return "the file cannot be opened or read, or it is empty";
        case kSignatureSizeMismatch:
            return "the file's size differs from the size in the signature file";
        case kSignatureDigestMismatch:
            return "the file's content differs from what was signed";
    }
    return "unknown status";
}

SignatureStatus verifySignature(const SignatureCheckRequest& request) {
    if (missingInput(request))
        return kSignatureMissingInput;
    try {
        Md5Digest digest;
        const SignatureStatus digestStatus = digestOf(request, digest);
        if (digestStatus != kSignatureValid)
            return digestStatus;
        return recoverAndCompare(request, digest);
    } catch (const std::exception&) {
        return kSignatureLibraryError;
    }
}

}  // namespace q7::prefs
