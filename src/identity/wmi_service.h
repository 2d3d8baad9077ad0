// The connection to the management service (its stand-in here): construction initialises
// the component runtime for the multithreaded apartment and connects once; every query of
// the object goes over that one connection; destruction undoes the initialisation when
// this object made it. Queries answer only while connected.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net_interfaces.h"
#include "platform/pci_devices.h"
#include "platform/system_info.h"

namespace q7::identity {

class WMIServiceObj {
  public:
    WMIServiceObj();
    ~WMIServiceObj();
    WMIServiceObj(const WMIServiceObj&) = delete;
    WMIServiceObj& operator=(const WMIServiceObj&) = delete;

    bool connected() const { return service_ && service_->connected(); }

    // "SerialNumber" of the first Win32_BaseBoard / Win32_BIOS row and "Name" of the first
    // Win32_Processor row; null when unconnected or when the value is null.
    std::optional<std::string> baseBoardSerial() const;
    std::optional<std::string> biosSerial() const;
    std::optional<std::string> processorName() const;

    // The Win32_NetworkAdapter rows; false when unconnected or the query fails.
    bool networkAdapters(const std::vector<platform::pci::PciDevice>& pciDevices,
                         std::vector<platform::net::AdapterRow>& rows) const;

  private:
    bool initializedRuntime_ = false;
    std::unique_ptr<platform::sysinfo::Service> service_;  // made after the runtime
};

}  // namespace q7::identity
