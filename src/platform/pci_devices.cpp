#include "platform/pci_devices.h"

extern "C" {
#include <pci/pci.h>
}
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "platform/descriptor.h"
#include "platform/pci_names.h"
#include "platform/system_info.h"
#include "platform/thread_annotations.h"

namespace q7::platform::pci {
namespace {

// What libpci tells about one device; plain data so that the scan below may be left by
// longjmp from libpci's error handler.
struct RawDevice {
    int domain;
    int bus;
    int device;
    int function;
    uint16_t vendorId;
    uint16_t deviceId;
    uint16_t subsysVendorId;
    uint16_t subsysId;
    uint8_t revision;
    uint16_t deviceClass;
};

// libpci reports fatal errors through a handler that must not return: it jumps back to the
// scan that is running on this thread, which then reports failure instead of ending the process.
thread_local std::jmp_buf* tErrorJump = nullptr;

__attribute__((noreturn)) void onPciError(char*, ...) {
    std::longjmp(*tErrorJump, 1);
}
void onPciMessage(char*, ...) {}

struct AccessDeleter {
    void operator()(pci_access* access) const { pci_cleanup(access); }
};
using Access = std::unique_ptr<pci_access, AccessDeleter>;

constexpr int kFillFlags = PCI_FILL_IDENT | PCI_FILL_CLASS | PCI_FILL_CLASS_EXT | PCI_FILL_SUBSYS;
constexpr int kLookupFlags = PCI_LOOKUP_DEVICE | PCI_LOOKUP_NO_HWDB;

using NameKey = std::tuple<std::string, uint16_t, uint16_t>;  // ids file, vendor, device

// The names looked up so far, for every list read in this process.
struct NameCache {
    Mutex mutex;
    std::map<NameKey, std::string> names GUARDED_BY(mutex);
};
NameCache& nameCache() {
    static NameCache cache;
    return cache;
}

// Only trivially destructible automatic objects live in this frame (the error jump lands here).
bool scanBus(pci_access* access, std::vector<RawDevice>* out) {
    std::jmp_buf jump;
    tErrorJump = &jump;
    if (setjmp(jump) != 0) {
        tErrorJump = nullptr;
        return false;
    }
    pci_init(access);
    pci_scan_bus(access);
    for (pci_dev* dev = access->devices; dev; dev = dev->next) {
        pci_fill_info(dev, kFillFlags);
        out->push_back(RawDevice{dev->domain, dev->bus, dev->dev, dev->func, dev->vendor_id,
                                 dev->device_id, dev->subsys_vendor_id, dev->subsys_id, dev->rev_id,
                                 dev->device_class});
    }
    tErrorJump = nullptr;
    return true;
}

// Same rule as scanBus. Writes the device name into buffer (empty when the lookup failed).
bool lookupName(pci_access* access, uint16_t vendor, uint16_t device, char* buffer, int size) {
    std::jmp_buf jump;
    tErrorJump = &jump;
    if (setjmp(jump) != 0) {
        tErrorJump = nullptr;
        return false;
    }
    buffer[0] = '\0';
    const char* name = pci_lookup_name(access, buffer, size, kLookupFlags, static_cast<int>(vendor),
                                       static_cast<int>(device));
    if (name && name != buffer)
        std::snprintf(buffer, static_cast<size_t>(size), "%s", name);
    tErrorJump = nullptr;
    return name != nullptr;
}

std::string slotName(const RawDevice& raw) {
    char slot[32];
    std::snprintf(slot, sizeof slot, "%04x:%02x:%02x.%d", raw.domain & 0xffff, raw.bus & 0xff,
                  raw.device & 0x1f, raw.function & 0x7);
    return slot;
}

bool readEnabled(const std::string& sysfsPath, const std::string& slot) {
    std::string text;
    int error = 0;
    if (!sysinfo::readSystemFile(sysfsPath + "/devices/" + slot + "/enable", text, error)) {
        return true;
    }
    return text != "0";
}

// Creates the access object as every use here wants it: errors jump back, messages are
// dropped, names come from pci.ids only (no network look-ups, no cache file, no hwdb).
Access newAccess() {
    Access access(pci_alloc());
    if (!access)
        return access;
    access->method = PCI_ACCESS_SYS_BUS_PCI;
    access->error = onPciError;
    access->warning = onPciMessage;
    access->debug = onPciMessage;
    access->id_lookup_mode = 0;
    std::string hwdbParam = "hwdb.disable";
    std::string one = "1";
    pci_set_param(access.get(), hwdbParam.data(), one.data());
    return access;
}

void useList(pci_access* access, const std::string& idsPath) {
    if (idsPath.empty())
        return;
    // libpci keeps the text and frees it with the access object.
    if (char* path = ::strdup(idsPath.c_str()))
        pci_set_name_list_path(access, path, 1);
}

// The names through libpci's own lookup on access, which loads the whole list.
std::vector<std::string> libpciNames(pci_access* access, std::span<const PciIdPair> ids) {
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (const PciIdPair& id : ids) {
        char buffer[256];
        lookupName(access, id.vendor, id.device, buffer, sizeof buffer);
        names.emplace_back(buffer);
    }
    return names;
}

// Reads, a buffer at a time, the file libpci reads for the list it is given, when that can
// be told for certain: a compressed list (".gz", or gzip bytes) is left to libpci, which may
// decompress it. False when the file is not read whole or its text is not plain.
bool readPlainList(const char* listName, PlainListReader& reader) {
    std::string path = listName ? listName : "";
    constexpr std::string_view kGz = ".gz";
    if (path.size() >= kGz.size() && path.compare(path.size() - kGz.size(), kGz.size(), kGz) == 0) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0)
            return false;
        path.resize(path.size() - kGz.size());
    }
    if (path.empty())
        return false;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    constexpr size_t kBufferSize = 64 * 1024;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer)
        return false;
    for (bool first = true;; first = false) {
        size_t filled = 0;
        while (filled < kBufferSize) {
            const ssize_t n = ::read(file.get(), buffer.get() + filled, kBufferSize - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            filled += static_cast<size_t>(n);
        }
        if (first && filled >= 2 && buffer[0] == '\x1f' && buffer[1] == '\x8b')
            return false;
        if (!reader.read(std::string_view(buffer.get(), filled)))
            return false;
        if (filled < kBufferSize)
            return true;
    }
}

// Names from the plain list when there is one, else from libpci on access.
std::vector<std::string> namesFor(pci_access* access, std::span<const PciIdPair> ids) {
    PlainListReader reader(ids);
    std::vector<std::string> names;
    if (readPlainList(access->id_file_name, reader) && reader.finish(names))
        return names;
    return libpciNames(access, ids);
}

// Fills the descriptions from the cache, reading the name list once for names not seen yet.
void describe(pci_access* access, const std::string& idsKey, std::vector<PciDevice>& devices) {
    NameCache& known = nameCache();
    const LockGuard<Mutex> lock(known.mutex);
    auto& cache = known.names;
    std::vector<PciIdPair> missing;
    for (const PciDevice& device : devices) {
        const NameKey key{idsKey, device.vendorId, device.deviceId};
        const bool listed = std::any_of(missing.begin(), missing.end(), [&](const PciIdPair& id) {
            return id.vendor == device.vendorId && id.device == device.deviceId;
        });
        if (!listed && cache.find(key) == cache.end())
            missing.push_back({device.vendorId, device.deviceId});
    }
    if (!missing.empty()) {
        const std::vector<std::string> names = namesFor(access, missing);
        for (size_t i = 0; i < missing.size(); ++i)
            cache.emplace(NameKey{idsKey, missing[i].vendor, missing[i].device}, names[i]);
    }
    for (PciDevice& device : devices)
        device.description = cache.at(NameKey{idsKey, device.vendorId, device.deviceId});
}

}  // namespace

bool listDevices(std::vector<PciDevice>& out) {
    out.clear();
    std::string sysfsPath = sysinfo::underRoot("sys/bus/pci");
    std::vector<std::string> names;
    int error = 0;
    // libpci treats a missing bus folder as fatal; an absent bus simply has no devices.
    if (!sysinfo::listFolder(sysfsPath + "/devices", names, error))
        return false;

    Access access = newAccess();
    if (!access)
        return false;
    std::string sysfsParam = "sysfs.path";
    pci_set_param(access.get(), sysfsParam.data(), sysfsPath.data());
    std::string idsPath;
    if (!sysinfo::isLiveRoot())
        idsPath = sysinfo::underRoot("usr/share/misc/pci.ids");
    useList(access.get(), idsPath);

    std::vector<RawDevice> raw;
    if (!scanBus(access.get(), &raw))
        return false;
    std::sort(raw.begin(), raw.end(), [](const RawDevice& a, const RawDevice& b) {
        return std::tie(a.domain, a.bus, a.device, a.function) <
               std::tie(b.domain, b.bus, b.device, b.function);
    });

    std::vector<PciDevice> devices;
    devices.reserve(raw.size());
    for (const RawDevice& r : raw) {
        PciDevice device;
        device.slot = slotName(r);
        device.domain = r.domain;
        device.bus = r.bus;
        device.device = r.device;
        device.function = r.function;
        device.vendorId = r.vendorId;
        device.deviceId = r.deviceId;
        device.subsysVendorId = r.subsysVendorId;
        device.subsysId = r.subsysId;
        device.revision = r.revision;
        device.deviceClass = r.deviceClass;
        device.enabled = readEnabled(sysfsPath, device.slot);
        devices.push_back(std::move(device));
    }
    describe(access.get(), idsPath, devices);
    out = std::move(devices);
    return true;
}

std::vector<std::string> deviceNames(const std::string& idsPath, std::span<const PciIdPair> ids) {
    Access access = newAccess();
    if (!access)
        return std::vector<std::string>(ids.size());
    useList(access.get(), idsPath);
    return namesFor(access.get(), ids);
}

std::vector<std::string> libpciDeviceNames(const std::string& idsPath,
                                           std::span<const PciIdPair> ids) {
    Access access = newAccess();
    if (!access)
        return std::vector<std::string>(ids.size());
    useList(access.get(), idsPath);
    return libpciNames(access.get(), ids);
}

}  // namespace q7::platform::pci
