// The move of the store to the roaming folder when the user-specific identity setting
// turns on, seen through references as the preferences manager makes them: what stands at
// the roaming path, what an earlier move or a killed writer left at the local path, a
// store moved under an open connection, and processes that start together while the
// setting turns on. After each case every value written before reads back.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "store_api_support.h"

namespace {

using q7storeapitest::Ref;
using q7storeapitest::shell;
using Values = std::map<std::string, std::string>;

bool isLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string linkTarget(const std::string& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

class RoamingMove : public q7storeapitest::StoreApiTest {
  public:
    using q7storetest::StoreKeysTest::home;  // the cases' planting steps use it
    std::string roamingFolder() const { return home.configHome() + "/Zelbo/Vantu"; }

    void setAll(const Values& values) {
        for (const auto& [key, value] : values) ASSERT_EQ(set(key, value), 0) << key;
    }
    // Empty when every key reads back its value.
    std::string wrongValues(const Values& values) {
        std::string wrong;
        for (const auto& [key, value] : values) {
            std::string found;
            const int result = get(key, found);
            if (result != 0 || found != value)
                wrong += key + "=" + (result != 0 ? "<" + std::to_string(result) + ">" : found) +
                         " (wanted " + value + ") ";
        }
        return wrong;
    }
    // Moves the local store (written with the setting off) to the roaming path, as if it
    // had come with the roaming profile.
    void localStoreBecomesRoaming() {
        q7test::makeDirs(roamingFolder());
        ASSERT_EQ(::rename(localStore().c_str(), roamingStore().c_str()), 0);
        ::unlink((localStore() + ".lock").c_str());
    }
    std::string integrity(const std::string& db) {
        return shell(home, db, "PRAGMA integrity_check;");
    }
    // Each case of a table starts without stores and sees only its own log lines (the
    // process keeps one log file).
    void startCase() {
        std::filesystem::remove_all(home.dataHome() + "/Zelbo");
        std::filesystem::remove_all(home.configHome() + "/Zelbo");
        std::filesystem::remove(home.registryRoot() +
                                "/HKEY_LOCAL_MACHINE/SOFTWARE/Zelbo/Identity/"
                                "UserSpecificIdentity/Enabled");
        logStart_ = logText().size();
    }
    std::string caseLog() const { return logText().substr(logStart_); }

  private:
    size_t logStart_ = 0;
};

// What may stand at the roaming path when the setting turns on, with a local store that
// holds "both" = "local" and "mine" = "local only".
TEST_F(RoamingMove, WhatStandsAtTheRoamingPath) {
    enum class Expect { kMoved, kRefused };
    struct Case {
        const char* label;
        // Puts something at the roaming path (the local store is written after it).
        void (*plant)(RoamingMove& test);
        Expect expect;
        const char* wantBoth;  // the value of "both" afterwards
        bool roamingSetAside;  // vlt.db.bad in the roaming folder afterwards
        bool localSetAside;    // vlt.db.bad in the local folder afterwards
        const char* logged;    // a message the log must hold
    };
    const Case cases[] = {
        {"nothing", [](RoamingMove&) {}, Expect::kMoved, "local", false, false,
         "Successfully created migrated vlt.db to new location"},
        {"a sound store of ours with the same value",
         [](RoamingMove& t) {
             t.setAll({{"both", "local"}, {"theirs", "roaming only"}});
             t.localStoreBecomesRoaming();
         },
         Expect::kMoved, "local", false, false,
         "Successfully created migrated vlt.db to new location"},
        {"a sound store of ours with another value at the same address",
         [](RoamingMove& t) {
             t.setAll({{"both", "roaming"}, {"theirs", "roaming only"}});
             t.localStoreBecomesRoaming();
         },
         Expect::kMoved, "roaming", false, true,
         "The local vlt.db holds other values where the roaming one answers, it is kept aside"},
        {"an empty file",
         [](RoamingMove& t) { ASSERT_TRUE(q7test::writeText(t.roamingStore(), "")); },
         Expect::kMoved, "local", true, false,
         "Successfully created migrated vlt.db to new location"},
        {"a damaged file",
         [](RoamingMove& t) {
             ASSERT_TRUE(q7test::writeText(t.roamingStore(), std::string(4096, 'x')));
         },
         Expect::kMoved, "local", true, false,
         "Successfully created migrated vlt.db to new location"},
        {"a database without our tables",
         [](RoamingMove& t) {
             q7test::makeDirs(t.roamingFolder());
             ASSERT_EQ(shell(t.home, t.roamingStore(),
                             "CREATE TABLE other(a); INSERT INTO other "
                             "VALUES (1);"),
                       "");
         },
         Expect::kMoved, "local", true, false,
         "Successfully created migrated vlt.db to new location"},
        {"a link",
         [](RoamingMove& t) {
             ASSERT_TRUE(q7test::writeText(t.home.root() + "/elsewhere.db", "planted"));
             q7test::makeDirs(t.roamingFolder());
             ASSERT_EQ(
                 ::symlink((t.home.root() + "/elsewhere.db").c_str(), t.roamingStore().c_str()), 0);
         },
         Expect::kRefused, "local", false, false, nullptr},
        {"a FIFO",
         [](RoamingMove& t) {
             q7test::makeDirs(t.roamingFolder());
             ASSERT_EQ(::mkfifo(t.roamingStore().c_str(), 0600), 0);
         },
         Expect::kRefused, "local", false, false, nullptr},
        {"a folder", [](RoamingMove& t) { q7test::makeDirs(t.roamingStore()); }, Expect::kRefused,
         "local", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        startCase();
        c.plant(*this);
        setAll({{"both", "local"}, {"mine", "local only"}});
        setSetting("1");
        const std::string location = [&] {
            Ref ref = open();
            return ref ? ref->location : std::string();
        }();
        Values wanted = {{"both", c.wantBoth}, {"mine", "local only"}};
        if (c.expect == Expect::kMoved) {
            EXPECT_EQ(location, roamingStore());
            EXPECT_EQ(linkTarget(localStore()), roamingStore());
            EXPECT_EQ(integrity(roamingStore()), "ok");
            if (std::string(c.label).find("sound store") != std::string::npos)
                wanted["theirs"] = "roaming only";
        } else {
            EXPECT_EQ(location, localStore());
            EXPECT_FALSE(isLink(localStore()));
            EXPECT_NE(caseLog().find("migration refused"), std::string::npos);
        }
        EXPECT_EQ(wrongValues(wanted), "");
        EXPECT_EQ(q7test::exists(roamingStore() + ".bad"), c.roamingSetAside);
        EXPECT_EQ(q7test::exists(localStore() + ".bad"), c.localSetAside);
        if (c.localSetAside) {
            EXPECT_EQ(shell(home, localStore() + ".bad", "SELECT count(*) FROM vlt_data_v2;"), "2")
                << "the local store's values are kept aside";
        }
        if (c.logged) {
            EXPECT_NE(caseLog().find(c.logged), std::string::npos) << c.logged;
        }
        EXPECT_FALSE(q7test::exists(localStore() + "_bkp"));
        EXPECT_EQ(caseLog().find("Failed to Restore the Backup File"), std::string::npos);
    }
}

// What an earlier move or a killed writer left at the local path.
TEST_F(RoamingMove, WhatStandsAtTheLocalPath) {
    struct Case {
        const char* label;
        // Runs after the values were written with the setting off.
        void (*leave)(RoamingMove& test);
    };
    const Case cases[] = {
        {"a store only", [](RoamingMove&) {}},
        {"a hot journal of a writer killed in its transaction",
         [](RoamingMove& t) {
             const std::string db = t.localStore();
             const int status = q7test::runInChild([&] {
                 sqlite3* handle = nullptr;
                 sqlite3_open(db.c_str(), &handle);
                 // A small cache makes the transaction write its pages into the file.
                 sqlite3_exec(handle,
                              "PRAGMA cache_size=1; BEGIN; UPDATE vlt_data_v2 SET value='torn'; "
                              "UPDATE vlt_data SET value='torn'; CREATE TABLE filler(a); "
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                              "WHERE i<2000) INSERT INTO filler SELECT randomblob(500) FROM n;",
                              nullptr, nullptr, nullptr);
                 ::kill(::getpid(), SIGKILL);
                 return 1;
             });
             EXPECT_EQ(status, -1);
             ASSERT_TRUE(q7test::exists(db + "-journal"));
         }},
        {"a backup of an older move that stopped before its link",
         [](RoamingMove& t) {
             ASSERT_EQ(::rename(t.localStore().c_str(), (t.localStore() + "_bkp").c_str()), 0);
         }},
        {"the link of an earlier move and its stale backup",
         [](RoamingMove& t) {
             t.localStoreBecomesRoaming();
             ASSERT_EQ(::symlink(t.roamingStore().c_str(), t.localStore().c_str()), 0);
             ASSERT_TRUE(q7test::writeText(t.localStore() + "_bkp", "stale"));
         }},
        {"the link of an earlier move and a stale backup link",
         [](RoamingMove& t) {
             t.localStoreBecomesRoaming();
             ASSERT_EQ(::symlink(t.roamingStore().c_str(), t.localStore().c_str()), 0);
             ASSERT_EQ(::symlink(t.roamingStore().c_str(), (t.localStore() + "_bkp").c_str()), 0);
         }},
    };
    const Values values = {{"a", "first"}, {"b", "second"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        startCase();
        setAll(values);
        c.leave(*this);
        setSetting("1");
        EXPECT_EQ(wrongValues(values), "");
        EXPECT_EQ(linkTarget(localStore()), roamingStore());
        EXPECT_EQ(integrity(roamingStore()), "ok");
        EXPECT_FALSE(q7test::exists(localStore() + "_bkp")) << "removed once the move is done";
        EXPECT_FALSE(isLink(localStore() + "_bkp"));
        EXPECT_FALSE(q7test::exists(roamingStore() + "-journal"));
        // With the setting off again, the local path still leads to the same values.
        setSetting("0");
        EXPECT_EQ(wrongValues(values), "");
    }
}

// Refusing another user's files runs as an unprivileged user with root's files planted.
TEST_F(RoamingMove, AnotherUsersFilesStopTheMoveAndStayUntouched) {
    if (!q7test::runningAsRoot())
        GTEST_SKIP() << "files of another user need root (CI runs as root)";
    struct Case {
        const char* label;
        bool atRoaming;  // root's file at the roaming path; else root's backup beside a link
    };
    for (const Case c : {Case{"root's file at the roaming path", true},
                         Case{"root's backup beside the link of an earlier move", false}}) {
        SCOPED_TRACE(c.label);
        startCase();
        q7test::makeDirs(home.dataHome() + "/Zelbo/Vantu");
        q7test::makeDirs(roamingFolder());
        home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
        const std::string planted = c.atRoaming ? roamingStore() : localStore() + "_bkp";
        ASSERT_TRUE(q7test::writeText(planted, "root's"));
        ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
        if (!c.atRoaming) {
            ASSERT_EQ(::symlink(roamingStore().c_str(), localStore().c_str()), 0);
            ASSERT_EQ(::lchown(localStore().c_str(), q7test::kNobodyUid, q7test::kNobodyGid), 0);
        }
        setSetting("1");
        const std::string local = localStore();
        const std::string roaming = roamingStore();
        const bool atRoaming = c.atRoaming;
        const int failures = q7test::runUnprivileged([&]() -> int {
            q7::log::initializeLibraryLogging();
            int out = 0;
            if (set("k", "kept") != 0)
                out |= 1;
            std::string value;
            if (get("k", value) != 0 || value != "kept")
                out |= 2;
            Ref ref = open();
            if (!ref || ref->location != (atRoaming ? local : roaming))
                out |= 4;
            return out;
        });
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(q7test::readText(planted), "root's");
        struct stat st;
        ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        if (c.atRoaming) {
            EXPECT_FALSE(isLink(localStore()));
            EXPECT_NE(caseLog().find("is not a file of the current user, migration refused"),
                      std::string::npos);
        }
    }
}

// A store moved under an open connection, by a process that did not wait for it: the next
// write opens the store again at its path and lands in the moved store; it is no permission
// problem and the move's link stays.
TEST_F(RoamingMove, AConnectionThatMeetsAMovedStoreOpensItAgain) {
    ASSERT_EQ(set("before", "1"), 0);
    Ref held = open();
    ASSERT_NE(held, nullptr);
    // The move as another process would make it: a new file at the roaming path, and the
    // local path replaced by the link in one rename.
    q7test::makeDirs(roamingFolder());
    ASSERT_EQ(shell(home, localStore(), ".backup '" + roamingStore() + "'"), "");
    const std::string temporary = localStore() + ".swap";
    ASSERT_EQ(::symlink(roamingStore().c_str(), temporary.c_str()), 0);
    ASSERT_EQ(::rename(temporary.c_str(), localStore().c_str()), 0);

    EXPECT_EQ(vlt_setValueForKey(held.get(), "VRMT", "app", "after", "2"), 0);
    held.reset();
    EXPECT_EQ(shell(home, roamingStore(), "SELECT count(*) FROM vlt_data_v2 WHERE key='after';"),
              "1");
    EXPECT_EQ(linkTarget(localStore()), roamingStore());
    EXPECT_FALSE(q7test::exists(localStore() + ".bad"));
    EXPECT_FALSE(q7test::exists(roamingStore() + ".bad"));
    EXPECT_EQ(caseLog().find("Permission issue while setting value in database"),
              std::string::npos);
    EXPECT_NE(caseLog().find("vlt.db was moved while it was open"), std::string::npos);
    setSetting("1");
    EXPECT_EQ(wrongValues({{"before", "1"}, {"after", "2"}}), "");
}

// Processes that start together while the setting turns on, each writing its own keys
// and one shared key, then reading all of them back.
TEST_F(RoamingMove, ProcessesStartingTogetherLoseNoAcknowledgedWrite) {
    setAll({{"old", "before the move"}});
    setSetting("1");
    const int processes = 4;
    const int writes = 10;
    const std::string acks = home.root() + "/acks";
    const std::vector<int> statuses = q7test::runTogether(processes, [&](int index) {
        q7::log::initializeLibraryLogging();
        for (int i = 0; i < writes; ++i) {
            const std::string key = "p" + std::to_string(index) + "." + std::to_string(i);
            if (set(key, "v" + std::to_string(i)) != 0)
                return 1;
            const std::string line = key + "\n";
            const int fd = ::open(acks.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
            (void)!::write(fd, line.data(), line.size());
            ::close(fd);
        }
        return 0;
    });
    for (int index = 0; index < processes; ++index) EXPECT_EQ(statuses[index], 0) << index;
    Values wanted = {{"old", "before the move"}};
    std::istringstream in(q7test::readText(acks));
    for (std::string key; std::getline(in, key);) wanted[key] = "v" + key.substr(key.find('.') + 1);
    EXPECT_EQ(wanted.size(), 1u + processes * writes);
    EXPECT_EQ(wrongValues(wanted), "");
    EXPECT_EQ(linkTarget(localStore()), roamingStore());
    const std::string log = caseLog();
    size_t moves = 0;
    for (size_t at = 0;
         (at = log.find("Successfully created migrated vlt.db", at)) != std::string::npos; ++at)
        ++moves;
    EXPECT_EQ(moves, 1u) << log;
    EXPECT_EQ(log.find("Failed to Restore the Backup File"), std::string::npos);
    EXPECT_EQ(log.find("Permission issue"), std::string::npos);
    EXPECT_FALSE(q7test::exists(localStore() + ".bad"));
    EXPECT_FALSE(q7test::exists(roamingStore() + ".bad"));
}

}  // namespace
