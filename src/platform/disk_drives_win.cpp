// Windows form of the disk drive list: the management service's Win32_DiskDrive rows, a
// USB drive being one whose InterfaceType is "USB", its SerialNumber exactly as returned.
// Failures carry the service's HRESULT.
#include <cerrno>

#include "platform/disk_drives.h"
#include "platform/wmi_query.h"

namespace q7::platform::disks {

bool listDiskDrives(const sysinfo::Service& service, std::vector<DiskDrive>& out,
                    int32_t& failure) {
    out.clear();
    return service.native().connection.query(
        L"Win32_DiskDrive",
        [&](const wmi::Row& row) {
            DiskDrive drive;
            drive.name = row.text(L"DeviceID").value_or("");
            drive.usb = row.text(L"InterfaceType").value_or("") == "USB";
            int32_t readFailure = 0;
            const std::optional<std::string> serial = row.text(L"SerialNumber", &readFailure);
            if (readFailure != 0) {
                drive.serialState = DiskDrive::Serial::ReadFailed;
                drive.serialError = readFailure;
            } else if (serial) {
                drive.serialState = DiskDrive::Serial::Text;
                drive.serial = *serial;
            }
            out.push_back(std::move(drive));
            return true;
        },
        &failure);
}

bool listDiskDrives(std::vector<DiskDrive>& out, int& error) {
    int32_t failure = 0;
    if (listDiskDrives(sysinfo::Service(), out, failure))
        return true;
    error = EIO;
    return false;
}

}  // namespace q7::platform::disks
