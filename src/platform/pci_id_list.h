// Device names read from the text of a pci.ids list, for a few (vendor, device) pairs, in
// one pass and without building the whole list. It answers only for a list laid out
// plainly: lines that libpci reads without a doubt (ids in lower-case hex, two blanks
// before a name, no trailing blank, no carriage return or NUL, ascending ids, so no
// duplicates, and nothing libpci would refuse). Any other list is declined, to be read by
// libpci itself, so that a name never differs from the one libpci gives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace q7::platform::pci {

struct PciIdPair {
    uint16_t vendor = 0;
    uint16_t device = 0;
};

// names[i] is the device name of ids[i] as libpci looks it up (PCI_LOOKUP_DEVICE into a
// 256-byte buffer), "Device xxxx" when the list has none. False (names untouched) when the
// list is not laid out plainly or a name would not fit that buffer whole.
bool namesFromPlainList(std::string_view list, std::span<const PciIdPair> ids,
                        std::vector<std::string>& names);

}  // namespace q7::platform::pci
