#include "signing.h"

#include <exception>

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/osrng.h>
#include <cryptopp/pssr.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include "base/utf.h"
#include "config/local_config_check.h"
#include "config/local_config_digest.h"
#include "config/local_config_key.h"
#include "platform/file_mode.h"
#include "platform/files.h"

namespace signconfig {
namespace {

namespace fs = q7::platform;
using q7::config::ConfigPublicKey;

constexpr unsigned kModulusBits = 3072;
constexpr char kPrivateHeader[] =
    "# sign-config private key: keep it secret; give the public key file to the build.\n";

std::string integerBytes(const CryptoPP::Integer& value, size_t length = 0) {
    std::string bytes(length ? length : value.MinEncodedSize(), '\0');
    value.Encode(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
    return bytes;
}

CryptoPP::Integer integerOf(const std::string& bytes) {
    return CryptoPP::Integer(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
}

// Writes a new file (refusing one that exists) and flushes it to disk.
bool writeNewFile(const std::string& path, const std::string& text) {
    fs::File file;
    if (!file.createNew(path, fs::File::Access::Write))
        return false;
    if (!file.writeAll(text.data(), text.size()) || !file.sync()) {
        file.close();
        fs::removeFile(path);
        return false;
    }
    return true;
}

bool readKeyFile(const std::string& path, std::string& text, std::string& problem) {
    if (!fs::readFile(path, text)) {
        problem = "cannot read the key file " + path;
        return false;
    }
    return true;
}

bool loadPrivateKey(const std::string& path, CryptoPP::InvertibleRSAFunction& key,
                    std::string& problem) {
    std::string text;
    if (!readKeyFile(path, text, problem))
        return false;
    ConfigPublicKey publicPart;
    std::string privateExponent;
    const size_t at = text.find("\nprivate-exponent=");
    if (!q7::config::parseConfigKeyText(text, publicPart) || at == std::string::npos ||
        !q7::config::decodeKeyHex(text.substr(at + 18, text.find('\n', at + 1) - at - 18),
                                  privateExponent)) {
        problem = path + " is not a private key file written by sign-config keygen";
        return false;
    }
    try {
        key.Initialize(integerOf(publicPart.modulus), integerOf(publicPart.exponent),
                       integerOf(privateExponent));
        CryptoPP::AutoSeededRandomPool rng;
        if (!key.Validate(rng, 1)) {
            problem = path + " holds an inconsistent key";
            return false;
        }
    } catch (const std::exception& e) {
        problem = path + " holds an unusable key (" + e.what() + ")";
        return false;
    }
    return true;
}

std::string base64Text(const std::string& bytes) {
    std::string text;
    CryptoPP::StringSource source(
        bytes, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
    return text;
}

}  // namespace

std::string signaturePath(const std::string& configPath) {
    return configPath.size() < 3 ? std::string()
                                 : configPath.substr(0, configPath.size() - 3) + "sig";
}

bool generateKeyPair(const std::string& privatePath, const std::string& publicPath,
                     unsigned exponent, std::string& report, std::string& problem) {
    if (exponent < 3 || exponent > 255 || exponent % 2 == 0) {
        problem = "the exponent must be an odd number from 3 to 255 (one byte)";
        return false;
    }
    if (privatePath == publicPath) {
        problem = "the private and the public key files must be two different files";
        return false;
    }
    for (const std::string& path : {privatePath, publicPath}) {
        if (fs::pathExists(path)) {
            problem = path + " already exists; keys are never overwritten";
            return false;
        }
    }
    CryptoPP::InvertibleRSAFunction key;
    try {
        CryptoPP::AutoSeededRandomPool rng;
        key.Initialize(rng, kModulusBits, CryptoPP::Integer(exponent));
    } catch (const std::exception& e) {
        problem = std::string("key generation failed (") + e.what() + ")";
        return false;
    }
    const ConfigPublicKey publicKey{integerBytes(key.GetModulus(), kModulusBits / 8),
                                    integerBytes(key.GetPublicExponent())};
    const std::string publicText = q7::config::formatConfigKeyText(publicKey);
    const std::string privateText =
        kPrivateHeader + publicText + "private-exponent=" +
        q7::config::encodeKeyHex(integerBytes(key.GetPrivateExponent(), kModulusBits / 8)) + "\n";
    if (!writeNewFile(privatePath, privateText)) {
        problem = "cannot create the private key file " + privatePath;
        return false;
    }
    if (!writeNewFile(publicPath, publicText) || !fs::makeReadableByAll(publicPath)) {
        fs::removeFile(publicPath);
        fs::removeFile(privatePath);
        problem = "cannot create the public key file " + publicPath;
        return false;
    }
    report = "wrote the private key " + privatePath + " (keep it secret) and the public key " +
             publicPath + " (configure the build with -DQ7_CONFIG_PUBLIC_KEY_FILE=" + publicPath +
             ")\n";
    return true;
}

bool signConfiguration(const std::string& privatePath, const std::string& configPath,
                       std::string& report, std::string& problem) {
    const std::string sigPath = signaturePath(configPath);
    if (sigPath.empty() || sigPath == configPath) {
        problem = configPath +
                  ": the signature would replace the file itself (its name must "
                  "not end in \"sig\")";
        return false;
    }
    CryptoPP::InvertibleRSAFunction key;
    if (!loadPrivateKey(privatePath, key, problem))
        return false;
    q7::config::Md5Digest digest;
    uint64_t size = 0;
    switch (q7::config::sampledFileDigest(configPath, digest, size)) {
        case q7::config::DigestOutcome::Done:
            break;
        case q7::config::DigestOutcome::EmptyFile:
            problem = configPath + " is empty; an empty file cannot be signed";
            return false;
        default:
            problem = "cannot read " + configPath;
            return false;
    }
    std::string signature;
    try {
        CryptoPP::AutoSeededRandomPool rng;
        CryptoPP::RSASS<CryptoPP::PSSR, CryptoPP::SHA1>::Signer signer(key);
        signature.resize(signer.SignatureLength());
        signature.resize(
            signer.SignMessageWithRecovery(rng, digest.data(), digest.size(), nullptr, 0,
                                           reinterpret_cast<CryptoPP::byte*>(signature.data())));
    } catch (const std::exception& e) {
        problem = std::string("signing failed (") + e.what() + ")";
        return false;
    }
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Signature>\n  <FileSize>" +
        std::to_string(size) + "</FileSize>\n  <CheckSum>" + base64Text(signature) +
        "</CheckSum>\n</Signature>\n";
    if (!fs::writeFileAtomically(sigPath, xml) || !fs::makeReadableByAll(sigPath)) {
        problem = "cannot write the signature file " + sigPath;
        return false;
    }
    report = "wrote " + sigPath + " (" + std::to_string(size) + " bytes signed" +
             (size >= 1048576 ? ", as sampled chunks" : "") + ")\n";
    return true;
}

bool verifyConfiguration(const std::string& keyPath, const std::string& configPath,
                         std::string& report, std::string& problem) {
    std::string text;
    ConfigPublicKey key;
    if (!readKeyFile(keyPath, text, problem))
        return false;
    if (!q7::config::parseConfigKeyText(text, key)) {
        problem = keyPath + " is not a key file written by sign-config keygen";
        return false;
    }
    const q7::config::LocalConfigOutcome outcome =
        q7::config::checkLocalConfig(q7::base::toNative(configPath), key);
    if (!outcome.signatureFileRead) {
        problem = "cannot read " + signaturePath(configPath) + " as XML";
        return false;
    }
    report = "key: SHA-256 " + q7::config::configKeyFingerprint(key) + " (" + keyPath + ")\n" +
             "status " + std::to_string(outcome.status) + ": " +
             q7::config::signatureStatusMeaning(outcome.status) + "\n";
    return outcome.status == q7::config::kSignatureValid;
}

}  // namespace signconfig
