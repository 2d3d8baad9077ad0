// Device names of the PCI stand-in (Linux): the names libpci gives for (vendor, device)
// pairs from a pci.ids list. A list laid out plainly is read for the pairs asked for only
// (pci_id_list.h); any other is loaded whole by libpci, as libpci always did.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/pci_id_list.h"

namespace q7::platform::pci {

// idsPath: a list file, or empty for the system's own list.
std::vector<std::string> deviceNames(const std::string& idsPath, std::span<const PciIdPair> ids);

// The names as libpci's whole-list lookup gives them, one pair after the other: what
// deviceNames answers in every case.
std::vector<std::string> libpciDeviceNames(const std::string& idsPath,
                                           std::span<const PciIdPair> ids);

}  // namespace q7::platform::pci
