// Fuzz target: a signature file and a configuration file through the signed configuration
// check. Records (RS-separated): the signature file (Q7Config.sig), then the configuration
// file (Q7Config.xml; without a second record there is none). Nobody here can forge a
// signature, so a key may pass only the configuration that its owner signed: the seeds
// signed_valid (the test key, which the presets build in) and other_key (another key of
// tests/config/keys) hold those configurations with their signatures. Each input is checked
// against the built-in key and against the other key. Each signed seed must pass under its
// own key, or the target has lost its way to the valid path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf.h"
#include "config/local_config_check.h"
#include "config/local_config_key.h"
#include "fuzz_support.h"

namespace {

// A key and what was signed with its private half.
struct Signer {
    q7::config::ConfigPublicKey key;
    std::string signedInput;   // the seed: signature file, RS, configuration file
    std::string signedConfig;  // its configuration file
};

Signer signerFrom(const std::string& keyFile, const std::string& seed) {
    Signer signer;
    const std::string source(Q7_FUZZ_SOURCE_DIR);
    q7fuzz::check(q7::config::parseConfigKeyText(
                      q7test::readText(source + "/tests/config/keys/" + keyFile), signer.key),
                  "a test key file reads");
    signer.signedInput = q7test::readText(source + "/fuzz/corpus/config_check/" + seed);
    const auto parts = q7fuzz::records(reinterpret_cast<const uint8_t*>(signer.signedInput.data()),
                                       signer.signedInput.size(), 2);
    q7fuzz::check(parts.size() == 2, "a signed seed has both files");
    signer.signedConfig = std::string(parts[1]);
    return signer;
}

const Signer& testSigner() {
    static const Signer signer = signerFrom("test_public.key", "signed_valid");
    return signer;
}

const Signer& otherSigner() {
    static const Signer signer = signerFrom("other_public.key", "other_key");
    return signer;
}

bool sameKey(const q7::config::ConfigPublicKey& a, const q7::config::ConfigPublicKey& b) {
    return a.modulus == b.modulus && a.exponent == b.exponent;
}

// The signer whose key this is; null for a key that signed nothing here.
const Signer* signerOf(const q7::config::ConfigPublicKey& key) {
    for (const Signer* signer : {&testSigner(), &otherSigner()}) {
        if (sameKey(key, signer->key))
            return signer;
    }
    return nullptr;
}

// The answer under a key may be true only for what that key signed, and must be for the
// exact signed seed.
void checkAnswer(bool accepted, const Signer* signer, std::string_view input,
                 std::string_view config, bool hasConfig) {
    q7fuzz::check(!accepted || (signer && hasConfig && config == signer->signedConfig),
                  "only the configuration signed with the key passes");
    if (signer && input == signer->signedInput)
        q7fuzz::check(accepted, "a signed seed passes under its key");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    q7fuzz::home();
    testSigner();
    otherSigner();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto parts = q7fuzz::records(data, size, 2);
    const bool hasConfig = parts.size() > 1;
    const std::string_view config = hasConfig ? parts[1] : std::string_view();
    const std::string folder = q7fuzz::home().programFiles() + "/config";
    const std::string configPath = folder + "/Q7Config.xml";
    q7fuzz::removePath(folder);
    q7fuzz::check(q7fuzz::putFile(folder + "/Q7Config.sig", parts[0]), "signature file written");
    if (hasConfig)
        q7fuzz::check(q7fuzz::putFile(configPath, config), "configuration file written");

    const NativeString path = q7::base::toNative(configPath);
    checkAnswer(q7::config::checkLocalConfigSignature(path),
                signerOf(q7::config::builtInConfigKey()), input, config, hasConfig);
    checkAnswer(q7::config::checkLocalConfigSignature(path, otherSigner().key), &otherSigner(),
                input, config, hasConfig);
    return 0;
}
