// Windows form of the machine facts: the management service's Win32_BaseBoard, Win32_BIOS
// and Win32_Processor, first row each, read over one connection that a Service holds (the
// free functions make one each). There is no system root: the Linux fixture tree
// has no meaning here, so root() is empty and the live system is always read.
#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/system_info.h"
#include "platform/windows_support.h"
#include "platform/wmi_query.h"

namespace q7::platform::sysinfo {

std::string root() {
    return {};
}
bool isLiveRoot() {
    return true;
}
std::string underRoot(std::string_view relative) {
    return std::string(relative);
}

namespace {

std::optional<std::string> firstRowText(const wmi::Connection& connection, const wchar_t* className,
                                        const wchar_t* property) {
    std::optional<std::string> value;
    connection.query(className, [&](const wmi::Row& row) {
        value = row.text(property);
        return false;
    });
    return value;
}

}  // namespace

Service::Service() : native_(std::make_unique<Native>()) {}

Service::~Service() = default;

bool Service::connected() const {
    return native_->connection.connected();
}

Service::Step Service::failedStep() const {
    return native_->connection.failedStep();
}

int32_t Service::failure() const {
    return native_->connection.failure();
}

std::optional<std::string> Service::baseBoardSerial() const {
    return firstRowText(native_->connection, L"Win32_BaseBoard", L"SerialNumber");
}
std::optional<std::string> Service::biosSerial() const {
    return firstRowText(native_->connection, L"Win32_BIOS", L"SerialNumber");
}
std::optional<std::string> Service::processorName() const {
    return firstRowText(native_->connection, L"Win32_Processor", L"Name");
}

bool available() {
    return Service().connected();
}

std::optional<std::string> baseBoardSerial() {
    return Service().baseBoardSerial();
}
std::optional<std::string> biosSerial() {
    return Service().biosSerial();
}
std::optional<std::string> processorName() {
    return Service().processorName();
}

bool readSystemFile(const std::string& path, std::string& out, int& error) {
    std::string text;
    if (!readFile(path, text)) {
        error = errno;
        return false;
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    out.swap(text);
    return true;
}

bool listFolder(const std::string& path, std::vector<std::string>& names, int& error) {
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW(win::widen(path + "/*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        win::fail();
        error = errno;
        return false;
    }
    names.clear();
    do {
        const std::wstring_view name(entry.cFileName);
        if (name != L"." && name != L"..")
            names.push_back(win::narrow(name));
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return true;
}

bool isUsbBusName(std::string_view part) {
    if (part.size() <= 3 || part.substr(0, 3) != "usb")
        return false;
    for (char c : part.substr(3))
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace q7::platform::sysinfo
