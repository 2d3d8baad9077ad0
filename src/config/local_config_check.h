// checkLocalConfigSignature: true only when the signature file beside a configuration file
// ("Q7Config.xml" -> "Q7Config.sig": the last three characters replaced by "sig") proves
// the file unchanged. The signature file is XML: /Signature/FileSize (the size, read as C's
// strtoull reads with base 0) and /Signature/CheckSum (Base64). Failures are reported to
// the host's log callback only; nothing is cached, so every call reads both files again.
#pragma once

#include <cstdint>
#include <string>

#include "base/native_string.h"
#include "config/local_config_key.h"
#include "config/local_config_signature.h"

namespace q7::config {

// Checked against the built-in key.
bool checkLocalConfigSignature(const NativeString& configPath);
bool checkLocalConfigSignature(const NativeString& configPath, const ConfigPublicKey& key);

// The check without its log lines, for tools that show the outcome themselves.
struct LocalConfigOutcome {
    bool signatureFileRead = false;  // false: the status below means nothing
    SignatureStatus status = kSignatureMissingInput;
};
LocalConfigOutcome checkLocalConfig(const NativeString& configPath, const ConfigPublicKey& key);

// The signature file's path for configPath; empty when configPath is too short.
NativeString signaturePathFor(const NativeString& configPath);

// FileSize text as a size: decimal, "0x" hexadecimal, leading-"0" octal, parsing stops at
// the first character that does not fit, no digits give 0 (strtoull with base 0).
uint64_t parseDeclaredSize(const std::string& text);

}  // namespace q7::config
