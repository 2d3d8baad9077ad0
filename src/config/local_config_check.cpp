#include "config/local_config_check.h"

#include <cstdlib>

#include "log/host_log.h"
#include "xml/xml_parser.h"

namespace q7::config {
namespace {

const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

NativeString signaturePathFor(const NativeString& configPath) {
    if (configPath.size() < 3)
        return {};
    return configPath.substr(0, configPath.size() - 3) + u"sig";
}

uint64_t parseDeclaredSize(const std::string& text) {
    return std::strtoull(text.c_str(), nullptr, 0);
}

bool checkLocalConfigSignature(const NativeString& configPath) {
    return checkLocalConfigSignature(configPath, builtInConfigKey());
}

LocalConfigOutcome checkLocalConfig(const NativeString& configPath, const ConfigPublicKey& key) {
    LocalConfigOutcome outcome;
    const NativeString signaturePath = signaturePathFor(configPath);
    XMLParser signatureFile;
    if (signaturePath.empty() || !signatureFile.initWithXMLPath(signaturePath))
        return outcome;
    outcome.signatureFileRead = true;
    std::string fileSize;
    std::string checksum;
    signatureFile.stringValueForXQueryUTF8(u"/Signature/FileSize", fileSize);
    signatureFile.stringValueForXQueryUTF8(u"/Signature/CheckSum", checksum);

    SignatureCheckRequest request;
    request.mode = SignatureMode::FileDigest;
    request.filePath = configPath;
    request.declaredSize = parseDeclaredSize(fileSize);
    request.modulus = key.modulus.empty() ? nullptr : bytesOf(key.modulus);
    request.modulusLength = key.modulus.size();
    request.exponent = key.exponent.empty() ? nullptr : bytesOf(key.exponent);
    request.exponentLength = key.exponent.size();
    request.checksum = std::move(checksum);
    outcome.status = verifySignature(request);
    return outcome;
}

bool checkLocalConfigSignature(const NativeString& configPath, const ConfigPublicKey& key) {
    if (configPath.empty())
        return false;
    const LocalConfigOutcome outcome = checkLocalConfig(configPath, key);
    if (!outcome.signatureFileRead) {
        log::hostLog(log::kInfo, u"Could not initialize Q7Config sig file as XML data");
        return false;
    }
    if (outcome.status != kSignatureValid) {
        log::hostLog(log::kWarn,
                     u"Signature validation failed for Q7Config file! SGV Return status : %lu",
                     static_cast<unsigned long>(outcome.status));
        return false;
    }
    return true;
}

}  // namespace q7::config
