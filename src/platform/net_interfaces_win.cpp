// Windows form of the interface table and the network adapter list. The table comes from
// the IP helper library, loaded at run time from the system folder ("iphlpapi.dll", GetIfTable2Ex
// at level 1 and FreeMibTable): unusable when either entry point is missing. The adapter list is
// the management service's Win32_NetworkAdapter. The PCI list is not needed here: the system
// describes its interfaces itself.
// The IP helper headers need the socket headers before them.
// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include "platform/net_interfaces.h"
#include "platform/system_library.h"
#include "platform/windows_support.h"
#include "platform/wmi_query.h"

namespace q7::platform::net {
namespace {

using GetIfTable2ExFn = DWORD(WINAPI*)(MIB_IF_TABLE_LEVEL, PMIB_IF_TABLE2*);
using FreeMibTableFn = VOID(WINAPI*)(PVOID);

// The IP helper library and its two entry points, for the life of one enumeration.
class IpHelper {
  public:
    IpHelper() : module_(win::loadSystemLibrary(L"iphlpapi.dll")) {
        if (!module_)
            return;
        getTable_ = reinterpret_cast<GetIfTable2ExFn>(
            reinterpret_cast<void*>(::GetProcAddress(module_, "GetIfTable2Ex")));
        freeTable_ = reinterpret_cast<FreeMibTableFn>(
            reinterpret_cast<void*>(::GetProcAddress(module_, "FreeMibTable")));
    }
    ~IpHelper() {
        if (module_)
            ::FreeLibrary(module_);
    }
    IpHelper(const IpHelper&) = delete;
    IpHelper& operator=(const IpHelper&) = delete;

    bool usable() const { return getTable_ && freeTable_; }
    PMIB_IF_TABLE2 table() const {
        PMIB_IF_TABLE2 table = nullptr;
        return getTable_(MibIfTableRaw, &table) == NO_ERROR ? table : nullptr;
    }
    void release(PMIB_IF_TABLE2 table) const { freeTable_(table); }

  private:
    HMODULE module_;
    GetIfTable2ExFn getTable_ = nullptr;
    FreeMibTableFn freeTable_ = nullptr;
};

}  // namespace

bool interfaceTable(const std::vector<pci::PciDevice>&, std::vector<InterfaceRow>& rows) {
    rows.clear();
    const IpHelper helper;
    if (!helper.usable())
        return false;
    PMIB_IF_TABLE2 table = helper.table();
    if (!table)
        return false;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& r = table->Table[i];
        InterfaceRow row;
        row.name = win::narrow(r.Alias);
        row.description = win::narrow(r.Description);
        row.type = r.Type;
        row.hardwareInterface = r.InterfaceAndOperStatusFlags.HardwareInterface;
        const ULONG length = std::min<ULONG>(r.PhysicalAddressLength, IF_MAX_PHYS_ADDRESS_LENGTH);
        row.permanentAddress.assign(r.PermanentPhysicalAddress,
                                    r.PermanentPhysicalAddress + length);
        row.adminUp = r.AdminStatus == NET_IF_ADMIN_STATUS_UP;
        rows.push_back(std::move(row));
    }
    helper.release(table);
    return true;
}

bool adapterList(const std::vector<pci::PciDevice>& pciDevices, std::vector<AdapterRow>& rows) {
    return adapterList(sysinfo::Service(), pciDevices, rows);
}

bool adapterList(const sysinfo::Service& service, const std::vector<pci::PciDevice>&,
                 std::vector<AdapterRow>& rows) {
    rows.clear();
    return service.native().connection.query(L"Win32_NetworkAdapter", [&](const wmi::Row& r) {
        AdapterRow row;
        row.description = r.text(L"Description").value_or("");
        row.pnpDeviceId = r.text(L"PNPDeviceID").value_or("");
        row.macAddress = r.text(L"MACAddress");
        row.configManagerErrorCode =
            static_cast<uint32_t>(r.number(L"ConfigManagerErrorCode").value_or(0));
        rows.push_back(std::move(row));
        return true;
    });
}

}  // namespace q7::platform::net
