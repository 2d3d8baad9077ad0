// Stand-in for the management service's machine facts (baseboard, BIOS, processor), read
// from files under the system root: $Q7_SYSTEM_ROOT, default "/". The service counts as
// available when the root's sys/class folder can be read. Unreadable facts are null values.
// Also the one small file reader the other system stand-ins share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q7::platform::sysinfo {

// The system root without a trailing separator: "" for "/".
std::string root();
// True when the root is the live system ("/"), not a fixture tree.
bool isLiveRoot();
// root() + "/" + relative (relative has no leading separator).
std::string underRoot(std::string_view relative);

// The management service stand-in can be reached: <root>/sys/class is readable.
bool available();

// Win32_BaseBoard.SerialNumber, Win32_BIOS.SerialNumber, Win32_Processor.Name ("model name"
// of cpuinfo, the text after the colon). Null when the file cannot be read.
std::optional<std::string> baseBoardSerial();
std::optional<std::string> biosSerial();
std::optional<std::string> processorName();

// Reads a small system file whole, one trailing line feed removed. On failure returns false
// with error = errno (ENOENT for a missing file) and out untouched.
bool readSystemFile(const std::string& path, std::string& out, int& error);

// The entry names of a folder ("." and ".." left out), sorted. False with error = errno when
// the folder cannot be read.
bool listFolder(const std::string& path, std::vector<std::string>& names, int& error);

// True for a device path component that names a USB bus ("usb" followed by digits).
bool isUsbBusName(std::string_view part);

}  // namespace q7::platform::sysinfo
