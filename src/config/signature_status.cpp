#include "config/signature_status.h"

namespace q7::config {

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

}  // namespace q7::config
