#include "prefs/local_config_signature.h"

#include <cstring>
#include <exception>

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/pssr.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include "prefs/local_config_digest.h"
#include "util/utf.h"

namespace q7::prefs {
namespace {

using Verifier = CryptoPP::RSASS<CryptoPP::PSSR, CryptoPP::SHA1>::Verifier;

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
    const Verifier verifier(CryptoPP::Integer(request.modulus, request.modulusLength),
                            CryptoPP::Integer(request.exponent, request.exponentLength));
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
    std::string bytes;
    CryptoPP::StringSource source(text, true,
                                  new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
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
