#include "identity/wmi_service.h"

#include "platform/com.h"
#include "platform/system_info.h"

namespace q7::identity {

namespace com = platform::com;
namespace sysinfo = platform::sysinfo;

WMIServiceObj::WMIServiceObj() {
    initializedRuntime_ = com::succeeded(com::initialize(com::Apartment::MultiThreaded));
    com::initializeSecurity();  // an earlier initialisation in the process is fine
    service_ = std::make_unique<sysinfo::Service>();
    if (!service_->connected()) {
        service_.reset();
        if (initializedRuntime_) {
            com::uninitialize();
            initializedRuntime_ = false;
        }
    }
}

WMIServiceObj::~WMIServiceObj() {
    service_.reset();  // before the runtime it was made in
    if (initializedRuntime_)
        com::uninitialize();
}

std::optional<std::string> WMIServiceObj::baseBoardSerial() const {
    return service_ ? service_->baseBoardSerial() : std::nullopt;
}

std::optional<std::string> WMIServiceObj::biosSerial() const {
    return service_ ? service_->biosSerial() : std::nullopt;
}

std::optional<std::string> WMIServiceObj::processorName() const {
    return service_ ? service_->processorName() : std::nullopt;
}

bool WMIServiceObj::networkAdapters(const std::vector<platform::pci::PciDevice>& pciDevices,
                                    std::vector<platform::net::AdapterRow>& rows) const {
    return service_ && platform::net::adapterList(*service_, pciDevices, rows);
}

}  // namespace q7::identity
