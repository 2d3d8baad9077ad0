// selectNetworkAdapter on fixture system roots: which PCI network device is chosen and
// where its MAC text comes from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "identity/fixture_tools.h"
#include "identity/network_adapter.h"
#include "identity/wmi_service.h"
#include "support/test_env.h"

namespace {

using q7::identity::AdapterRecord;
using q7::identity::selectNetworkAdapter;
using q7::identity::WMIServiceObj;

AdapterRecord select() {
    WMIServiceObj wmi;
    EXPECT_TRUE(wmi.connected());
    return selectNetworkAdapter(wmi);
}

class NetworkAdapter : public ::testing::Test {
  protected:
    std::string pciDevice(const std::string& slot) const {
        return home.systemRoot() + "/sys/bus/pci/devices/" + slot;
    }
    q7test::ThrowawayHome home;
};

TEST_F(NetworkAdapter, OneAdapterTakesItsMacFromTheInterfaceTable) {
    q7test::installSystemFixture(home, "one_adapter");
    const AdapterRecord record = select();
    EXPECT_EQ(record.description, u"Ethernet Connection T4");
    EXPECT_EQ(record.macText, "3c52821a2b3c");
    EXPECT_EQ(record.deviceKey, "VEN_8086&DEV_15B8&SUBSYS_08691028&REV_31");
    EXPECT_EQ(record.instanceId, "PCI\\VEN_8086&DEV_15B8&SUBSYS_08691028&REV_31\\0000:00:19.0");
    EXPECT_EQ(record.busNumber, 0);
    EXPECT_EQ(record.address, 0x19 << 16);
    EXPECT_FALSE(record.disabled);
}

TEST_F(NetworkAdapter, NoNetworkDeviceGivesNone) {
    q7test::installSystemFixture(home, "no_network");
    const AdapterRecord record = select();
    EXPECT_EQ(record.macText, "none");
    EXPECT_EQ(record.deviceKey, "none");
}

TEST_F(NetworkAdapter, DuplicateDescriptionsTakeTheMacMatchedByInstanceId) {
    // eth0 (listed first) sits on bus 2, eth1 on bus 1: a description match would pick eth0.
    q7test::installSystemFixture(home, "duplicate_descriptions");
    const AdapterRecord record = select();
    EXPECT_EQ(record.busNumber, 1);
    EXPECT_EQ(record.instanceId, "PCI\\VEN_8086&DEV_10D3&SUBSYS_A01F8086&REV_00\\0000:01:00.0");
    EXPECT_EQ(record.macText, "001b21000001");
}

TEST_F(NetworkAdapter, DisabledAdapterInTheListKeepsItsPlaceholder) {
    q7test::installSystemFixture(home, "duplicate_descriptions");
    ASSERT_TRUE(q7test::writeText(pciDevice("0000:01:00.0") + "/enable", "0\n"));
    const AdapterRecord record = select();
    EXPECT_TRUE(record.disabled);
    EXPECT_EQ(record.macText, "disabled");
}

TEST_F(NetworkAdapter, LowestAddressOnTheLowestBusEvenWhenDisabled) {
    // Bus 0 holds 00:1f.6 and 00:19.0 (disabled, no interface); bus 3 holds another card.
    q7test::installSystemFixture(home, "two_adapters");
    const AdapterRecord record = select();
    EXPECT_EQ(record.deviceKey, "VEN_8086&DEV_15B7&SUBSYS_229117AA&REV_10");
    EXPECT_EQ(record.address, 0x19 << 16);
    EXPECT_TRUE(record.disabled);
    EXPECT_EQ(record.macText, "disabled");
}

TEST_F(NetworkAdapter, EnabledAdapterWithoutInterfaceIsEmpty) {
    q7test::installSystemFixture(home, "two_adapters");
    ASSERT_TRUE(q7test::writeText(pciDevice("0000:00:19.0") + "/enable", "1\n"));
    const AdapterRecord record = select();
    EXPECT_FALSE(record.disabled);
    EXPECT_EQ(record.macText, "empty");
}

TEST_F(NetworkAdapter, UnreadableInterfaceListLeavesThePlaceholder) {
    q7test::installSystemFixture(home, "one_adapter");
    std::filesystem::remove_all(home.systemRoot() + "/sys/class/net");
    EXPECT_EQ(select().macText, "empty");
}

}  // namespace
