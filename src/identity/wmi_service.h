// The connection to the management service (its stand-in here): construction initialises
// the component runtime for the multithreaded apartment and connects; destruction undoes the
// initialisation when this object made it. Queries answer only while connected.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/net_interfaces.h"
#include "platform/pci_devices.h"

namespace q7::identity {

class WMIServiceObj {
  public:
    WMIServiceObj();
    ~WMIServiceObj();
    WMIServiceObj(const WMIServiceObj&) = delete;
    WMIServiceObj& operator=(const WMIServiceObj&) = delete;

    bool connected() const { return connected_; }

    // "SerialNumber" of the first Win32_BaseBoard / Win32_BIOS row and "Name" of the first
    // Win32_Processor row; null when unconnected or when the value is null.
    std::optional<std::string> baseBoardSerial() const;
    std::optional<std::string> biosSerial() const;
    std::optional<std::string> processorName() const;

    // The Win32_NetworkAdapter rows; false when unconnected or the query fails.
    bool networkAdapters(const std::vector<platform::pci::PciDevice>& pciDevices,
                         std::vector<platform::net::AdapterRow>& rows) const;

  private:
    bool connected_ = false;
    bool initializedRuntime_ = false;
};

}  // namespace q7::identity
