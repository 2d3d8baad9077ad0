// The machine identity on the real Windows services: the management service's facts, the
// adapter selection over SetupAPI and the IP helper table, the disk serials and the user
// name. The values are the machine's own, so the tests check their forms and that two
// readings agree, never the values themselves.
#include <gtest/gtest.h>

#include <string>

#include "identity/disk_serials.h"
#include "identity/machine_signature.h"
#include "identity/user_name.h"
#include "platform/disk_drives.h"
#include "platform/net_interfaces.h"
#include "platform/pci_devices.h"
#include "platform/system_info.h"
#include "platform/wmi_query.h"

namespace {

namespace platform = q7::platform;

bool isDigestText(std::string_view text) {
    for (char c : text) {
        const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!base64)
            return false;
    }
    return true;
}

TEST(WindowsIdentity, TheManagementServiceAnswers) {
    EXPECT_TRUE(platform::sysinfo::available());
    // Facts may be null on a machine that does not report them; those it reports stay.
    EXPECT_EQ(platform::sysinfo::baseBoardSerial(), platform::sysinfo::baseBoardSerial());
    EXPECT_EQ(platform::sysinfo::biosSerial(), platform::sysinfo::biosSerial());
    const auto processor = platform::sysinfo::processorName();
    ASSERT_TRUE(processor.has_value());
    EXPECT_FALSE(processor->empty());
}

TEST(WindowsIdentity, TheSignatureIsTheDigestFormAndStable) {
    std::string first, second;
    ASSERT_TRUE(q7::identity::GenerateMachineSignature(first));
    ASSERT_TRUE(q7::identity::GenerateMachineSignature(second));
    ASSERT_EQ(first.size(), 32u) << first;
    EXPECT_EQ(first.substr(0, 4), "8000") << first;
    EXPECT_FALSE(q7::identity::isFallbackSignature(first)) << first;
    EXPECT_TRUE(isDigestText(std::string_view(first).substr(4))) << first;
    EXPECT_EQ(first, second);
}

TEST(WindowsIdentity, DeviceListsAreReadAndStable) {
    std::vector<platform::pci::PciDevice> devices, again;
    EXPECT_TRUE(platform::pci::listDevices(devices));
    EXPECT_TRUE(platform::pci::listDevices(again));
    ASSERT_EQ(devices.size(), again.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(platform::pci::instanceId(devices[i]), platform::pci::instanceId(again[i]));
        EXPECT_EQ(platform::pci::hardwareId(devices[i]).rfind("PCI\\VEN_", 0), 0u);
    }

    std::vector<platform::net::InterfaceRow> rows;
    EXPECT_TRUE(platform::net::interfaceTable(devices, rows));
    for (const auto& row : rows) EXPECT_LE(row.permanentAddress.size(), 32u) << row.name;

    std::vector<platform::net::AdapterRow> adapters, adaptersAgain;
    EXPECT_TRUE(platform::net::adapterList(devices, adapters));
    EXPECT_TRUE(platform::net::adapterList(devices, adaptersAgain));
    ASSERT_EQ(adapters.size(), adaptersAgain.size());
    for (size_t i = 0; i < adapters.size(); ++i) {
        EXPECT_EQ(adapters[i].pnpDeviceId, adaptersAgain[i].pnpDeviceId);
        EXPECT_EQ(adapters[i].macAddress, adaptersAgain[i].macAddress);
        if (adapters[i].macAddress) {
            EXPECT_EQ(adapters[i].macAddress->size(), 17u) << *adapters[i].macAddress;
        }
    }
}

TEST(WindowsIdentity, DiskDrivesAndTheirSerialsAreStable) {
    std::vector<platform::disks::DiskDrive> drives, again;
    int error = 0;
    ASSERT_TRUE(platform::disks::listDiskDrives(drives, error)) << error;
    ASSERT_TRUE(platform::disks::listDiskDrives(again, error)) << error;
    ASSERT_EQ(drives.size(), again.size());
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].name, again[i].name);
        EXPECT_EQ(drives[i].serialState, again[i].serialState);
        EXPECT_EQ(drives[i].serial, again[i].serial);
    }
    // The process-wide list takes what the fixed drives report, once.
    const bool found = q7::identity::getHardDiskSerialNumber(false);
    EXPECT_EQ(found, !q7::identity::diskSerialListEmpty());
}

TEST(WindowsIdentity, TheUserNameIsTheAccountsName) {
    NativeString name;
    ASSERT_TRUE(q7::identity::getUserName(name));
    EXPECT_FALSE(name.empty());
    NativeString again;
    ASSERT_TRUE(q7::identity::getUserName(again));
    EXPECT_EQ(name, again);
}

}  // namespace

namespace {

namespace wmi = q7::platform::wmi;

TEST(WindowsManagementService, OneConnectionServesAWholeSignature) {
    std::string signature;
    const uint64_t before = wmi::Connection::connectionsMade();
    ASSERT_TRUE(q7::identity::GenerateMachineSignature(signature));
    EXPECT_EQ(wmi::Connection::connectionsMade() - before, 1u);
}

TEST(WindowsManagementService, OneConnectionServesEveryFactItsHolderReads) {
    const uint64_t before = wmi::Connection::connectionsMade();
    const platform::sysinfo::Service service;
    ASSERT_TRUE(service.connected());
    EXPECT_EQ(service.failedStep(), platform::sysinfo::Service::Step::Connected);
    service.baseBoardSerial();
    service.biosSerial();
    service.processorName();
    std::vector<platform::net::AdapterRow> adapters;
    EXPECT_TRUE(platform::net::adapterList(service, {}, adapters));
    std::vector<platform::disks::DiskDrive> drives;
    int32_t failure = 0;
    EXPECT_TRUE(platform::disks::listDiskDrives(service, drives, failure)) << failure;
    EXPECT_EQ(wmi::Connection::connectionsMade() - before, 1u);
}

TEST(WindowsManagementService, AFailedQueryKeepsTheServicesOwnCode) {
    const platform::sysinfo::Service service;
    ASSERT_TRUE(service.connected());
    int32_t failure = 0;
    EXPECT_FALSE(service.native().connection.query(
        L"Win32_Processor WHERE", [](const wmi::Row&) { return true; }, &failure));
    EXPECT_LT(failure, 0);
    EXPECT_NE(static_cast<uint32_t>(failure), 0x80004005u) << std::hex << failure;
}

}  // namespace
