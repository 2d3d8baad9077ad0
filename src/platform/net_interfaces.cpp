#include "platform/net_interfaces.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/hex_digits.h"
#include "platform/system_info.h"

namespace q7::platform::net {
namespace {

constexpr unsigned kLinkTypeEther = 1;
constexpr unsigned kLinkTypeLoopback = 772;
constexpr uint32_t kIfTypeOther = 1;
constexpr uint32_t kIfTypeLoopback = 24;
constexpr size_t kMaxAddressLength = 32;

// What every row is made from: the interface's folder and the PCI device behind it.
struct Interface {
    std::string name;
    std::string folder;
    bool hasDevice = false;
    const pci::PciDevice* pciDevice = nullptr;
};

bool readText(const std::string& path, std::string& out) {
    int error = 0;
    return sysinfo::readSystemFile(path, out, error);
}

unsigned long readNumber(const std::string& path) {
    std::string text;
    if (!readText(path, text))
        return 0;
    return std::strtoul(text.c_str(), nullptr, 0);
}

bool looksLikePciSlot(std::string_view part) {
    // dddd:bb:dd.f
    if (part.size() != 12 || part[4] != ':' || part[7] != ':' || part[10] != '.')
        return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u}) {
        if (!std::isxdigit(static_cast<unsigned char>(part[i])))
            return false;
    }
    return true;
}

// The PCI device the interface's device link leads to: the nearest PCI slot on the resolved
// path, unless a USB bus lies between (then the adapter is a USB device, not a PCI one).
const pci::PciDevice* pciDeviceOf(const std::string& deviceLink,
                                  const std::vector<pci::PciDevice>& pciDevices) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::canonical(deviceLink, ec);
    if (ec)
        return nullptr;
    std::string slot;
    for (const auto& part : resolved) {
        std::string text = part.string();
        if (looksLikePciSlot(text)) {
            slot = text;
        } else if (sysinfo::isUsbBusName(text)) {
            slot.clear();
        }
    }
    if (slot.empty())
        return nullptr;
    for (const pci::PciDevice& device : pciDevices) {
        if (device.slot == slot)
            return &device;
    }
    return nullptr;
}

bool listInterfaces(const std::vector<pci::PciDevice>& pciDevices, std::vector<Interface>& out) {
    std::string base = sysinfo::underRoot("sys/class/net");
    std::vector<std::string> names;
    int error = 0;
    if (!sysinfo::listFolder(base, names, error))
        return false;
    out.clear();
    for (const std::string& name : names) {
        Interface entry;
        entry.name = name;
        entry.folder = base + "/" + name;
        std::string deviceLink = entry.folder + "/device";
        std::error_code ec;
        entry.hasDevice = std::filesystem::exists(deviceLink, ec);
        if (entry.hasDevice)
            entry.pciDevice = pciDeviceOf(deviceLink, pciDevices);
        out.push_back(std::move(entry));
    }
    return true;
}

// The address the hardware was made with, from the network driver.
std::vector<uint8_t> driverPermanentAddress(const std::string& name) {
    std::vector<uint8_t> address;
    if (name.size() >= IFNAMSIZ)
        return address;
    const Descriptor sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock.valid())
        return address;
    // The request header is followed by room for the address bytes.
    alignas(ethtool_perm_addr) uint8_t request[sizeof(ethtool_perm_addr) + kMaxAddressLength] = {};
    auto* header = reinterpret_cast<ethtool_perm_addr*>(request);
    header->cmd = ETHTOOL_GPERMADDR;
    header->size = kMaxAddressLength;
    ifreq ifr{};
    std::memcpy(ifr.ifr_name, name.c_str(), name.size());
    ifr.ifr_data = reinterpret_cast<char*>(request);
    if (::ioctl(sock.get(), SIOCETHTOOL, &ifr) != 0)
        return address;
    const size_t length = std::min<size_t>(header->size, kMaxAddressLength);
    const uint8_t* data = request + sizeof(ethtool_perm_addr);
    address.assign(data, data + length);
    return address;
}

// "aa:bb:cc:dd:ee:ff" -> bytes; an unreadable or malformed file gives no address.
std::vector<uint8_t> fileAddress(const std::string& folder) {
    std::string text;
    if (!readText(folder + "/address", text))
        return {};
    std::vector<uint8_t> address;
    for (size_t i = 0; i < text.size(); i += 3) {
        if (i + 2 > text.size() || address.size() == kMaxAddressLength)
            return {};
        int high = hexDigitValue(text[i]);
        int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return {};
        if (i + 2 < text.size() && text[i + 2] != ':')
            return {};
        address.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return address;
}

uint32_t interfaceType(const std::string& folder) {
    std::string text;
    if (!readText(folder + "/type", text))
        return kIfTypeOther;
    unsigned long linkType = std::strtoul(text.c_str(), nullptr, 10);
    if (linkType == kLinkTypeEther)
        return kIfTypeEthernet;
    if (linkType == kLinkTypeLoopback)
        return kIfTypeLoopback;
    return kIfTypeOther;
}

std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool interfaceTable(const std::vector<pci::PciDevice>& pciDevices,
                    std::vector<InterfaceRow>& rows) {
    std::vector<Interface> interfaces;
    if (!listInterfaces(pciDevices, interfaces))
        return false;
    const bool live = sysinfo::isLiveRoot();
    rows.clear();
    for (const Interface& entry : interfaces) {
        InterfaceRow row;
        row.name = entry.name;
        if (entry.pciDevice)
            row.description = entry.pciDevice->description;
        row.type = interfaceType(entry.folder);
        row.hardwareInterface = entry.hasDevice;
        row.permanentAddress =
            live ? driverPermanentAddress(entry.name) : fileAddress(entry.folder);
        row.adminUp = (readNumber(entry.folder + "/flags") & IFF_UP) != 0;
        rows.push_back(std::move(row));
    }
    return true;
}

bool adapterList(const std::vector<pci::PciDevice>& pciDevices, std::vector<AdapterRow>& rows) {
    std::vector<Interface> interfaces;
    if (!listInterfaces(pciDevices, interfaces))
        return false;
    rows.clear();
    for (const Interface& entry : interfaces) {
        if (!entry.hasDevice)
            continue;  // the adapter list shows physical adapters only
        AdapterRow row;
        if (entry.pciDevice) {
            row.description = entry.pciDevice->description;
            row.pnpDeviceId = pci::instanceId(*entry.pciDevice);
            if (!entry.pciDevice->enabled)
                row.configManagerErrorCode = kConfigErrorDisabled;
        }
        std::string text;
        if (readText(entry.folder + "/address", text))
            row.macAddress = upperCase(text);
        rows.push_back(std::move(row));
    }
    return true;
}

bool adapterList(const sysinfo::Service& service, const std::vector<pci::PciDevice>& pciDevices,
                 std::vector<AdapterRow>& rows) {
    return service.connected() && adapterList(pciDevices, rows);
}

}  // namespace q7::platform::net
