// PCI device names: the one-pass reading of a plain pci.ids list must give exactly the names
// libpci's whole-list lookup gives, for every vendor and device of the system's list and of
// the fixtures, for ids no list holds, and for lists that are not plain (which libpci then
// reads itself). A name that changed would change the machine signature.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/pci_names.h"
#include "support/test_env.h"

namespace {

using q7::platform::pci::PciIdPair;

const std::string kSystemList = "/usr/share/misc/pci.ids";

// Every (vendor, device) of a list's text, plus ids it does not hold.
std::vector<PciIdPair> idsOf(const std::string& text) {
    std::vector<PciIdPair> ids;
    unsigned vendor = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        unsigned id = 0;
        if (line.size() > 5 && line[0] != '\t' && line[0] != '#' && line[0] != 'C' &&
            std::sscanf(line.c_str(), "%4x", &id) == 1)
            vendor = id;
        else if (line.size() > 6 && line[0] == '\t' && line[1] != '\t' &&
                 std::sscanf(line.c_str() + 1, "%4x", &id) == 1)
            ids.push_back({static_cast<uint16_t>(vendor), static_cast<uint16_t>(id)});
    }
    for (PciIdPair absent : {PciIdPair{0x8086, 0xfffe}, PciIdPair{0xfffe, 0x0001},
                             PciIdPair{0x0000, 0x0000}, PciIdPair{0x10ec, 0x8168}})
        ids.push_back(absent);
    return ids;
}

void expectSameNames(const std::string& list, const std::vector<PciIdPair>& ids) {
    const std::vector<std::string> names = q7::platform::pci::deviceNames(list, ids);
    const std::vector<std::string> reference = q7::platform::pci::libpciDeviceNames(list, ids);
    ASSERT_EQ(names.size(), ids.size()) << list;
    ASSERT_EQ(reference.size(), ids.size()) << list;
    size_t differing = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (names[i] != reference[i] && ++differing <= 5) {
            ADD_FAILURE() << list << ": " << std::hex << ids[i].vendor << ":" << ids[i].device
                          << " gives \"" << names[i] << "\", libpci \"" << reference[i] << "\"";
        }
    }
    EXPECT_EQ(differing, 0u) << list;
}

TEST(PciNames, SystemListAsLibpciNamesIt) {
    q7test::ThrowawayHome home;
    const std::string text = q7test::readText(kSystemList);
    ASSERT_FALSE(text.empty()) << "the system's pci.ids is installed with the build dependencies";
    const std::vector<PciIdPair> ids = idsOf(text);
    expectSameNames(kSystemList, ids);
    // The system's list as libpci finds it by itself, and its plain reading taken up.
    expectSameNames("", ids);
    std::vector<std::string> names;
    EXPECT_TRUE(q7::platform::pci::namesFromPlainList(text, ids, names))
        << "the system's list is read in one pass, not loaded whole";
}

TEST(PciNames, FixtureAndOddListsAsLibpciNamesThem) {
    q7test::ThrowawayHome home;
    const std::string fixture =
        q7test::readText(std::string(Q7_TEST_FIXTURES) + "/identity/pci.ids");
    ASSERT_FALSE(fixture.empty());
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string sample = q7test::readText(kSystemList).substr(0, 200000);
    const std::string lastVendor = sample.substr(0, sample.rfind("\n", sample.rfind("\n") - 1));
    const Case cases[] = {
        {"fixture", fixture},
        {"fixture with its vendors in order",
         fixture.substr(fixture.find("10ec")) + fixture.substr(0, fixture.find("10ec"))},
        {"a prefix of the system's list", lastVendor + "\n"},
        {"a line libpci refuses after several buffers of the list",
         lastVendor + "\n# " + std::string(1100, 'c') + "\n"},
        {"no final line feed", fixture.substr(0, fixture.size() - 1)},
        {"carriage returns",
         [&] {
             std::string t;
             for (char c : fixture) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return t;
         }()},
        {"trailing blank", "8086  V\n\t10d3  Name with a blank \n"},
        {"trailing tab", "8086  V\n\t10d3  Name\t\n"},
        {"upper-case hex", "8086  V\n\t10D3  Upper\n"},
        {"one blank before the name", "8086  V\n\t10d3 Name\n"},
        {"a tab before the name", "8086  V\n\t10d3\tName\n"},
        {"three blanks before the name", "8086  V\n\t10d3   Name\n"},
        {"duplicate device", "8086  V\n\t10d3  First\n\t10d3  Second\n"},
        {"devices out of order", "8086  V\n\t15b7  B\n\t10d3  A\n"},
        {"duplicate vendor", "8086  V\n\t10d3  A\n8086  V again\n\t15b7  B\n"},
        {"vendors out of order", "10ec  R\n\t8168  E\n8086  V\n\t10d3  A\n"},
        {"subsystem without a device", "8086  V\n\t\t1028 0001  S\n\t10d3  A\n"},
        {"subsystems", "8086  V\n\t10d3  A\n\t\t1028 0001  S1\n\t\t1028 0002  S2\n\t15b7  B\n"},
        {"subsystems out of order", "8086  V\n\t10d3  A\n\t\t1028 0002  S2\n\t\t1028 0001  S1\n"},
        {"classes", fixture + "C 02  Network controller\n\t00  Ethernet controller\n\t\t01  x\n"},
        {"an unknown block", fixture + "X 01  Something\n\t0001  Inside\n"},
        {"a generic subsystem block", fixture + "S 8086\n\t0001  Generic\n"},
        {"indented comment", "8086  V\n\t# note\n\t10d3  A\n"},
        {"blank-only line", "8086  V\n \n\t10d3  A\n"},
        {"empty name", "8086  V\n\t10d3  \n"},
        {"deeper nesting", "8086  V\n\t10d3  A\n\t\t1028 0001  S\n\t\t\t0001  T\n"},
        {"a NUL", std::string("8086  V\n\t10d3  A\0B\n", 19)},
        {"non-ASCII name", "8086  V\n\t10d3  Caf\xc3\xa9 \xe4\xb8\xad\n"},
        {"a long name", "8086  V\n\t10d3  " + std::string(300, 'n') + "\n"},
        {"a very long line", "8086  V\n\t10d3  " + std::string(2000, 'n') + "\n"},
        {"a long comment", "# " + std::string(1100, 'c') + "\n8086  V\n\t10d3  A\n"},
        {"a comment just under the line limit",
         "# " + std::string(1019, 'c') + "\n8086  V\n\t10d3  A\n"},
        {"gzip bytes", std::string("\x1f\x8b\x08\x00", 4)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = home.temp() + "/pci.ids";
        ASSERT_TRUE(q7test::writeText(path, c.text));
        expectSameNames(path, idsOf(c.text + "\n8086  V\n\t10d3  x\n\t15b7  y\n"));
    }
    // A list that is missing.
    expectSameNames(home.temp() + "/missing/pci.ids", idsOf(fixture));
}

// A file is read a buffer at a time: the pieces may end anywhere, in a line, between its
// line feed and the next, or after a line cut short by the end of the list.
TEST(PciNames, ListReadInPiecesAsWhole) {
    const std::string fixture =
        q7test::readText(std::string(Q7_TEST_FIXTURES) + "/identity/pci.ids");
    const std::string system = q7test::readText(kSystemList);
    ASSERT_FALSE(fixture.empty());
    ASSERT_FALSE(system.empty());
    const std::string longLine = "8086  V\n\t10d3  " + std::string(600, 'n') + "\n";
    const std::string lists[] = {fixture,
                                 system.substr(0, system.find('\n', 30000) + 1),
                                 fixture.substr(0, fixture.size() - 1),
                                 "8086  V\n\t10d3  A\n\t10d3  B\n",
                                 longLine,
                                 std::string("8086  V\n\t10d3  A\rB\n"),
                                 ""};
    for (const std::string& list : lists) {
        const std::vector<PciIdPair> ids = idsOf(list);
        std::vector<std::string> whole;
        const bool plain = q7::platform::pci::namesFromPlainList(list, ids, whole);
        for (size_t size : {1u, 2u, 5u, 13u, 64u, 4096u}) {
            SCOPED_TRACE("pieces of " + std::to_string(size) + " of a list of " +
                         std::to_string(list.size()));
            q7::platform::pci::PlainListReader reader(ids);
            for (size_t at = 0; at < list.size(); at += size)
                reader.read(std::string_view(list).substr(at, size));
            std::vector<std::string> names;
            EXPECT_EQ(reader.finish(names), plain);
            EXPECT_EQ(names, plain ? whole : std::vector<std::string>());
        }
    }
}

}  // namespace
