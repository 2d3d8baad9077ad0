#include "identity/network_adapter.h"

#include <cctype>
#include <vector>

#include "base/utf.h"
#include "platform/net_interfaces.h"
#include "platform/pci_devices.h"

namespace q7::identity {
namespace {

namespace pci = platform::pci;
namespace net = platform::net;

template <typename Text>
Text fit(Text text, size_t capacity) {
    if (text.size() >= capacity)
        text.resize(capacity - 1);
    return text;
}

AdapterRecord recordFor(const pci::PciDevice& device) {
    AdapterRecord record;
    record.description =
        fit(base::toNative(device.description), AdapterRecord::kDescriptionCapacity);
    const std::string hardwareId = pci::hardwareId(device);
    const size_t slash = hardwareId.find('\\');
    record.deviceKey = fit(slash == std::string::npos ? hardwareId : hardwareId.substr(slash + 1),
                           AdapterRecord::kDeviceKeyCapacity);
    record.instanceId = fit(pci::instanceId(device), AdapterRecord::kInstanceIdCapacity);
    record.busNumber = device.bus;
    record.address = pci::address(device);
    record.disabled = !device.enabled;
    return record;
}

std::string hexAddress(const std::vector<uint8_t>& address) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : address) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return fit(std::move(text), AdapterRecord::kMacCapacity);
}

// The hex digits of a "MACAddress" value in lower case, separators dropped.
std::string macFromAdapterList(const std::string& value) {
    constexpr size_t kExamined = AdapterRecord::kMacCapacity - 1;
    std::string text;
    for (size_t i = 0; i < value.size() && i < kExamined; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (std::isxdigit(c))
            text += static_cast<char>(std::tolower(c));
    }
    return text;
}

// The interface table decides when a row's description equals the chosen one; true then.
bool macFromInterfaceTable(const std::vector<pci::PciDevice>& devices, AdapterRecord& chosen) {
    std::vector<net::InterfaceRow> rows;
    if (!net::interfaceTable(devices, rows))
        return false;
    for (const net::InterfaceRow& row : rows) {
        if (row.type != net::kIfTypeEthernet || !row.hardwareInterface)
            continue;
        const NativeString description =
            fit(base::toNative(row.description), AdapterRecord::kDescriptionCapacity);
        if (description != chosen.description)
            continue;
        const std::string mac = hexAddress(row.permanentAddress);
        if (!mac.empty())
            chosen.macText = mac;
        return true;
    }
    return false;
}

void macFromManagementService(const WMIServiceObj& wmi, const std::vector<pci::PciDevice>& devices,
                              AdapterRecord& chosen) {
    std::vector<net::AdapterRow> rows;
    if (!wmi.networkAdapters(devices, rows))
        return;
    for (const net::AdapterRow& row : rows) {
        if (row.pnpDeviceId.rfind("PCI\\", 0) != 0)
            continue;
        const std::string instanceId = fit(row.pnpDeviceId, AdapterRecord::kInstanceIdCapacity);
        if (instanceId != chosen.instanceId)
            continue;
        std::string mac;
        if (row.configManagerErrorCode != net::kConfigErrorDisabled && row.macAddress) {
            mac = macFromAdapterList(*row.macAddress);
        }
        if (!mac.empty())
            chosen.macText = mac;
        return;
    }
}

}  // namespace

AdapterRecord selectNetworkAdapter(const WMIServiceObj& wmi) {
    std::vector<pci::PciDevice> devices;
    pci::listDevices(devices);

    std::vector<AdapterRecord> records;
    for (const pci::PciDevice& device : devices) {
        if (pci::isNetworkClass(device))
            records.push_back(recordFor(device));
    }
    if (records.empty()) {
        AdapterRecord none;
        none.macText = "none";
        none.deviceKey = "none";
        return none;
    }

    size_t best = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        const AdapterRecord& r = records[i];
        const AdapterRecord& b = records[best];
        if (r.busNumber < b.busNumber || (r.busNumber == b.busNumber && r.address < b.address)) {
            best = i;
        }
    }
    AdapterRecord chosen = records[best];
    chosen.macText = chosen.disabled ? "disabled" : "empty";

    bool duplicate = false;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i != best && records[i].description == chosen.description)
            duplicate = true;
    }
    if (!duplicate && macFromInterfaceTable(devices, chosen))
        return chosen;
    macFromManagementService(wmi, devices, chosen);
    return chosen;
}

}  // namespace q7::identity
