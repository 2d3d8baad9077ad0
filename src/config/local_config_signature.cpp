#include "config/local_config_signature.h"

#include <cstring>
#include <exception>

#include <cryptopp/pssr.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include "base/utf.h"
#include "config/local_config_digest.h"
#include "platform/thread_annotations.h"
#include "util/base64.h"

namespace q7::config {
namespace {

using VerifierBase = CryptoPP::RSASS<CryptoPP::PSSR, CryptoPP::SHA1>::Verifier;

// The cipher library hands a scheme its encoding method from a singleton that it never
// frees; made in this library, that singleton would be left behind at every unload. The
// method holds no state, so each verifier keeps its own.
class Verifier final : public VerifierBase {
  public:
    using VerifierBase::VerifierBase;

  protected:
    const CryptoPP::PK_SignatureMessageEncodingMethod& GetMessageEncodingInterface()
        const override {
        return encoding_;
    }

  private:
    CryptoPP::PSSR::SignatureMessageEncodingMethod encoding_;
};

// Crypto++ decodes a big integer a byte at a time (several microseconds for a 3072-bit
// modulus, more than the rest of the key set-up), so the last key decoded is kept for the
// next check: the key is the same for every check in practice. Process-wide rather than
// per thread: a thread-local object with a destructor would outlive an unloaded library.
struct DecodedInteger {
    std::string bytes;
    CryptoPP::Integer value;
};
platform::Mutex gDecodedLock;
DecodedInteger gDecoded[2] GUARDED_BY(gDecodedLock);

CryptoPP::Integer decodedInteger(const unsigned char* bytes, size_t length, int slot) {
    const platform::LockGuard<platform::Mutex> hold(gDecodedLock);
    DecodedInteger& entry = gDecoded[slot];
    if (entry.bytes.size() != length || std::memcmp(entry.bytes.data(), bytes, length) != 0) {
        entry.value = CryptoPP::Integer(bytes, length);
        entry.bytes.assign(reinterpret_cast<const char*>(bytes), length);
    }
    return entry.value;
}

// Signers that drop leading zero bytes write a shorter signature now and then (about
// once in 256); it stands for the same number, so it is padded on the left as the cipher
// library's own recovery reads it. A longer one is the same number only when its extra
// leading bytes are zero. Anything else cannot be a signature of this key.
bool fitSignatureLength(std::string& signature, size_t length) {
    if (signature.size() < length) {
        signature.insert(0, length - signature.size(), '\0');
        return true;
    }
    const size_t extra = signature.size() - length;
    if (signature.find_first_not_of('\0') < extra)
        return false;
    signature.erase(0, extra);
    return true;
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
    if (sampledFileDigest(base::toUtf8(request.filePath), digest, size) != DigestOutcome::Done)
        return kSignatureFileError;
    return size == request.declaredSize ? kSignatureValid : kSignatureSizeMismatch;
}

SignatureStatus recoverAndCompare(const SignatureCheckRequest& request, const Md5Digest& digest) {
    const Verifier verifier(decodedInteger(request.modulus, request.modulusLength, 0),
                            decodedInteger(request.exponent, request.exponentLength, 1));
    std::string signature = decodeSignatureText(request.checksum);
    if (!fitSignatureLength(signature, verifier.SignatureLength()))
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
    return util::decodeBase64SkippingOthers(text);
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

}  // namespace q7::config
