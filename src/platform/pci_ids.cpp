// The identifiers of a PCI device as the device setup library forms them, the same on
// every target.
#include <cstdio>

#include "platform/pci_devices.h"

namespace q7::platform::pci {

bool isNetworkClass(const PciDevice& device) {
    return (device.deviceClass >> 8) == 0x02;
}

int address(const PciDevice& device) {
    return (device.device << 16) | device.function;
}

std::string hardwareId(const PciDevice& device) {
    char id[64];
    std::snprintf(id, sizeof id, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X", device.vendorId,
                  device.deviceId, device.subsysId, device.subsysVendorId, device.revision);
    return id;
}

std::string instanceId(const PciDevice& device) {
    return hardwareId(device) + "\\" + device.slot;
}

}  // namespace q7::platform::pci
