// Stand-ins for the IP helper interface table and the management service's network adapter
// list, both read from <system root>/sys/class/net. An interface's description, instance id
// and enabled state are those of the PCI device behind its "device" link. The permanent
// address comes from the network driver (ethtool) on the live root and from the interface's
// "address" file under a fixture root. Rows come sorted by interface name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pci_devices.h"
#include "platform/system_info.h"

namespace q7::platform::net {

inline constexpr uint32_t kIfTypeEthernet = 6;
inline constexpr uint32_t kConfigErrorDisabled = 22;

// One row of the interface table.
struct InterfaceRow {
    std::string name;
    std::string description;         // the PCI device's description; empty without one
    uint32_t type = 0;               // 6 Ethernet (link type 1), 24 loopback, else 1
    bool hardwareInterface = false;  // the interface has a "device" link
    std::vector<uint8_t> permanentAddress;
    bool adminUp = false;  // IFF_UP in "flags"
};

// One row of the network adapter list.
struct AdapterRow {
    std::string description;
    std::string pnpDeviceId;                // the PCI instance id; empty without a PCI device
    std::optional<std::string> macAddress;  // "AA:BB:CC:DD:EE:FF"; null when unreadable
    uint32_t configManagerErrorCode = 0;    // 22 when the PCI device is disabled
};

// pciDevices is the current PCI list (pci::listDevices), used to describe the interfaces.
// False when the interface folder cannot be read.
bool interfaceTable(const std::vector<pci::PciDevice>& pciDevices, std::vector<InterfaceRow>& rows);
bool adapterList(const std::vector<pci::PciDevice>& pciDevices, std::vector<AdapterRow>& rows);
// The adapter list over a management service connection the caller holds; false when it
// is not connected.
bool adapterList(const sysinfo::Service& service, const std::vector<pci::PciDevice>& pciDevices,
                 std::vector<AdapterRow>& rows);

}  // namespace q7::platform::net
