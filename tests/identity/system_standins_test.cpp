// The system stand-ins behind the machine identity, on fixture system roots: PCI devices,
// the interface table and adapter list, disk drives and the machine facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "identity/fixture_tools.h"
#include "platform/disk_drives.h"
#include "platform/net_interfaces.h"
#include "platform/pci_devices.h"
#include "platform/system_info.h"
#include "support/test_env.h"

namespace {

namespace pci = q7::platform::pci;
namespace net = q7::platform::net;
namespace disks = q7::platform::disks;
namespace sysinfo = q7::platform::sysinfo;

class SystemStandIns : public ::testing::Test {
  protected:
    std::vector<pci::PciDevice> devices() {
        std::vector<pci::PciDevice> list;
        EXPECT_TRUE(pci::listDevices(list));
        return list;
    }
    q7test::ThrowawayHome home;
};

TEST_F(SystemStandIns, SystemRootComesFromTheEnvironment) {
    EXPECT_EQ(sysinfo::root(), home.systemRoot());
    ::setenv("Q7_SYSTEM_ROOT", (home.systemRoot() + "//").c_str(), 1);
    EXPECT_EQ(sysinfo::underRoot("sys/class"), home.systemRoot() + "/sys/class");
    EXPECT_FALSE(sysinfo::isLiveRoot());
    ::setenv("Q7_SYSTEM_ROOT", "/", 1);
    EXPECT_TRUE(sysinfo::isLiveRoot());
    EXPECT_EQ(sysinfo::underRoot("proc/cpuinfo"), "/proc/cpuinfo");
}

TEST_F(SystemStandIns, MachineFacts) {
    EXPECT_FALSE(sysinfo::available());
    q7test::installSystemFixture(home, "one_adapter");
    EXPECT_TRUE(sysinfo::available());
    EXPECT_EQ(sysinfo::baseBoardSerial().value_or("<null>"), "/7XJ1R2/CN1296395A0023/");
    EXPECT_EQ(sysinfo::biosSerial().value_or("<null>"), "7XJ1R2");
    EXPECT_EQ(sysinfo::processorName().value_or("<null>"),
              " Intel(R) Core(TM) i7-8665U CPU @ 1.90GHz");
    std::filesystem::remove(home.systemRoot() + "/proc/cpuinfo");
    EXPECT_FALSE(sysinfo::processorName().has_value());
}

TEST_F(SystemStandIns, PciDevicesSortedWithIdsAndNames) {
    q7test::installSystemFixture(home, "two_adapters");
    const std::vector<pci::PciDevice> list = devices();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].slot, "0000:00:19.0");
    EXPECT_EQ(list[1].slot, "0000:00:1f.6");
    EXPECT_EQ(list[2].slot, "0000:03:00.0");

    const pci::PciDevice& disabled = list[0];
    EXPECT_EQ(disabled.description, "Ethernet Connection T3");
    EXPECT_FALSE(disabled.enabled);
    EXPECT_TRUE(pci::isNetworkClass(disabled));
    EXPECT_EQ(pci::hardwareId(disabled), "PCI\\VEN_8086&DEV_15B7&SUBSYS_229117AA&REV_10");
    EXPECT_EQ(pci::instanceId(disabled),
              "PCI\\VEN_8086&DEV_15B7&SUBSYS_229117AA&REV_10\\0000:00:19.0");

    EXPECT_EQ(pci::address(list[1]), (0x1f << 16) | 6);
    EXPECT_TRUE(list[1].enabled);
    EXPECT_EQ(list[2].bus, 3);
    EXPECT_EQ(list[2].description, "PCIe Gigabit Ethernet Controller E1");
}

TEST_F(SystemStandIns, NonNetworkClassesAreTold) {
    q7test::installSystemFixture(home, "no_network");
    for (const pci::PciDevice& device : devices()) EXPECT_FALSE(pci::isNetworkClass(device));
}

TEST_F(SystemStandIns, MissingOrBrokenPciBusIsAFailureNotAnExit) {
    std::vector<pci::PciDevice> list(1);
    EXPECT_FALSE(pci::listDevices(list));
    EXPECT_TRUE(list.empty());

    // A device folder without its identity files makes the library give up; that is a
    // failed listing, not the end of the process.
    q7test::makeDirs(home.systemRoot() + "/sys/bus/pci/devices/0000:00:07.0");
    EXPECT_FALSE(pci::listDevices(list));
    EXPECT_TRUE(list.empty());
}

TEST_F(SystemStandIns, InterfaceTableRows) {
    q7test::installSystemFixture(home, "one_adapter");
    std::vector<net::InterfaceRow> rows;
    ASSERT_TRUE(net::interfaceTable(devices(), rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "docker0");
    EXPECT_EQ(rows[0].type, net::kIfTypeEthernet);
    EXPECT_FALSE(rows[0].hardwareInterface);
    EXPECT_TRUE(rows[0].description.empty());

    EXPECT_EQ(rows[1].name, "eth0");
    EXPECT_EQ(rows[1].type, net::kIfTypeEthernet);
    EXPECT_TRUE(rows[1].hardwareInterface);
    EXPECT_TRUE(rows[1].adminUp);
    EXPECT_EQ(rows[1].description, "Ethernet Connection T4");
    EXPECT_EQ(rows[1].permanentAddress, (std::vector<uint8_t>{0x3c, 0x52, 0x82, 0x1a, 0x2b, 0x3c}));

    EXPECT_EQ(rows[2].name, "lo");
    EXPECT_NE(rows[2].type, net::kIfTypeEthernet);
}

TEST_F(SystemStandIns, AdapterDownAndAdapterList) {
    q7test::installSystemFixture(home, "two_adapters");
    std::vector<net::InterfaceRow> rows;
    ASSERT_TRUE(net::interfaceTable(devices(), rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].adminUp);   // eno1, flags 0x1003
    EXPECT_FALSE(rows[1].adminUp);  // enp3s0, flags 0x1002

    std::vector<net::AdapterRow> adapters;
    ASSERT_TRUE(net::adapterList(devices(), adapters));
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].pnpDeviceId,
              "PCI\\VEN_8086&DEV_15BB&SUBSYS_229217AA&REV_10\\0000:00:1f.6");
    EXPECT_EQ(adapters[0].macAddress.value_or("<null>"), "54:BF:64:00:00:16");
    EXPECT_EQ(adapters[0].configManagerErrorCode, 0u);
}

TEST_F(SystemStandIns, DisabledDeviceShowsConfigError22) {
    q7test::installSystemFixture(home, "duplicate_descriptions");
    ASSERT_TRUE(
        q7test::writeText(home.systemRoot() + "/sys/bus/pci/devices/0000:02:00.0/enable", "0"));
    std::vector<net::AdapterRow> adapters;
    ASSERT_TRUE(net::adapterList(devices(), adapters));
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].configManagerErrorCode, net::kConfigErrorDisabled);  // eth0
    EXPECT_EQ(adapters[1].configManagerErrorCode, 0u);                         // eth1
}

TEST_F(SystemStandIns, WholeDisksWithUsbAndSerials) {
    q7test::installSystemFixture(home, "disks");
    std::vector<disks::DiskDrive> drives;
    int error = 0;
    ASSERT_TRUE(disks::listDiskDrives(drives, error));
    ASSERT_EQ(drives.size(), 3u);  // sda1 is a partition; loop0 and zram0 are not disks
    EXPECT_EQ(drives[0].name, "nvme0n1");
    EXPECT_EQ(drives[0].serial, "S4EVNX0M");
    EXPECT_FALSE(drives[0].usb);
    EXPECT_EQ(drives[1].name, "sda");
    EXPECT_EQ(drives[1].serial, "  WD-123 ");
    EXPECT_EQ(drives[2].name, "sdb");
    EXPECT_TRUE(drives[2].usb);
    EXPECT_EQ(drives[2].serialState, disks::DiskDrive::Serial::Text);
}

TEST_F(SystemStandIns, DiskWithoutSerialHasANullSerial) {
    q7test::installSystemFixture(home, "disks_usb_only");
    std::vector<disks::DiskDrive> drives;
    int error = 0;
    ASSERT_TRUE(disks::listDiskDrives(drives, error));
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].name, "sda");
    EXPECT_FALSE(drives[0].usb);
    EXPECT_EQ(drives[0].serialState, disks::DiskDrive::Serial::Null);
    EXPECT_TRUE(drives[1].usb);
}

TEST_F(SystemStandIns, MissingBlockFolderIsAFailure) {
    std::vector<disks::DiskDrive> drives;
    int error = 0;
    EXPECT_FALSE(disks::listDiskDrives(drives, error));
    EXPECT_NE(error, 0);
}

}  // namespace
