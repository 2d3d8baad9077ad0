// The status codes of the configuration-file signature check and a line saying what each
// means, for people reading a tool's output (kept apart from the check, so that a tool can
// explain a status without carrying the cipher code).
#pragma once

namespace q7::config {

enum SignatureStatus : unsigned long {
    kSignatureValid = 0,
    kSignatureLibraryError = 1,  // the key or the signature was rejected by the library
    kSignatureMissingInput = 2,  // no modulus, no exponent, declared size 0, empty checksum
    kSignatureBadCoding = 3,     // no valid message recovered (wrong key, damaged signature)
    kSignatureFileError = 4,     // cannot open, size unreadable or 0, read error
    kSignatureSizeMismatch = 5,  // the file's size differs from the declared size
    kSignatureDigestMismatch = 6,
};

const char* signatureStatusMeaning(SignatureStatus status);

}  // namespace q7::config
