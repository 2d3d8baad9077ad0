#include "identity/disk_serials.h"

#include <string>

#include "base/utf.h"
#include "log/print.h"
#include "platform/com.h"
#include "platform/disk_drives.h"
#include "platform/system_info.h"
#include "platform/thread_annotations.h"

namespace q7::identity {
namespace {

namespace com = platform::com;
namespace disks = platform::disks;

constexpr const char* kTag = "VLT";

struct SerialList {
    platform::Mutex mutex;
    std::vector<NativeString> serials GUARDED_BY(mutex);
};

SerialList& serialList() {
    static SerialList list;
    return list;
}

unsigned hex(com::HRESULT hr) {
    return static_cast<unsigned>(hr);
}

// The message of the connection step that failed (each takes the HRESULT).
const char* connectFailureText(platform::sysinfo::Service::Step step) {
    using Step = platform::sysinfo::Service::Step;
    switch (step) {
        case Step::Locator:
            return "Failed to create IWbemLocator object. Err code = 0x%x";
        case Step::ProxyBlanket:
            return "Could not set proxy blanket. Error code = 0x%x";
        case Step::Connect:
        case Step::Connected:
            break;
    }
    return "Could not connect while getting hdd serial number. Error code = 0x%x";
}

// The drive query; appends to the list's serials.
bool queryDriveSerials(bool usb, SerialList& list) REQUIRES(list.mutex) {
    com::HRESULT hr = com::initialize(com::Apartment::MultiThreaded);
    if (hr != com::S_OK && hr != com::S_FALSE && hr != com::RPC_E_CHANGED_MODE) {
        log::warnA(fileLogger(), kTag,
                   "Failed to Coinitialize in getHardDiskSerialNumber. Error code = 0x%x", hex(hr));
        return false;
    }
    // The runtime stays initialised for the thread: later queries on it reuse it.
    hr = com::initializeSecurity();
    if (!com::succeeded(hr) && hr != com::RPC_E_TOO_LATE) {
        log::warnA(fileLogger(), kTag, "Failed to initialize security. Error code = 0x%x", hex(hr));
        return false;
    }
    const platform::sysinfo::Service service;
    if (!service.connected()) {
        log::warnA(fileLogger(), kTag, connectFailureText(service.failedStep()),
                   hex(service.failure()));
        return false;
    }
    std::vector<disks::DiskDrive> drives;
    int32_t failure = 0;
    if (!disks::listDiskDrives(service, drives, failure)) {
        log::warnA(fileLogger(), kTag, "Query for operating system name failed. Error code = 0x%x",
                   hex(failure));
        return false;
    }
    bool appended = false;
    for (const disks::DiskDrive& drive : drives) {
        if (drive.usb != usb)
            continue;
        switch (drive.serialState) {
            case disks::DiskDrive::Serial::ReadFailed:
                log::warnA(fileLogger(), kTag, " Failed in getting serial Error is :%d",
                           drive.serialError);
                break;
            case disks::DiskDrive::Serial::Text:
                list.serials.push_back(base::toNative(drive.serial));
                appended = true;
                break;
            case disks::DiskDrive::Serial::Null:
                break;
        }
    }
    return appended;
}

}  // namespace

bool getHardDiskSerialNumber(bool usb) {
    SerialList& list = serialList();
    const platform::LockGuard<platform::Mutex> lock(list.mutex);
    if (!list.serials.empty())
        return true;
    return queryDriveSerials(usb, list);
}

std::vector<NativeString> diskSerialList() {
    SerialList& list = serialList();
    const platform::LockGuard<platform::Mutex> lock(list.mutex);
    return list.serials;
}

bool diskSerialListEmpty() {
    SerialList& list = serialList();
    const platform::LockGuard<platform::Mutex> lock(list.mutex);
    return list.serials.empty();
}

}  // namespace q7::identity
