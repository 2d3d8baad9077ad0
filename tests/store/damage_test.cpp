// A damaged store is set aside as vlt.db.bad (with its companions) within one open and a
// new store takes its place; a store that is only held, busy or at a link elsewhere is not.
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "store/store_fixture.h"
#include "store/store_inspection.h"
#include "store/store_recovery.h"

using enum VltStatus;

namespace q7storetest {
namespace {

// A store with one row, closed again.
void makeStore(const std::string& path) {
    // The status starts at -1, so an open that never sets it fails the check. A failed ASSERT here
    // returns from this helper alone, and the calling test runs on.
    VltStatus status{-1};
    RefPtr ref = openAt(path, &status);
    ASSERT_EQ(status, kVldOk);
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "old value"), kVldOk);
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The cast keeps
// the low eight bits of each generated number.
std::string randomBytes(size_t count) {
    std::mt19937 generator(7);
    std::string out(count, '\0');
    for (char& c : out) c = static_cast<char>(generator());
    return out;
}

// One way to spoil the store path. The directory that will hold the path exists before apply runs.
// Set folder when apply leaves a directory there, because the test then has no file bytes to
// compare and looks at the contents and the journal instead.
struct Damage {
    const char* name;
    std::function<void(const std::string& path)> apply;
    bool folder = false;
};

// Each case spoils a path, plants older set-aside files, opens once and then checks three things:
// the new store is empty and usable, the damaged one sits unchanged at .bad, and the older set has
// moved to .bad.1.
TEST_F(StoreTest, DamagedStoreIsSetAsideWithinOneOpen) {
    const std::vector<Damage> damages = {
        {"random bytes",
         [](const std::string& path) { ASSERT_TRUE(writeBytes(path, randomBytes(8192))); }},
        {"truncated",
         [](const std::string& path) {
             makeStore(path);
             // Forty values of 2000 characters make 80,000 characters, so cutting the file to 1000
             // bytes loses nearly all of it. The 100-byte SQLite header survives the cut, which
             // makes this a different kind of damage from the unreadable header below.
             for (int i = 0; i < 40; ++i) {
                 VltStatus status{-1};
                 RefPtr ref = openAt(path, &status);
                 vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k" + std::to_string(i),
                                        std::string(2000, 'x'));
             }
             ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
         }},
        {"flipped header byte",
         [](const std::string& path) {
             makeStore(path);
             std::string data = bytes(path);
             // SQLite files begin with the text "SQLite format 3". Flipping bit 0x20 turns the 'S'
             // (0x53) into 's' (0x73), so the header no longer matches although every other byte
             // is intact.
             data[0] = static_cast<char>(data[0] ^ 0x20);
             ASSERT_TRUE(writeBytes(path, data));
         }},
        // SQLite itself would take a one-byte file for an empty database.
        {"one byte", [](const std::string& path) { ASSERT_TRUE(writeBytes(path, "S")); }},
        {"directory", [](const std::string& path) { q7test::makeDirs(path + "/inside"); }, true},
    };
    int index = 0;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // A folder per case, case0 to case4, keeps the copies of one case from ageing those of the
        // next.
        const std::string dir = home.dataHome() + "/case" + std::to_string(index++);
        const std::string path = dir + "/vlt.db";
        q7test::makeDirs(dir);
        damage.apply(path);
        // An older set-aside file and its companions move on to the next age. SQLite itself
        // settles the companions of a file it could open; one beside a file it cannot open
        // goes with it.
        ASSERT_TRUE(writeBytes(path + ".bad", "older"));
        ASSERT_TRUE(writeBytes(path + ".bad-journal", "older journal"));
        ASSERT_TRUE(writeBytes(path + ".bad-shm", "older shm"));
        if (damage.folder) {
            ASSERT_TRUE(writeBytes(path + "-journal", "left-over journal"));
        }
        // This must be read before the open, which moves the file away.
        const std::string before = damage.folder ? "" : bytes(path);

        VltStatus status{-1};
        RefPtr ref = openAt(path, &status);
        ASSERT_EQ(status, kVldOk);
        // The truncated and flipped cases had a row under this very key, so an empty answer shows
        // that the new store takes nothing over from the damaged one.
        EXPECT_TRUE(values(ref.get(), "VRMT", "app", "default.k").empty());
        EXPECT_EQ(shell(path, "SELECT value FROM vlt_meta WHERE key='schema_version';"), "1");
        if (damage.folder) {
            EXPECT_TRUE(q7test::exists(path + ".bad/inside"));
            EXPECT_EQ(bytes(path + ".bad-journal"), "left-over journal");
        } else {
            EXPECT_EQ(bytes(path + ".bad"), before);
            // No journal was planted beside the store in these cases, so one at .bad-journal could
            // only be the older copy's, left behind instead of moving on with it.
            EXPECT_FALSE(q7test::exists(path + ".bad-journal"));
        }
        EXPECT_EQ(bytes(path + ".bad.1"), "older");
        EXPECT_EQ(bytes(path + ".bad.1-journal"), "older journal");
        EXPECT_EQ(bytes(path + ".bad.1-shm"), "older shm");
        EXPECT_FALSE(q7test::exists(path + "-journal"));
        EXPECT_FALSE(q7test::exists(path + ".bad-shm"));
        EXPECT_EQ(modeOf(path), 0600u);
    }
}

// Each damaged store is kept: the five newest, newest at vlt.db.bad and
// older ones moving up to vlt.db.bad.1 .. .bad.4; only a sixth costs the oldest, and a gap
// costs nobody's copy. The log names the copy made and the store's report lists them.
TEST_F(StoreTest, SetAsideCopiesKeepTheFiveNewest) {
    // The round number at the front makes the content of each round distinct, so a copy found at
    // some age can be traced to the round that made it.
    const auto damage = [](int round) {
        return "damage " + std::to_string(round) + std::string(4096, '#');
    };
    // Age 0 is the newest copy and has no number: copy(0) ends in .bad, copy(3) in .bad.3.
    const auto copy = [&](int age) {
        return store() + (age == 0 ? ".bad" : ".bad." + std::to_string(age));
    };
    // Damages the store and opens it.
    const auto round = [&](int n) {
        EXPECT_TRUE(writeBytes(store(), damage(n)));
        VltStatus status{-1};
        RefPtr ref = openAt(store(), &status);
        EXPECT_EQ(status, kVldOk);
        EXPECT_TRUE(logged("Set damaged vlt.db aside as " + copy(0)));
    };
    q7test::makeDirs(folder());
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        round(n);
        std::vector<std::string> listed;
        for (int age = 0; age < 5; ++age) {
            // After round n, age holds the damage of round n - age. After round 3, ages 0 to 2
            // hold 3, 2 and 1, and ages 3 and 4 do not exist yet; after round 7, ages 0 to 4 hold
            // 7 down to 3.
            if (n - age >= 1) {
                EXPECT_EQ(bytes(copy(age)), damage(n - age)) << copy(age);
                listed.push_back(copy(age));
            } else {
                EXPECT_FALSE(q7test::exists(copy(age))) << copy(age);
            }
        }
        EXPECT_FALSE(q7test::exists(copy(5)));
        q7::store::StoreReport report;
        ASSERT_TRUE(q7::store::inspectStore(report));
        // The vectors are compared in order, so the report has to list the copies newest first.
        EXPECT_EQ(report.setAside, listed);
    }
    // The copies are now 7, 6, 5, 4, 3, and removing age 1 takes out 6. Round 8 puts 8 at age 0
    // and moves 7 into the gap, so 5, 4 and 3 stay where they are and the oldest is not dropped.
    ASSERT_EQ(::unlink(copy(1).c_str()), 0);
    round(8);
    const int kept[] = {8, 7, 5, 4, 3};
    for (int age = 0; age < 5; ++age) {
        EXPECT_EQ(bytes(copy(age)), damage(kept[age])) << copy(age);
    }
}

TEST_F(StoreTest, LinkAtTheStorePathIsNotFollowed) {
    const std::string elsewhere = home.root() + "/elsewhere.db";
    makeStore(elsewhere);
    const std::string before = bytes(elsewhere);
    q7test::makeDirs(folder());
    ASSERT_EQ(::symlink(elsewhere.c_str(), store().c_str()), 0);

    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    struct stat st;
    // lstat looks at the entry itself, where stat would follow a link and report its target. The
    // store path must now be a regular file, and the link itself must have moved to .bad.
    ASSERT_EQ(::lstat(store().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(::lstat((store() + ".bad").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(bytes(elsewhere), before);
}

// The counterpart of the test above: a link to the store's place under the config home is
// followed. The reference then records the target as its path, the old row is readable and nothing
// is set aside.
TEST_F(StoreTest, RoamingMigrationLinkIsFollowedToItsTarget) {
    const std::string roaming = home.configHome() + "/Zelbo/Vantu/vlt.db";
    q7test::makeDirs(home.configHome() + "/Zelbo/Vantu");
    makeStore(roaming);
    q7test::makeDirs(folder());
    ASSERT_EQ(::symlink(roaming.c_str(), store().c_str()), 0);

    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    EXPECT_EQ(ref->dbPath, roaming);
    EXPECT_EQ(values(ref.get(), "VRMT", "app", "default.k"), std::vector<std::string>{"old value"});
    EXPECT_FALSE(q7test::exists(store() + ".bad"));
}

TEST_F(StoreTest, ExistingStoreIsNarrowedToItsOwner) {
    makeStore(store());
    // The mode is widened after the store is closed, so the 0600 found below comes from the second
    // open and not from the creation.
    ASSERT_EQ(::chmod(store().c_str(), 0644), 0);
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    EXPECT_EQ(modeOf(store()), 0600u);
}

TEST_F(StoreTest, SpecialFileAtTheStorePathIsNeverOpened) {
    q7test::makeDirs(folder());
    // Opening a FIFO for reading normally waits for a writer, so code that tried to read it as a
    // store could hang here. It has to be recognised by its type and moved aside unopened.
    ASSERT_EQ(::mkfifo(store().c_str(), 0600), 0);
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    struct stat st;
    ASSERT_EQ(::lstat((store() + ".bad").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(shell(store(), "SELECT count(*) FROM vlt_meta;"), "2");
}

TEST_F(StoreTest, DeleteRecreateOnAnUnheldStoreStartsANewOne) {
    makeStore(store());
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    EXPECT_EQ(vld_tryDBDeleteRecreate(ref.get()), kVldOk);
    EXPECT_FALSE(ref->recreatePending);
    ASSERT_TRUE(ref->connection);
    EXPECT_TRUE(values(ref.get(), "VRMT", "app", "default.k").empty());
    // Despite the function's name and its log line, the old data is not lost: the previous file is
    // at .bad and its row can still be read there.
    EXPECT_NE(shell(store() + ".bad", "SELECT value FROM vlt_data_v2;").find("old value"),
              std::string::npos);
    EXPECT_TRUE(logged("Deleted corrupted vlt.db file successfully in vld_tryDBDeleteRecreate"));

    // A reference that was never opened has no store to recreate, so the call is refused.
    RefPtr none = newRef();
    EXPECT_EQ(vld_tryDBDeleteRecreate(none.get()), kVldErrNotInitialized);
    EXPECT_EQ(vld_consumeRecreatedDB(none.get()), kVldOk);  // nothing pending
}

}  // namespace
}  // namespace q7storetest
