// Stand-in for the management service's machine facts (baseboard, BIOS, processor), read
// from files under the system root: $Q7_SYSTEM_ROOT, default "/". The service counts as
// available when the root's sys/class folder can be read. Unreadable facts are null values.
// Also the one small file reader the other system stand-ins share.
#pragma once

#include <cstdint>
#include <memory>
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

// One connection to the management service, made on construction and used for every fact
// its holder reads (one per machine signature, one per drive query), instead of one per
// fact. Its stand-in here is "available()" asked once. A connection that was not made says
// at which step it stopped and with which code (an HRESULT; the stand-in's is E_FAIL at
// the connect step).
class Service {
  public:
    enum class Step { Connected, Locator, Connect, ProxyBlanket };

    Service();
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    bool connected() const;
    Step failedStep() const;
    int32_t failure() const;

    // As the free functions below; null when unconnected.
    std::optional<std::string> baseBoardSerial() const;
    std::optional<std::string> biosSerial() const;
    std::optional<std::string> processorName() const;

    // The target's own connection, for the other services that query through it.
    struct Native;
    const Native& native() const { return *native_; }

  private:
    std::unique_ptr<Native> native_;
};

// Win32_BaseBoard.SerialNumber, Win32_BIOS.SerialNumber, Win32_Processor.Name ("model name"
// of cpuinfo, the text after the colon). Null when the file cannot be read. Each call
// connects on its own; a Service reads them over one connection.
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
