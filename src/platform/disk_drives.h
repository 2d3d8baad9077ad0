// Stand-in for the management service's disk drive list: the whole disks under
// <system root>/sys/class/block (no partitions, loop, ram or zram devices), sorted by name.
// A disk is a USB drive when its device path runs through a USB bus. Its serial number is
// the text of device/serial, else of serial.
#pragma once

#include <string>
#include <vector>

namespace q7::platform::disks {

struct DiskDrive {
    enum class Serial { Null, Text, ReadFailed };

    std::string name;
    bool usb = false;
    Serial serialState = Serial::Null;  // Null: the drive reports no serial
    std::string serial;                 // exactly as read, one trailing line feed removed
    int serialError = 0;                // errno when the read failed
};

// False with error = errno when the block device folder cannot be read.
bool listDiskDrives(std::vector<DiskDrive>& out, int& error);

}  // namespace q7::platform::disks
