// Stand-in for the management service's disk drive list: the whole disks under
// <system root>/sys/class/block (no partitions, loop, ram or zram devices), sorted by name.
// A disk is a USB drive when its device path runs through a USB bus.
//
// Its serial number is read as the system's own tools read it. On the live root that is
// ID_SERIAL_SHORT from the udev database; where the database has none, and always under a
// fixture root, the sysfs files are read: for a USB drive the serial of the USB device up
// its device path first (as udev does); then device/serial (NVMe controllers, memory
// cards), serial (virtio disks), and the SCSI unit serial number page device/vpd_pg80
// (SATA and SCSI disks). Text files lose one trailing line feed; the page's serial is taken
// whole up to its first NUL byte. No blank is trimmed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system_info.h"

namespace q7::platform::disks {

struct DiskDrive {
    enum class Serial { Null, Text, ReadFailed };

    std::string name;
    bool usb = false;
    Serial serialState = Serial::Null;  // Null: the drive reports no serial
    std::string serial;                 // exactly as read, one trailing line feed removed
    int serialError = 0;  // the failed read's code: errno here, the system's on Windows
};

// False with error = errno when the block device folder cannot be read.
bool listDiskDrives(std::vector<DiskDrive>& out, int& error);
// The list over a management service connection the caller holds. False when it is not
// connected or the query fails, with failure = the query's code (an HRESULT; the stand-in
// reports E_FAIL).
bool listDiskDrives(const sysinfo::Service& service, std::vector<DiskDrive>& out, int32_t& failure);

}  // namespace q7::platform::disks
