// Windows form of the PCI enumeration: the device setup library's present devices of the
// "PCI" enumerator, all classes, in enumeration order. The ids are read back from the
// first hardware id (PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssSSSS&REV_rr), the slot is the last
// part of the device instance id, bus and address come from the device registry, and a
// device whose node has problem 22 is disabled. Setup class "Net" is the network class.
#include "platform/windows_support.h"

#include <cfgmgr32.h>
#include <setupapi.h>

#include <cstdio>
#include <vector>

#include "platform/pci_devices.h"

namespace q7::platform::pci {
namespace {

std::wstring textProperty(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property) {
    wchar_t buffer[1024] = {};
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type,
                                             reinterpret_cast<BYTE*>(buffer), sizeof buffer - 2,
                                             nullptr))
        return {};
    return buffer;  // a multi-string gives its first entry
}

bool numberProperty(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property, int& out) {
    DWORD value = 0;
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(
            set, &info, property, &type, reinterpret_cast<BYTE*>(&value), sizeof value, nullptr) ||
        type != REG_DWORD)
        return false;
    out = static_cast<int>(value);
    return true;
}

void parseHardwareId(const std::string& id, PciDevice& device) {
    unsigned vendor = 0, dev = 0, subsys = 0, revision = 0;
    if (std::sscanf(id.c_str(), "PCI\\VEN_%4x&DEV_%4x&SUBSYS_%8x&REV_%2x", &vendor, &dev, &subsys,
                    &revision) >= 2) {
        device.vendorId = static_cast<uint16_t>(vendor);
        device.deviceId = static_cast<uint16_t>(dev);
        device.subsysId = static_cast<uint16_t>(subsys >> 16);
        device.subsysVendorId = static_cast<uint16_t>(subsys & 0xFFFF);
        device.revision = static_cast<uint8_t>(revision);
    }
}

}  // namespace

bool listDevices(std::vector<PciDevice>& out) {
    out.clear();
    HDEVINFO set =
        ::SetupDiGetClassDevsW(nullptr, L"PCI", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        PciDevice device;
        parseHardwareId(win::narrow(textProperty(set, info, SPDRP_HARDWAREID)), device);
        device.description = win::narrow(textProperty(set, info, SPDRP_DEVICEDESC));
        if (textProperty(set, info, SPDRP_CLASS) == L"Net")
            device.deviceClass = 0x0200;
        numberProperty(set, info, SPDRP_BUSNUMBER, device.bus);
        int address = 0;
        if (numberProperty(set, info, SPDRP_ADDRESS, address)) {
            device.device = address >> 16;
            device.function = address & 0xFFFF;
        }
        wchar_t instance[MAX_DEVICE_ID_LEN + 1] = {};
        if (::SetupDiGetDeviceInstanceIdW(set, &info, instance, MAX_DEVICE_ID_LEN, nullptr)) {
            const std::string id = win::narrow(instance);
            device.slot = id.substr(id.rfind('\\') + 1);
        }
        ULONG status = 0;
        ULONG problem = 0;
        if (::CM_Get_DevNode_Status(&status, &problem, info.DevInst, 0) == CR_SUCCESS &&
            (status & DN_HAS_PROBLEM) && problem == CM_PROB_DISABLED)
            device.enabled = false;
        out.push_back(std::move(device));
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return true;
}

}  // namespace q7::platform::pci
