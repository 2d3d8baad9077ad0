// The machine signature: 32 ASCII characters, "8000" and five digest prefixes of the network
// adapter's MAC text (8) and device key (4), the baseboard serial (4), the BIOS serial (8)
// and the processor text (4). Without the management service it is "F000" followed by 28
// random decimal digits, different on every call. The raw serials never appear in it.
#pragma once

#include <string>
#include <string_view>

namespace q7::identity {

inline constexpr size_t kMachineSignatureLength = 32;

// True for the random form given when the machine could not be read: it identifies nothing,
// so no key may be derived from it.
bool isFallbackSignature(std::string_view signature);

// Always true; signature receives the 32 characters.
bool GenerateMachineSignature(std::string& signature);

}  // namespace q7::identity
