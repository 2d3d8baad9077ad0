// The store's location and its migration to the roaming folder: the setting, the local
// path, the copy with its backup and link, every revert, and links or folders that this
// library did not make.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/utf.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "store/store_location.h"
#include "store_keys_support.h"

namespace {

using namespace q7::store;

bool refuseLinks(const std::string&, const std::string&) {
    q7::platform::setLastError(EPERM);
    return false;
}

bool isLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string linkTarget(const std::string& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// A small store with our data table (empty) and a table t that holds text.
bool writeStore(const std::string& path, const std::string& text) {
    q7test::makeDirs(path.substr(0, path.rfind('/')));
    sqlite3* db = nullptr;
    const std::string sql =
        "CREATE TABLE vlt_data(domain, subDomain, key, value); CREATE TABLE t(v); INSERT INTO t "
        "VALUES ('" +
        text + "');";
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::string readStore(const std::string& path) {
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "SELECT v FROM t",
            [](void* out, int, char** values, char**) {
                static_cast<std::string*>(out)->assign(values[0] ? values[0] : "");
                return 0;
            },
            &text, nullptr);
    }
    sqlite3_close(db);
    return text;
}

class StoreLocation : public q7storetest::StoreKeysTest {
  protected:
    void TearDown() override {
        q7::platform::setSymbolicLinkCreatorForTesting(nullptr);
        StoreKeysTest::TearDown();
    }

    std::string localPath() const { return home.dataHome() + "/Zelbo/Vantu/vlt.db"; }
    std::string roamingPath() const { return home.configHome() + "/Zelbo/Vantu/vlt.db"; }
    std::string backupPath() const { return localPath() + "_bkp"; }

    void setSetting(const std::string& fileText) {
        ASSERT_TRUE(q7test::writeText(home.registryRoot() +
                                          "/HKEY_LOCAL_MACHINE/SOFTWARE/Zelbo/Identity/"
                                          "UserSpecificIdentity/Enabled",
                                      fileText));
    }

    // What a reference creation does: read the setting, then compute the location.
    std::string location() {
        setUserSpecificIdentityFlag(vlt_isUserSpecificIdentityEnabled());
        std::string path;
        EXPECT_TRUE(vlt_getDefaultStorePath(path));
        return path;
    }

    int migrate(std::string& outPath) {
        NativeString out;
        const int result = vlt_migrateStoreToRoaming(q7::base::toNative(localPath()), out);
        outPath = q7::base::toUtf8(out);
        return result;
    }
};

TEST_F(StoreLocation, TheSettingIsOnOnlyForTheSingleCharacterOne) {
    struct Case {
        const char* fileText;  // nullptr: no value at all
        bool on;
    };
    const Case cases[] = {
        {nullptr, false},
        {"1", true},
        {"1\n", true},  // the registry stand-in drops one line
                        // feed
        {"1 ", false},
        {"01", false},
        {"0", false},
        {"", false},
        {"true", false},
    };
    for (const Case& c : cases) {
        if (c.fileText)
            setSetting(c.fileText);
        EXPECT_EQ(vlt_isUserSpecificIdentityEnabled(), c.on) << (c.fileText ? c.fileText : "none");
    }
}

TEST_F(StoreLocation, OffMeansTheLocalPathAndNoRoamingFolder) {
    for (const char* off : {"0", "1 ", "01"}) {
        setSetting(off);
        ASSERT_TRUE(q7test::writeText(localPath(), "local store"));
        EXPECT_EQ(location(), localPath()) << off;
        EXPECT_FALSE(q7test::exists(home.configHome() + "/Zelbo")) << off;
        EXPECT_EQ(q7test::readText(localPath()), "local store");
    }
}

TEST_F(StoreLocation, OnMovesTheLocalFileAndLeavesALink) {
    setSetting("1");
    ASSERT_TRUE(writeStore(localPath(), "local store"));
    EXPECT_EQ(location(), roamingPath());
    EXPECT_EQ(readStore(roamingPath()), "local store");
    ASSERT_TRUE(isLink(localPath()));
    EXPECT_EQ(linkTarget(localPath()), roamingPath());
    EXPECT_FALSE(q7test::exists(backupPath()));
    EXPECT_EQ(countMessage(newLines(), "Successfully created migrated vlt.db to new location"), 1u);

    // The next creation finds its own link and only switches to the roaming path.
    ASSERT_TRUE(q7test::writeText(roamingPath(), "roaming store, later"));
    EXPECT_EQ(location(), roamingPath());
    EXPECT_EQ(q7test::readText(roamingPath()), "roaming store, later");
    EXPECT_EQ(linkTarget(localPath()), roamingPath());
    EXPECT_EQ(countMessage(newLines(), "Successfully created migrated vlt.db to new location"), 0u);
}

TEST_F(StoreLocation, OnWithoutAStoreLinksFirst) {
    setSetting("1");
    EXPECT_EQ(location(), roamingPath());
    EXPECT_TRUE(isLink(localPath()));
    EXPECT_EQ(linkTarget(localPath()), roamingPath());
    EXPECT_FALSE(q7test::exists(roamingPath())) << "the store is created later, through the link";
}

TEST_F(StoreLocation, RefusedLinksRevertEverything) {
    q7::platform::setSymbolicLinkCreatorForTesting(refuseLinks);
    setSetting("1");
    ASSERT_TRUE(writeStore(localPath(), "local store"));
    EXPECT_EQ(location(), localPath());
    EXPECT_EQ(readStore(localPath()), "local store");
    EXPECT_FALSE(isLink(localPath()));
    EXPECT_FALSE(q7test::exists(roamingPath()));
    EXPECT_FALSE(q7test::exists(backupPath()));
    const std::vector<q7storetest::LogLine> lines = newLines();
    EXPECT_EQ(
        countMessage(lines, "Failed in creating Symbolic Link with error 1, reverting all changes"),
        1u);
    EXPECT_EQ(countMessage(lines, "Failed in updating location of VLTDb to roaming"), 1u);

    std::string out;
    EXPECT_EQ(migrate(out), kMigrationReverted);
    EXPECT_EQ(out, localPath());
}

TEST_F(StoreLocation, RefusedLinksKeepARoamingFileThatWasThereBefore) {
    q7::platform::setSymbolicLinkCreatorForTesting(refuseLinks);
    ASSERT_TRUE(writeStore(localPath(), "local store"));
    ASSERT_TRUE(writeStore(roamingPath(), "roaming store"));
    std::string out;
    EXPECT_EQ(migrate(out), kMigrationReverted);
    EXPECT_EQ(out, localPath());
    EXPECT_EQ(readStore(localPath()), "local store");
    EXPECT_EQ(readStore(roamingPath()), "roaming store");
}

TEST_F(StoreLocation, RefusedLinksWithoutAStoreKeepTheLocalPath) {
    q7::platform::setSymbolicLinkCreatorForTesting(refuseLinks);
    std::string out;
    EXPECT_EQ(migrate(out), kMigrationReverted);
    EXPECT_EQ(out, localPath());
    EXPECT_FALSE(q7test::exists(localPath()));
    EXPECT_EQ(
        countMessage(newLines(),
                     "Failed in creating Symbolic Link with error 1, returning original path"),
        1u);
}

TEST_F(StoreLocation, LinksThisLibraryDidNotMakeAreNeverFollowed) {
    const std::string victim = home.root() + "/victim.db";
    struct Case {
        const char* label;
        bool linkAtRoaming;  // else at the local path
    };
    for (const Case c : {Case{"planted at the roaming path", true},
                         Case{"foreign link at the local path", false}}) {
        SCOPED_TRACE(c.label);
        q7test::ThrowawayHome caseHome;
        const std::string local = caseHome.dataHome() + "/Zelbo/Vantu/vlt.db";
        const std::string roaming = caseHome.configHome() + "/Zelbo/Vantu/vlt.db";
        ASSERT_TRUE(q7test::writeText(victim, "precious"));
        q7test::makeDirs(caseHome.configHome() + "/Zelbo/Vantu");
        q7test::makeDirs(caseHome.dataHome() + "/Zelbo/Vantu");
        if (c.linkAtRoaming) {
            ASSERT_TRUE(q7test::writeText(local, "local store"));
            ASSERT_EQ(::symlink(victim.c_str(), roaming.c_str()), 0);
        } else {
            ASSERT_EQ(::symlink(victim.c_str(), local.c_str()), 0);
        }
        NativeString out;
        EXPECT_EQ(vlt_migrateStoreToRoaming(q7::base::toNative(local), out), kMigrationNotStarted);
        EXPECT_EQ(q7::base::toUtf8(out), local);
        EXPECT_EQ(q7test::readText(victim), "precious");
        if (c.linkAtRoaming) {
            EXPECT_EQ(q7test::readText(local), "local store");
            EXPECT_FALSE(isLink(local));
            EXPECT_EQ(linkTarget(roaming), victim);
            EXPECT_FALSE(q7test::exists(local + "_bkp"));
        } else {
            EXPECT_EQ(linkTarget(local), victim);
            EXPECT_FALSE(q7test::exists(roaming));
        }
    }
}

TEST_F(StoreLocation, ARoamingFolderOfAnotherUserIsRefused) {
    if (!q7test::runningAsRoot())
        GTEST_SKIP() << "a folder of another user needs root (CI runs as root)";
    ASSERT_TRUE(q7test::writeText(localPath(), "local store"));
    home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    // Root's store folder in nobody's roaming folder, open to everybody.
    const std::string foreign = home.configHome() + "/Zelbo";
    q7test::makeDirs(foreign + "/Vantu");
    for (const std::string& folder : {foreign, foreign + "/Vantu"}) {
        ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    }
    const std::string local = localPath();
    const std::string roaming = roamingPath();
    const int status = q7test::runUnprivileged([&] {
        NativeString out;
        if (vlt_migrateStoreToRoaming(q7::base::toNative(local), out) != kMigrationNotStarted)
            return 1;
        if (q7::base::toUtf8(out) != local)
            return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(q7test::readText(localPath()), "local store");
    EXPECT_FALSE(isLink(localPath()));
    EXPECT_FALSE(q7test::exists(roaming));
}

}  // namespace
