// Windows form of the PCI enumeration: not connected yet, the bus reads as unreadable.
#include "platform/pci_devices.h"

namespace q7::platform::pci {

bool listDevices(std::vector<PciDevice>& out) {
    out.clear();
    return false;
}

}  // namespace q7::platform::pci
