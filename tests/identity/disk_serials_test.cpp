// getHardDiskSerialNumber and the process-wide diskSerialList on fixture system roots.
// The list lives for the process, so every case relies on running in a fresh process
// (each test case is its own process under ctest).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "identity/disk_serials.h"
#include "identity/fixture_tools.h"
#include "log/file_logger.h"
#include "platform/com.h"
#include "support/test_env.h"

namespace {

using q7::identity::diskSerialList;
using q7::identity::diskSerialListEmpty;
using q7::identity::getHardDiskSerialNumber;
namespace com = q7::platform::com;

using Serials = std::vector<NativeString>;

class DiskSerials : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(diskSerialListEmpty()) << "needs a fresh process (ctest runs one per case)";
    }
    q7test::ThrowawayHome home;
};

TEST_F(DiskSerials, FixedDrivesInOrderWithTheirBlanks) {
    q7test::installSystemFixture(home, "disks");
    EXPECT_TRUE(getHardDiskSerialNumber(false));
    EXPECT_EQ(diskSerialList(), (Serials{u"S4EVNX0M", u"  WD-123 "}));
}

TEST_F(DiskSerials, UsbDrivesOnly) {
    q7test::installSystemFixture(home, "disks");
    EXPECT_TRUE(getHardDiskSerialNumber(true));
    EXPECT_EQ(diskSerialList(), (Serials{u"USB-789"}));
}

TEST_F(DiskSerials, NoFixedSerialLeavesTheListForTheUsbQuery) {
    q7test::installSystemFixture(home, "disks_usb_only");
    EXPECT_FALSE(getHardDiskSerialNumber(false));
    EXPECT_TRUE(diskSerialListEmpty());
    EXPECT_TRUE(getHardDiskSerialNumber(true));
    EXPECT_EQ(diskSerialList(), (Serials{u"USB-789"}));
}

TEST_F(DiskSerials, TheFirstFillDecidesAndTheListOnlyGrowsOnce) {
    q7test::installSystemFixture(home, "disks");
    ASSERT_TRUE(getHardDiskSerialNumber(false));
    EXPECT_TRUE(getHardDiskSerialNumber(true));
    EXPECT_TRUE(getHardDiskSerialNumber(false));
    EXPECT_EQ(diskSerialList(), (Serials{u"S4EVNX0M", u"  WD-123 "}));
}

TEST_F(DiskSerials, ConcurrentFirstFillsAddTheSerialsOnce) {
    q7test::installSystemFixture(home, "disks");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&failures, i] {
            if (!getHardDiskSerialNumber(i % 2 == 0))
                ++failures;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    const Serials list = diskSerialList();
    EXPECT_TRUE(list == (Serials{u"S4EVNX0M", u"  WD-123 "}) || list == (Serials{u"USB-789"}))
        << list.size();
}

TEST_F(DiskSerials, RuntimeInitialisedInTheOtherModelStillRunsTheQuery) {
    q7test::installSystemFixture(home, "disks");
    ASSERT_EQ(com::initialize(com::Apartment::SingleThreaded), com::S_OK);
    EXPECT_TRUE(getHardDiskSerialNumber(false));
    EXPECT_EQ(diskSerialList().size(), 2u);
    com::uninitialize();
}

// Each kind of disk keeps its serial where real sysfs keeps it. Every row runs in a child
// process, since the list is filled once per process.
TEST_F(DiskSerials, SerialsOfEachKindOfDisk) {
    struct Case {
        const char* fixture;
        bool usb;
        bool found;
        Serials serials;
    };
    const Case cases[] = {
        // SATA and SAS disks: the unit serial number page, blanks kept, cut at its first
        // NUL; another page, a page cut short or an empty serial report none.
        {"disks_scsi", false, true, {u"    WD-WCC4E1234567", u"ZA1B2C3D    ", u"NULPAD"}},
        {"disks_scsi", true, false, {}},
        // USB disks: the USB device's serial, before the bridge's page; a device without
        // one has none (its hub's does not count).
        {"disks_usb", true, true, {u"4C530001"}},
        {"disks_usb", false, false, {}},
        // NVMe namespaces: their controller's serial, padding kept.
        {"disks_nvme", false, true, {u"S4EVNX0M123456      ", u"PHBT7214"}},
        // Virtio disks: the serial file of the disk itself.
        {"one_adapter", false, true, {u"VDISK-01"}},
    };
    for (const Case& c : cases) {
        q7test::ThrowawayHome rowHome;
        q7test::installSystemFixture(rowHome, c.fixture);
        const int status = q7test::runInChild([&c] {
            if (getHardDiskSerialNumber(c.usb) != c.found)
                return 1;
            return diskSerialList() == c.serials ? 0 : 2;
        });
        EXPECT_EQ(status, 0) << c.fixture << (c.usb ? " usb" : " fixed");
    }
}

TEST_F(DiskSerials, WithoutSystemInformationNothingIsFound) {
    q7::log::initializeLibraryLogging();
    EXPECT_FALSE(getHardDiskSerialNumber(false));
    EXPECT_TRUE(diskSerialListEmpty());
    EXPECT_NE(q7test::loggedText(home).find(
                  "Could not connect while getting hdd serial number. Error code = 0x80004005"),
              std::string::npos);
}

TEST_F(DiskSerials, UnreadableSerialIsSkippedAndLogged) {
    q7test::installSystemFixture(home, "disks");
    const std::string serial = home.systemRoot() + "/sys/class/block/sda/device/vpd_pg80";
    ASSERT_EQ(::chmod(serial.c_str(), 0), 0);
    home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    const int status = q7test::runUnprivileged([] {
        q7::log::initializeLibraryLogging();
        const bool found = getHardDiskSerialNumber(false);
        return found && diskSerialList() == Serials{u"S4EVNX0M"} ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(q7test::loggedText(home).find(" Failed in getting serial Error is :13"),
              std::string::npos);
}

}  // namespace
