// Fuzz target: the registry and identity stand-ins over arbitrary file contents under a
// fixture root. The system root starts as the one-adapter and disk fixtures; an input is
// RS-separated records whose first byte picks a slot and whose rest is that slot's file
// content, or, for the query slot, a registry key path and value name split at the first
// line feed. Slots the input leaves out get their fixture content back, so every input
// replays alone. Everything that reads these files runs once per input.
// Checked: the machine signature is 32 characters of its two forms, and no registry read
// returns the content of a file outside the registry root.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "identity/fixture_tools.h"
#include "identity/machine_signature.h"
#include "platform/disk_drives.h"
#include "platform/net_interfaces.h"
#include "platform/pci_devices.h"
#include "platform/registry_store.h"
#include "platform/system_info.h"
#include "util/registry_reader.h"

namespace {

namespace pci = q7::platform::pci;
namespace net = q7::platform::net;
namespace disks = q7::platform::disks;
namespace sysinfo = q7::platform::sysinfo;

// Paths under the system root, then the registry value (under the registry root).
const char* const kSystemSlots[] = {
    "sys/class/dmi/id/board_serial",
    "sys/class/dmi/id/product_serial",
    "proc/cpuinfo",
    "sys/bus/pci/devices/0000:00:19.0/vendor",
    "sys/bus/pci/devices/0000:00:19.0/device",
    "sys/bus/pci/devices/0000:00:19.0/class",
    "sys/bus/pci/devices/0000:00:19.0/subsystem_vendor",
    "sys/bus/pci/devices/0000:00:19.0/subsystem_device",
    "sys/bus/pci/devices/0000:00:19.0/revision",
    "sys/bus/pci/devices/0000:00:19.0/enable",
    "sys/class/net/eth0/address",
    "sys/class/net/eth0/flags",
    "sys/class/net/eth0/type",
    "sys/class/block/vda/serial",
    "sys/class/block/sda/device/serial",
    "sys/class/block/sda/device/vpd_pg80",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/serial",
};
constexpr size_t kSystemSlotCount = std::size(kSystemSlots);
constexpr size_t kRegistrySlot = kSystemSlotCount;  // the value file below
constexpr size_t kQuerySlot = kSystemSlotCount + 1;
constexpr size_t kSlotCount = kSystemSlotCount + 2;
constexpr size_t kMaxRecords = 32;

const char kRegistryValue[] = "HKEY_LOCAL_MACHINE/SOFTWARE/Zelbo/Fuzz/Value";
const char kCanaryText[] = "canary: outside the registry root";

struct Slot {
    std::string path;
    std::optional<std::string> fixture;  // null: the fixture has no such file
};

std::vector<Slot>& slots() {
    static std::vector<Slot> all;
    return all;
}

void setUp() {
    const q7test::ThrowawayHome& home = q7fuzz::home();
    q7test::installSystemFixture(home, "one_adapter");
    q7test::installSystemFixture(home, "disks");
    q7fuzz::putFile(home.root() + "/canary", kCanaryText);
    q7fuzz::putFile(home.registryRoot() + "/HKEY_LOCAL_MACHINE/SOFTWARE/Zelbo/canary", "inside");
    for (size_t i = 0; i < kSystemSlotCount + 1; ++i) {
        Slot slot;
        slot.path = i < kSystemSlotCount ? home.systemRoot() + "/" + kSystemSlots[i]
                                         : home.registryRoot() + "/" + kRegistryValue;
        if (q7test::exists(slot.path))
            slot.fixture = q7test::readText(slot.path);
        slots().push_back(std::move(slot));
    }
}

void setSlot(const Slot& slot, const std::optional<std::string_view>& content) {
    if (content)
        q7fuzz::putFile(slot.path, *content);
    else
        q7fuzz::removePath(slot.path);
}

// The registry value file's text this input (the input may hold the canary text itself).
std::string& registryText() {
    static std::string text;
    return text;
}

void checkRegistryRead(bool ok, const std::string& value) {
    std::string own = registryText();
    if (!own.empty() && own.back() == '\n')
        own.pop_back();
    q7fuzz::check(!ok || value != kCanaryText || own == kCanaryText,
                  "registry reads stay under the registry root");
}

void queryRegistry(std::string_view query) {
    const size_t cut = query.find('\n');
    const std::string keyPath(query.substr(0, cut));
    const std::string valueName(cut == std::string_view::npos ? "" : query.substr(cut + 1));
    std::string value;
    checkRegistryRead(readRegistryString(keyPath, valueName, value), value);
    std::string raw;
    const size_t slash = keyPath.find('\\');
    const std::string_view hive = std::string_view(keyPath).substr(0, slash);
    const std::string_view key = slash == std::string::npos
                                     ? std::string_view()
                                     : std::string_view(keyPath).substr(slash + 1);
    checkRegistryRead(q7::platform::readRegistryValue(hive, key, valueName, 4096, raw), raw);
}

void readEverything() {
    sysinfo::available();
    sysinfo::baseBoardSerial();
    sysinfo::biosSerial();
    sysinfo::processorName();

    std::vector<pci::PciDevice> devices;
    pci::listDevices(devices);
    for (const pci::PciDevice& device : devices) {
        pci::hardwareId(device);
        pci::instanceId(device);
    }
    std::vector<net::InterfaceRow> interfaces;
    net::interfaceTable(devices, interfaces);
    std::vector<net::AdapterRow> adapters;
    net::adapterList(devices, adapters);
    std::vector<disks::DiskDrive> drives;
    int error = 0;
    disks::listDiskDrives(drives, error);

    std::string signature;
    q7fuzz::check(q7::identity::GenerateMachineSignature(signature), "a signature is made");
    q7fuzz::check(signature.size() == q7::identity::kMachineSignatureLength,
                  "the signature has 32 characters");
    q7fuzz::check(signature.rfind("8000", 0) == 0 || signature.rfind("F000", 0) == 0,
                  "the signature starts with its form's prefix");

    std::string value;
    checkRegistryRead(
        readRegistryString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelbo\\Fuzz", "Value", value), value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::optional<std::string_view>> contents(kSlotCount);
    for (std::string_view record : q7fuzz::records(data, size, kMaxRecords)) {
        if (record.empty())
            continue;
        contents[static_cast<unsigned char>(record[0]) % kSlotCount] = record.substr(1);
    }
    for (size_t i = 0; i < slots().size(); ++i) {
        const Slot& slot = slots()[i];
        const std::optional<std::string_view> content =
            contents[i]
                ? contents[i]
                : (slot.fixture ? std::optional<std::string_view>(*slot.fixture) : std::nullopt);
        setSlot(slot, content);
        if (i == kRegistrySlot)
            registryText() = content ? std::string(*content) : std::string();
    }
    readEverything();
    if (contents[kQuerySlot])
        queryRegistry(*contents[kQuerySlot]);
    return 0;
}
