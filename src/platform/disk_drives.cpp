#include "platform/disk_drives.h"

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "platform/system_info.h"

namespace q7::platform::disks {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isVirtualDisk(std::string_view name) {
    return startsWith(name, "loop") || startsWith(name, "ram") || startsWith(name, "zram");
}

bool runsThroughUsb(const std::string& entry) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::canonical(entry, ec);
    if (ec)
        return false;
    for (const auto& part : resolved) {
        if (sysinfo::isUsbBusName(part.string()))
            return true;
    }
    return false;
}

void readSerial(const std::string& entry, DiskDrive& drive) {
    for (const char* file : {"/device/serial", "/serial"}) {
        int error = 0;
        if (sysinfo::readSystemFile(entry + file, drive.serial, error)) {
            drive.serialState = DiskDrive::Serial::Text;
            return;
        }
        if (error != ENOENT && error != ENOTDIR) {
            drive.serialState = DiskDrive::Serial::ReadFailed;
            drive.serialError = error;
            return;
        }
    }
}

}  // namespace

bool listDiskDrives(std::vector<DiskDrive>& out, int& error) {
    std::string base = sysinfo::underRoot("sys/class/block");
    std::vector<std::string> names;
    if (!sysinfo::listFolder(base, names, error))
        return false;
    out.clear();
    for (const std::string& name : names) {
        if (isVirtualDisk(name))
            continue;
        std::string entry = base + "/" + name;
        std::error_code ec;
        if (std::filesystem::exists(entry + "/partition", ec))
            continue;
        DiskDrive drive;
        drive.name = name;
        drive.usb = runsThroughUsb(entry);
        readSerial(entry, drive);
        out.push_back(std::move(drive));
    }
    return true;
}

}  // namespace q7::platform::disks
