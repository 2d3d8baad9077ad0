// Stand-in for the device setup library's PCI enumeration: the PCI devices under
// <system root>/sys/bus/pci, read through libpci, with their names from pci.ids (the system's
// own list on the live root, <root>/usr/share/misc/pci.ids under a fixture root).
// Devices come sorted by slot. Names are looked up once per process and then remembered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace q7::platform::pci {

struct PciDevice {
    std::string slot;  // "0000:00:03.0"
    int domain = 0;
    int bus = 0;
    int device = 0;
    int function = 0;
    uint16_t vendorId = 0;
    uint16_t deviceId = 0;
    uint16_t subsysVendorId = 0;
    uint16_t subsysId = 0;
    uint8_t revision = 0;
    uint16_t deviceClass = 0;  // base class << 8 | sub class
    std::string description;   // device name from pci.ids
    bool enabled = true;       // false when the device's "enable" reads 0
};

// Setup class "Net": PCI base class 0x02.
bool isNetworkClass(const PciDevice& device);
// The device's address property: device << 16 | function.
int address(const PciDevice& device);
// First hardware id: PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssSSSS&REV_rr (subsystem id, then its vendor).
std::string hardwareId(const PciDevice& device);
// Device instance id: the hardware id, a backslash and the slot name.
std::string instanceId(const PciDevice& device);

// Every present PCI device. False (out empty) when the bus cannot be read.
bool listDevices(std::vector<PciDevice>& out);

}  // namespace q7::platform::pci
