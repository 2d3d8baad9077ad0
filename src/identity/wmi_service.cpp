#include "identity/wmi_service.h"

#include "platform/com.h"
#include "platform/system_info.h"

namespace q7::identity {

namespace com = platform::com;
namespace sysinfo = platform::sysinfo;

WMIServiceObj::WMIServiceObj() {
    initializedRuntime_ = com::succeeded(com::initialize(com::Apartment::MultiThreaded));
    com::initializeSecurity();  // an earlier initialisation in the process is fine
    connected_ = sysinfo::available();
    if (!connected_ && initializedRuntime_) {
        com::uninitialize();
        initializedRuntime_ = false;
    }
}

WMIServiceObj::~WMIServiceObj() {
    if (initializedRuntime_)
        com::uninitialize();
}

std::optional<std::string> WMIServiceObj::baseBoardSerial() const {
    return connected_ ? sysinfo::baseBoardSerial() : std::nullopt;
}

std::optional<std::string> WMIServiceObj::biosSerial() const {
    return connected_ ? sysinfo::biosSerial() : std::nullopt;
}

std::optional<std::string> WMIServiceObj::processorName() const {
    return connected_ ? sysinfo::processorName() : std::nullopt;
}

bool WMIServiceObj::networkAdapters(const std::vector<platform::pci::PciDevice>& pciDevices,
                                    std::vector<platform::net::AdapterRow>& rows) const {
    return connected_ && platform::net::adapterList(pciDevices, rows);
}

}  // namespace q7::identity
