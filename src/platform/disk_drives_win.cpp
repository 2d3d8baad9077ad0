// Windows form of the disk drive list: not connected yet.
#include <cerrno>

#include "platform/disk_drives.h"

namespace q7::platform::disks {

bool listDiskDrives(std::vector<DiskDrive>& out, int& error) {
    out.clear();
    error = ENOSYS;
    return false;
}

}  // namespace q7::platform::disks
