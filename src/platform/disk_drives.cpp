#include "platform/disk_drives.h"

#include <libudev.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/system_info.h"

namespace q7::platform::disks {
namespace {

namespace fs = std::filesystem;

struct UdevUnref {
    void operator()(udev* context) const { udev_unref(context); }
};
struct UdevDeviceUnref {
    void operator()(udev_device* device) const { udev_device_unref(device); }
};
using Udev = std::unique_ptr<udev, UdevUnref>;
using UdevDevice = std::unique_ptr<udev_device, UdevDeviceUnref>;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isVirtualDisk(std::string_view name) {
    return startsWith(name, "loop") || startsWith(name, "ram") || startsWith(name, "zram");
}

bool isMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

bool runsThroughUsb(const fs::path& device) {
    for (const auto& part : device) {
        if (sysinfo::isUsbBusName(part.string()))
            return true;
    }
    return false;
}

// The outcome of one serial source: found (the drive is filled in), absent (try the next
// source) or failed (the drive records the error and no later source is tried).
enum class Source { Found, Absent, Failed };

Source failed(DiskDrive& drive, int error) {
    drive.serialState = DiskDrive::Serial::ReadFailed;
    drive.serialError = error;
    return Source::Failed;
}

Source found(DiskDrive& drive, std::string serial) {
    drive.serialState = DiskDrive::Serial::Text;
    drive.serial = std::move(serial);
    return Source::Found;
}

Source readTextSerial(const std::string& path, DiskDrive& drive) {
    std::string text;
    int error = 0;
    if (sysinfo::readSystemFile(path, text, error))
        return found(drive, std::move(text));
    return isMissing(error) ? Source::Absent : failed(drive, error);
}

// SCSI inquiry page 0x80: peripheral byte, page code 0x80, a two-byte big-endian length,
// then that many bytes of serial number. A page of another shape reports no serial.
Source readUnitSerialPage(const std::string& path, DiskDrive& drive) {
    std::string page;
    int error = 0;
    if (!sysinfo::readSystemFile(path, page, error))
        return isMissing(error) ? Source::Absent : failed(drive, error);
    if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80)
        return Source::Absent;
    const size_t length = static_cast<size_t>(static_cast<unsigned char>(page[2])) << 8 |
                          static_cast<unsigned char>(page[3]);
    // The file loses a trailing line feed, so a page may end one byte short.
    if (length == 0 || page.size() - 4 + 1 < length)
        return Source::Absent;
    std::string serial = page.substr(4, length);
    serial.resize(serial.find('\0') == std::string::npos ? serial.size() : serial.find('\0'));
    return serial.empty() ? Source::Absent : found(drive, std::move(serial));
}

// The USB device the disk hangs off is the nearest folder up its device path with an
// idVendor file (interfaces have none); its serial is the disk's. Folders further up
// (hubs, the root hub) do not count.
Source readUsbSerial(const fs::path& device, const fs::path& devicesRoot, DiskDrive& drive) {
    std::error_code ec;
    for (fs::path dir = device.parent_path();
         dir.has_relative_path() && dir != devicesRoot && dir != dir.parent_path();
         dir = dir.parent_path()) {
        if (fs::exists(dir / "idVendor", ec))
            return readTextSerial((dir / "serial").string(), drive);
    }
    return Source::Absent;
}

void readSysfsSerial(const std::string& entry, const fs::path& device, const fs::path& devicesRoot,
                     DiskDrive& drive) {
    if (drive.usb && readUsbSerial(device, devicesRoot, drive) != Source::Absent)
        return;
    if (readTextSerial(entry + "/device/serial", drive) != Source::Absent)
        return;
    if (readTextSerial(entry + "/serial", drive) != Source::Absent)
        return;
    readUnitSerialPage(entry + "/device/vpd_pg80", drive);
}

// The serial udev's database keeps for a block device of the live system, if any.
bool readUdevSerial(udev* context, const std::string& name, DiskDrive& drive) {
    if (!context)
        return false;
    UdevDevice device(udev_device_new_from_subsystem_sysname(context, "block", name.c_str()));
    if (!device)
        return false;
    const char* serial = udev_device_get_property_value(device.get(), "ID_SERIAL_SHORT");
    if (!serial || !*serial)
        return false;
    found(drive, serial);
    return true;
}

}  // namespace

bool listDiskDrives(std::vector<DiskDrive>& out, int& error) {
    const std::string base = sysinfo::underRoot("sys/class/block");
    std::vector<std::string> names;
    if (!sysinfo::listFolder(base, names, error))
        return false;
    std::error_code ec;
    const fs::path devicesRoot = fs::weakly_canonical(sysinfo::underRoot("sys/devices"), ec);
    // Only the live system has a udev database to ask; a fixture root is files only.
    const Udev context(sysinfo::isLiveRoot() ? udev_new() : nullptr);
    out.clear();
    for (const std::string& name : names) {
        if (isVirtualDisk(name))
            continue;
        const std::string entry = base + "/" + name;
        if (fs::exists(entry + "/partition", ec))
            continue;
        DiskDrive drive;
        drive.name = name;
        const fs::path device = fs::canonical(entry, ec);
        drive.usb = !ec && runsThroughUsb(device);
        if (!readUdevSerial(context.get(), name, drive))
            readSysfsSerial(entry, ec ? fs::path() : device, devicesRoot, drive);
        out.push_back(std::move(drive));
    }
    return true;
}

bool listDiskDrives(const sysinfo::Service& service, std::vector<DiskDrive>& out,
                    int32_t& failure) {
    int error = 0;
    if (service.connected() && listDiskDrives(out, error))
        return true;
    failure = static_cast<int32_t>(0x80004005u);  // E_FAIL: the stand-in has no finer code
    return false;
}

}  // namespace q7::platform::disks
