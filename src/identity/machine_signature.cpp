#include "identity/machine_signature.h"

#include <optional>
#include <random>

#include "identity/identity_digest.h"
#include "identity/network_adapter.h"
#include "identity/wmi_service.h"
#include "platform/cpuid.h"

namespace q7::identity {
namespace {

constexpr size_t kMaxAnsiBytes = 255;
constexpr std::string_view kFallbackPrefix = "F000";

// A serial property as the signature digests it: at most 255 bytes, "empty" for nothing or
// a single blank.
std::string serialText(const std::optional<std::string>& value) {
    std::string text = value.value_or(std::string());
    if (text.size() > kMaxAnsiBytes)
        text.resize(kMaxAnsiBytes);
    if (text.empty() || text == " ")
        return "empty";
    return text;
}

std::string processorText(const WMIServiceObj& wmi) {
    std::string text;
    if (!platform::cpuid::processorBrand(text))
        text = wmi.processorName().value_or(std::string());
    text.erase(0, text.find_first_not_of(' '));
    return text.empty() ? "empty" : text;
}

// "F000" and 28 decimal digits: each positive draw gives its digits from the least
// significant one until it is used up. Seeded per call so that two calls differ.
std::string fallbackSignature() {
    std::random_device entropy;
    std::mt19937 generator(entropy());
    std::uniform_int_distribution<int> draw(0, 0x7fffffff);
    std::string signature(kFallbackPrefix);
    while (signature.size() < kMachineSignatureLength) {
        int value = draw(generator);
        if (value <= 0)
            continue;
        while (value > 0 && signature.size() < kMachineSignatureLength) {
            signature += static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }
    return signature;
}

}  // namespace

bool isFallbackSignature(std::string_view signature) {
    return signature.substr(0, kFallbackPrefix.size()) == kFallbackPrefix;
}

bool GenerateMachineSignature(std::string& signature) {
    WMIServiceObj wmi;
    if (!wmi.connected()) {
        signature = fallbackSignature();
        return true;
    }
    const AdapterRecord adapter = selectNetworkAdapter(wmi);
    std::string text = "8000";
    text.reserve(kMachineSignatureLength);
    text += identityDigest(adapter.macText, 8);
    text += identityDigest(adapter.deviceKey, 4);
    text += identityDigest(serialText(wmi.baseBoardSerial()), 4);
    text += identityDigest(serialText(wmi.biosSerial()), 8);
    text += identityDigest(processorText(wmi), 4);
    signature = std::move(text);
    return true;
}

}  // namespace q7::identity
