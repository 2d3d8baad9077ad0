// Windows form of the disk drive list: the management service's Win32_DiskDrive rows, a
// USB drive being one whose InterfaceType is "USB", its SerialNumber exactly as returned.
#include <cerrno>

#include "platform/disk_drives.h"
#include "platform/wmi_query.h"

namespace q7::platform::disks {

bool listDiskDrives(std::vector<DiskDrive>& out, int& error) {
    out.clear();
    const wmi::Connection connection;
    const bool ran = connection.query(L"Win32_DiskDrive", [&](const wmi::Row& row) {
        DiskDrive drive;
        drive.name = row.text(L"DeviceID").value_or("");
        drive.usb = row.text(L"InterfaceType").value_or("") == "USB";
        bool read = true;
        const std::optional<std::string> serial = row.text(L"SerialNumber", &read);
        if (!read) {
            drive.serialState = DiskDrive::Serial::ReadFailed;
            drive.serialError = EIO;
        } else if (serial) {
            drive.serialState = DiskDrive::Serial::Text;
            drive.serial = *serial;
        }
        out.push_back(std::move(drive));
        return true;
    });
    if (!ran)
        error = EIO;
    return ran;
}

}  // namespace q7::platform::disks
