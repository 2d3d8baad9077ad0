// Windows form of the interface table and adapter list: not connected yet.
#include "platform/net_interfaces.h"

namespace q7::platform::net {

bool interfaceTable(const std::vector<pci::PciDevice>&, std::vector<InterfaceRow>& rows) {
    rows.clear();
    return false;
}

bool adapterList(const std::vector<pci::PciDevice>&, std::vector<AdapterRow>& rows) {
    rows.clear();
    return false;
}

}  // namespace q7::platform::net
