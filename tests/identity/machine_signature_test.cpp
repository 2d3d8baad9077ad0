// GenerateMachineSignature on fixture system roots. Expected signatures come from
// tests/fixtures/identity/identity_vectors.py, an implementation written apart from this code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "identity/fixture_tools.h"
#include "identity/identity_digest.h"
#include "identity/machine_signature.h"
#include "platform/com.h"
#include "platform/cpuid.h"
#include "support/test_env.h"

namespace {

using q7::identity::GenerateMachineSignature;
using q7::identity::identityDigest;
namespace com = q7::platform::com;
namespace cpuid = q7::platform::cpuid;

constexpr char kOneAdapter[] = "8000lfviarnVxIzFtSXp4T+kDQn6h23A";
constexpr char kOneAdapterNoDmi[] = "8000lfviarnVxIzFkYK/kYK/5yV1h23A";
constexpr char kNoNetwork[] = "8000WviAoQZJWviAmlIsI9xccGvlkYK/";

bool noBrand(std::string&) {
    return false;
}
bool paddedBrand(std::string& out) {
    out = "   Example CPU 3000 @ 3.00GHz";
    return true;
}
bool blankBrand(std::string& out) {
    out = "      ";
    return true;
}

std::string signature() {
    std::string text;
    EXPECT_TRUE(GenerateMachineSignature(text));
    return text;
}

bool isFallbackForm(const std::string& text) {
    if (text.size() != 32 || text.compare(0, 4, "F000") != 0)
        return false;
    for (size_t i = 4; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

class MachineSignature : public ::testing::Test {
  protected:
    void SetUp() override { cpuid::setBrandSourceForTesting(noBrand); }
    void TearDown() override { cpuid::setBrandSourceForTesting(nullptr); }

    std::string dmi(const std::string& name) const {
        return home.systemRoot() + "/sys/class/dmi/id/" + name;
    }

    q7test::ThrowawayHome home;
};

TEST_F(MachineSignature, MatchesTheIndependentlyComputedSignature) {
    q7test::installSystemFixture(home, "one_adapter");
    EXPECT_EQ(signature(), kOneAdapter);
    EXPECT_EQ(signature(), kOneAdapter);  // an unchanged machine answers the same
}

TEST_F(MachineSignature, ConcurrentCallsAgree) {
    q7test::installSystemFixture(home, "one_adapter");
    std::vector<std::string> results(6);
    std::vector<std::thread> threads;
    for (std::string& result : results) {
        threads.emplace_back([&result] { GenerateMachineSignature(result); });
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& result : results) EXPECT_EQ(result, kOneAdapter);
}

TEST_F(MachineSignature, NoNetworkDeviceDigestsThePlaceholders) {
    q7test::installSystemFixture(home, "no_network");
    const std::string text = signature();
    EXPECT_EQ(text, kNoNetwork);
    EXPECT_EQ(text.substr(4, 8), identityDigest("none", 8));
    EXPECT_EQ(text.substr(12, 4), identityDigest("none", 4));
}

TEST_F(MachineSignature, SerialPlaceholdersAndLimits) {
    q7test::installSystemFixture(home, "one_adapter");
    struct Case {
        const char* label;
        std::string fileText;  // nullopt-like: "<missing>" removes the files
        std::string digested;
    };
    const std::string longSerial(300, 'S');
    const Case cases[] = {
        {"empty", "", "empty"},
        {"one blank", " ", "empty"},
        {"one blank and a line feed", " \n", "empty"},
        {"two blanks stay", "  ", "  "},
        {"leading blanks stay", "  SN-1", "  SN-1"},
        {"cut at 255 bytes", longSerial, longSerial.substr(0, 255)},
        {"missing file", "<missing>", "empty"},
    };
    for (const Case& c : cases) {
        for (const char* file : {"board_serial", "product_serial"}) {
            if (c.fileText == "<missing>") {
                ::unlink(dmi(file).c_str());
            } else {
                ASSERT_TRUE(q7test::writeText(dmi(file), c.fileText));
            }
        }
        const std::string text = signature();
        EXPECT_EQ(text.substr(16, 4), identityDigest(c.digested, 4)) << c.label;
        EXPECT_EQ(text.substr(20, 8), identityDigest(c.digested, 8)) << c.label;
    }
}

TEST_F(MachineSignature, UnreadableDmiFilesCountAsEmpty) {
    q7test::installSystemFixture(home, "one_adapter");
    ASSERT_EQ(::chmod(dmi("board_serial").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dmi("product_serial").c_str(), 0), 0);
    const int status = q7test::runUnprivileged([] {
        std::string text;
        GenerateMachineSignature(text);
        return text == kOneAdapterNoDmi ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(MachineSignature, ProcessorBrandWinsOverCpuinfoWithoutLeadingBlanks) {
    q7test::installSystemFixture(home, "one_adapter");
    cpuid::setBrandSourceForTesting(paddedBrand);
    EXPECT_EQ(signature().substr(28, 4), identityDigest("Example CPU 3000 @ 3.00GHz", 4));
    cpuid::setBrandSourceForTesting(blankBrand);
    EXPECT_EQ(signature().substr(28, 4), identityDigest("empty", 4));
}

TEST_F(MachineSignature, WithoutSystemInformationEveryCallGivesANewFallback) {
    // The throwaway system root is empty: no sys/class to read.
    const std::string first = signature();
    const std::string second = signature();
    EXPECT_TRUE(isFallbackForm(first)) << first;
    EXPECT_TRUE(isFallbackForm(second)) << second;
    EXPECT_NE(first, second);
    EXPECT_TRUE(q7::identity::isFallbackSignature(first));
}

TEST_F(MachineSignature, ARealSignatureIsNoFallback) {
    q7test::installSystemFixture(home, "one_adapter");
    EXPECT_FALSE(q7::identity::isFallbackSignature(signature()));
}

TEST_F(MachineSignature, UnreadableSysClassGivesTheFallback) {
    q7test::installSystemFixture(home, "one_adapter");
    ASSERT_EQ(::chmod((home.systemRoot() + "/sys/class").c_str(), 0), 0);
    const int status = q7test::runUnprivileged([] {
        std::string text;
        GenerateMachineSignature(text);
        return isFallbackForm(text) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(MachineSignature, LeavesTheComponentRuntimeAsItFoundIt) {
    q7test::installSystemFixture(home, "one_adapter");
    EXPECT_EQ(com::initCount(), 0);
    EXPECT_EQ(signature(), kOneAdapter);
    EXPECT_EQ(com::initCount(), 0);

    // Already initialised in the other model: the signature is still computed, and the
    // caller's initialisation is not undone.
    ASSERT_EQ(com::initialize(com::Apartment::SingleThreaded), com::S_OK);
    EXPECT_EQ(signature(), kOneAdapter);
    EXPECT_EQ(com::initCount(), 1);
    com::uninitialize();
}

}  // namespace
