// The user-specific identity setting through references: where the store goes (the local
// folder, or the roaming one with a link left behind), and the user key table that pins
// key1 and key2 to the seeds of the first machine.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "crypt/crypt_test_support.h"
#include "identity/disk_serials.h"

#include "platform/files.h"
#include "platform/last_error.h"
#include "store/key_set.h"
#include "store_api_support.h"

namespace {

using q7::store::currentKeys;
using q7storeapitest::Ref;
using q7storeapitest::shell;

bool isLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool refuseLinks(const std::string&, const std::string&) {
    q7::platform::setLastError(EPERM);
    return false;
}

class IdentitySetting : public q7storeapitest::StoreApiTest {
  protected:
    void TearDown() override {
        q7::platform::setSymbolicLinkCreatorForTesting(nullptr);
        StoreApiTest::TearDown();
    }
    std::string location() {
        Ref ref = open();
        return ref ? ref->location : std::string("<no reference>");
    }
};

TEST_F(IdentitySetting, TheStoreStaysLocalUnlessTheSettingIsExactlyOne) {
    for (const char* text : {"0", "1 ", "01", ""}) {
        setSetting(text);
        EXPECT_EQ(location(), localStore()) << '"' << text << '"';
        EXPECT_FALSE(q7test::exists(home.configHome() + "/Zelbo")) << "no roaming folder";
    }
}

TEST_F(IdentitySetting, TurnedOnTheStoreMovesToTheRoamingFolderAndStaysThere) {
    ASSERT_EQ(set("k", "travels along"), 0);
    setSetting("1");
    EXPECT_EQ(location(), roamingStore());
    EXPECT_TRUE(isLink(localStore()));
    EXPECT_FALSE(q7test::exists(localStore() + "_bkp"));
    std::string value;
    EXPECT_EQ(get("k", value), 0);
    EXPECT_EQ(value, "travels along");
    // With the link in place, the next reference finds the roaming store again.
    EXPECT_EQ(location(), roamingStore());
    EXPECT_EQ(shell(home, roamingStore(), "SELECT count(*) FROM vlt_data_v2;"), "1");
}

TEST_F(IdentitySetting, ARefusedLinkRevertsEverythingAndTheStoreStaysLocal) {
    ASSERT_EQ(set("k", "stays"), 0);
    setSetting("1");
    q7::platform::setSymbolicLinkCreatorForTesting(refuseLinks);
    EXPECT_EQ(location(), localStore());
    EXPECT_FALSE(isLink(localStore()));
    EXPECT_FALSE(q7test::exists(roamingStore()));
    EXPECT_FALSE(q7test::exists(localStore() + "_bkp"));
    std::string value;
    EXPECT_EQ(get("k", value), 0);
    EXPECT_EQ(value, "stays");
}

TEST_F(IdentitySetting, ALinkThisLibraryDidNotMakeIsNotFollowed) {
    ASSERT_EQ(set("k", "mine"), 0);
    const std::string elsewhere = home.root() + "/elsewhere.db";
    ASSERT_TRUE(q7test::writeText(elsewhere, "planted"));
    q7test::makeDirs(home.configHome() + "/Zelbo/Vantu");
    ASSERT_EQ(::symlink(elsewhere.c_str(), roamingStore().c_str()), 0);
    setSetting("1");
    EXPECT_EQ(location(), localStore());
    EXPECT_EQ(q7test::readText(elsewhere), "planted");
    std::string value;
    EXPECT_EQ(get("k", value), 0);
    EXPECT_EQ(value, "mine");
}

// The first reference creates the table (empty: status 8); the next saves UIDA and UIDB
// when it opens the store and from then on key1 and key2 come from them. A new process on a
// machine with other drives then derives the same keys and reads what the first one wrote.
TEST_F(IdentitySetting, TheUserKeyTablePinsKey1AndKey2) {
    install("disks");
    install("one_adapter");
    setSetting("1");
    location();
    EXPECT_EQ(shell(home, roamingStore(), "SELECT count(*) FROM vlt_user;"), "0");
    EXPECT_NE(logText().find("Keys not generated from User data table, 8"), std::string::npos);
    const auto hardware = currentKeys();
    location();
    EXPECT_EQ(shell(home, roamingStore(), "SELECT key FROM vlt_user ORDER BY key;"), "UIDA\nUIDB");
    EXPECT_NE(logText().find("Using Keys from user data table"), std::string::npos);
    EXPECT_EQ(currentKeys()->key1, hardware->key1);
    EXPECT_EQ(currentKeys()->key2, hardware->key2);
    ASSERT_EQ(set("k", "pinned"), 0);

    namespace fs = std::filesystem;
    fs::remove_all(home.systemRoot());
    install("disks_nvme");
    install("one_adapter");
    fs::remove_all(home.systemRoot() + "/sys/class/block/vda");  // only the other drives
    int status = -1;
    const std::string out = q7test::commandOutput(
        "/proc/" + std::to_string(::getpid()) +
            "/exe --gtest_also_run_disabled_tests "
            "--gtest_filter=IdentitySettingChild.DISABLED_ReadsWithThePinnedKeys",
        status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("key1 " + q7test::lowerHex(hardware->key1) + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("key2 " + q7test::lowerHex(hardware->key2) + "\n"), std::string::npos);
    EXPECT_NE(out.find("hardware key1 differs\n"), std::string::npos) << "other drives";
    EXPECT_NE(out.find("value pinned\n"), std::string::npos);
    EXPECT_EQ(shell(home, roamingStore(), "SELECT count(*) FROM vlt_user;"), "2")
        << "the first seeds stay";
}

// Run by the test above as a new process in its home; prints what it found.
TEST(IdentitySettingChild, DISABLED_ReadsWithThePinnedKeys) {
    q7::platform::user::setUserNameSourceForTesting(q7storeapitest::alice);
    q7::platform::cpuid::setBrandSourceForTesting(q7storeapitest::noBrand);
    std::string value;
    ASSERT_EQ(q7storeapitest::StoreApiTest::get("k", value), 0);
    const auto keys = currentKeys();
    std::printf("key1 %s\nkey2 %s\nvalue %s\n", q7test::lowerHex(keys->key1).c_str(),
                q7test::lowerHex(keys->key2).c_str(), value.c_str());
    q7::crypt::CryptEngine engine;
    std::string lastDrive;
    ASSERT_TRUE(q7::identity::getHardDiskSerialNumber(false));
    ASSERT_TRUE(engine.generateKey(lastDrive, q7::identity::diskSerialList().back()));
    if (lastDrive != keys->key1)
        std::printf("hardware key1 differs\n");
    std::fflush(stdout);
}

}  // namespace
