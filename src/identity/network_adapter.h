// Picks the machine's network adapter for the signature: the PCI network device with the
// lowest bus number, then address (the first on a full tie), and its MAC text from the
// interface table (matched by description) or, when descriptions repeat or do not match,
// from the management service's adapter list (matched by instance id). Placeholders: "none"
// without a network device, "disabled" / "empty" when no MAC text was found.
#pragma once

#include <cstdint>
#include <string>

#include "base/native_string.h"
#include "identity/wmi_service.h"

namespace q7::identity {

struct AdapterRecord {
    // Field capacities in characters, terminator included; longer texts are cut to fit.
    static constexpr size_t kDescriptionCapacity = 256;
    static constexpr size_t kMacCapacity = 21;
    static constexpr size_t kDeviceKeyCapacity = 512;
    static constexpr size_t kInstanceIdCapacity = 512;

    NativeString description;
    std::string macText;
    std::string deviceKey;
    std::string instanceId;
    int32_t busNumber = 0;
    int32_t address = 0;
    bool disabled = false;
};

AdapterRecord selectNetworkAdapter(const WMIServiceObj& wmi);

}  // namespace q7::identity
