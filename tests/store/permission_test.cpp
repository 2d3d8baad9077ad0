// Other users' files beside the store, run as an unprivileged user with root's files
// planted: a file of root's at any of the store's names (the store, its journal, WAL and
// shared-memory files, the lock, every set-aside name, the backup) is never opened,
// written, moved or removed; the operation fails with its status and the log says why. A
// link is never followed, and the store's folder must be the user's own and private.
#include <sys/stat.h>
#include <unistd.h>

#include "base/utf.h"
#include "store/store_fixture.h"
#include "util/file_utils.h"

using enum VltStatus;

namespace q7storetest {
namespace {

constexpr char kRootsBytes[] = "root's own bytes";

// What was at a path, compared whole afterwards.
struct Snapshot {
    bool present = false;
    struct stat st {};
    std::string bytes;
    std::string link;
};

Snapshot snapshot(const std::string& path) {
    Snapshot s;
    s.present = ::lstat(path.c_str(), &s.st) == 0;
    if (s.present && S_ISLNK(s.st.st_mode)) {
        char buffer[4096];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        s.link.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    } else if (s.present) {
        s.bytes = bytes(path);
    }
    return s;
}

void expectSame(const Snapshot& before, const std::string& path) {
    SCOPED_TRACE(path);
    const Snapshot after = snapshot(path);
    ASSERT_TRUE(after.present);
    EXPECT_EQ(after.st.st_ino, before.st.st_ino);
    EXPECT_EQ(after.st.st_uid, before.st.st_uid);
    EXPECT_EQ(after.st.st_mode, before.st.st_mode);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.link, before.link);
}

// The user's store as the case starts.
enum class Own { kNone, kSound, kDamaged };

// What root plants at a name below the store folder.
enum class Plant {
    kFile,       // root's 0666 file
    kStore,      // root's 0666 SQLite database
    kRootsLink,  // root's link to the victim, a file of root's outside the folder
    kOwnLink,    // the user's own link to the victim
};

struct Case {
    const char* what;
    Own own;
    const char* name;
    Plant plant;
    VltStatus open;              // the open's answer
    const char* why;             // in the log
    const char* kept = nullptr;  // where the plant is afterwards (its own name when null)
};

class OtherUsersFiles : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (!q7test::runningAsRoot())
            GTEST_SKIP() << "another user's files need root to be planted (CI runs as root)";
    }
    // Root's file with the given text, readable and writable by everybody.
    static void plantFile(const std::string& path, const std::string& text) {
        ASSERT_TRUE(writeBytes(path, text));
        ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    }
};

TEST_F(OtherUsersFiles, AreNeverOpenedWrittenMovedOrRemoved) {
    const std::vector<Case> cases = {
        {"root's store, open to all", Own::kNone, "vlt.db", Plant::kStore, kVldErrAuth,
         "vlt.db belongs to another user"},
        {"root's file at the journal", Own::kSound, "vlt.db-journal", Plant::kFile, kVldErrAuth,
         "vlt.db-journal belongs to another user"},
        {"root's file at the WAL", Own::kSound, "vlt.db-wal", Plant::kFile, kVldErrAuth,
         "vlt.db-wal belongs to another user"},
        {"root's file at the shared memory", Own::kSound, "vlt.db-shm", Plant::kFile, kVldErrAuth,
         "vlt.db-shm belongs to another user"},
        {"root's lock file, open to all", Own::kSound, "vlt.db.lock", Plant::kFile, kVldErrAuth,
         "vlt.db.lock belongs to another user"},
        {"root's link at the store", Own::kNone, "vlt.db", Plant::kRootsLink, kVldErrAuth,
         "vlt.db belongs to another user"},
        {"root's link at the journal", Own::kSound, "vlt.db-journal", Plant::kRootsLink,
         kVldErrAuth, "vlt.db-journal belongs to another user"},
        {"the user's link at the WAL", Own::kSound, "vlt.db-wal", Plant::kOwnLink, kVldErrAuth,
         "vlt.db-wal is not a regular file"},
        // A damaged store of the user's would be set aside; root's file in the way keeps it.
        {"root's file at the newest copy", Own::kDamaged, "vlt.db.bad", Plant::kFile,
         kVldErrCorrupt, "vlt.db.bad belongs to another user"},
        {"root's file at a copy's journal", Own::kDamaged, "vlt.db.bad-journal", Plant::kFile,
         kVldErrCorrupt, "vlt.db.bad-journal belongs to another user"},
        {"root's file at an older copy", Own::kDamaged, "vlt.db.bad.3", Plant::kFile,
         kVldErrCorrupt, "vlt.db.bad.3 belongs to another user"},
        {"root's link at the newest copy", Own::kDamaged, "vlt.db.bad", Plant::kRootsLink,
         kVldErrCorrupt, "vlt.db.bad belongs to another user"},
        // The user's own link at a set-aside name moves on as a link; nothing is written
        // through it.
        {"the user's link at the newest copy", Own::kDamaged, "vlt.db.bad", Plant::kOwnLink, kVldOk,
         "Set damaged vlt.db aside as", "vlt.db.bad.1"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in a folder of its own, so that its log lines name it.
        const std::string dir = home.dataHome() + "/case" + std::to_string(index++) + "/Vantu";
        const std::string path = dir + "/vlt.db";
        const std::string victimPath = dir + ".victim";
        q7test::makeDirs(dir);
        if (c.own == Own::kSound) {
            VltStatus status{-1};
            RefPtr ref = openAt(path, &status);
            ASSERT_EQ(status, kVldOk);
            ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "v"), kVldOk);
        } else if (c.own == Own::kDamaged) {
            ASSERT_TRUE(writeBytes(path, std::string(4096, 'D')));
            ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        }
        home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
        plantFile(victimPath, "the victim's bytes");
        const std::string planted = dir + "/" + c.name;
        if (c.plant == Plant::kRootsLink || c.plant == Plant::kOwnLink) {
            ASSERT_EQ(::symlink(victimPath.c_str(), planted.c_str()), 0);
            if (c.plant == Plant::kOwnLink) {
                ASSERT_EQ(::lchown(planted.c_str(), q7test::kNobodyUid, q7test::kNobodyGid), 0);
            }
        } else if (c.plant == Plant::kStore) {
            ASSERT_EQ(shell(planted, "CREATE TABLE vlt_meta (key, value);"), "");
            ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
        } else {
            plantFile(planted, kRootsBytes);
        }
        const Snapshot plantBefore = snapshot(planted);
        const Snapshot victimBefore = snapshot(victimPath);
        const Snapshot storeBefore = snapshot(path);

        const int answer = q7test::runUnprivileged([&]() -> int {
            q7::log::initializeLibraryLogging();
            VltStatus status{-1};
            RefPtr ref = openAt(path, &status);
            if (status == kVldOk &&
                vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "secret") != kVldOk)
                return 100;
            return vld_statusCode(status);
        });
        EXPECT_EQ(answer, vld_statusCode(c.open));
        expectSame(plantBefore, c.kept ? dir + "/" + c.kept : planted);
        expectSame(victimBefore, victimPath);
        if (c.open != kVldOk && storeBefore.present)
            expectSame(storeBefore, path);
        if (c.plant == Plant::kStore) {
            EXPECT_EQ(shell(planted, "SELECT count(*) FROM vlt_meta;"), "0");
        }
        EXPECT_TRUE([&] {
            for (const std::string& line : logLines()) {
                if (line.find(dir + "/") != std::string::npos &&
                    line.find(c.why) != std::string::npos)
                    return true;
            }
            return false;
        }()) << c.why;
    }
}

// The store's folder: the user's own is made private and used; another user's is refused,
// however open it is, and nothing is created in it.
TEST_F(OtherUsersFiles, TheStoreFolderMustBeTheUsersOwnAndPrivate) {
    struct FolderCase {
        const char* what;
        unsigned owner;
        mode_t mode;
        VltStatus open;
    };
    const FolderCase cases[] = {
        {"the user's, open to all", q7test::kNobodyUid, 0777, kVldOk},
        {"the user's, open to the group", q7test::kNobodyUid, 0770, kVldOk},
        {"root's, open to all", 0, 0777, kVldErrAuth},
        {"root's, sticky and open to all", 0, 01777, kVldErrAuth},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        q7test::ThrowawayHome caseHome;
        const std::string dir = caseHome.dataHome() + "/Zelbo/Vantu";
        q7test::makeDirs(dir);
        caseHome.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
        ASSERT_EQ(::chown(dir.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        const std::string path = dir + "/vlt.db";
        const int answer = q7test::runUnprivileged([&]() -> int {
            q7::log::initializeLibraryLogging();
            VltStatus status{-1};
            RefPtr ref = openAt(path, &status);
            return vld_statusCode(status);
        });
        EXPECT_EQ(answer, vld_statusCode(c.open));
        if (c.open == kVldOk) {
            EXPECT_EQ(modeOf(dir), 0700u);
            EXPECT_EQ(ownerOf(path), q7test::kNobodyUid);
        } else {
            EXPECT_EQ(modeOf(dir), static_cast<unsigned>(c.mode));
            EXPECT_FALSE(q7test::exists(path));
            EXPECT_FALSE(q7test::exists(path + ".lock"));
        }
    }
}

// The roaming move's backup name: root's file at vlt.db_bkp is neither replaced, removed
// nor read, and the local store stays where it is.
TEST_F(OtherUsersFiles, RootsFileAtTheBackupNameStays) {
    q7test::makeDirs(folder());
    ASSERT_TRUE(writeBytes(store(), "the user's store"));
    home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    plantFile(store() + "_bkp", kRootsBytes);
    const Snapshot before = snapshot(store() + "_bkp");
    const std::string local = store();
    const int answer = q7test::runUnprivileged([&]() -> int {
        q7::log::initializeLibraryLogging();
        std::string backup;
        if (Utilities::createBackupFile(local, backup))
            return 1;
        if (Utilities::deleteFile(q7::base::toNative(local + "_bkp"), true))
            return 2;
        // Nor is it read as the source of a copy.
        if (Utilities::utilCopySrcFileToDstFile(q7::base::toNative(local + "_bkp"),
                                                q7::base::toNative(local + ".copy")))
            return 3;
        return q7test::exists(local + ".copy") ? 4 : 0;
    });
    EXPECT_EQ(answer, 0);
    expectSame(before, store() + "_bkp");
    EXPECT_EQ(bytes(store()), "the user's store");
    EXPECT_TRUE(logged("belongs to another user, it is left alone"));
}

TEST_F(OtherUsersFiles, LockFileOfAnotherUserFailsWithoutTouchingTheStore) {
    q7test::makeDirs(folder());
    VltStatus status{-1};
    {
        RefPtr ref = openAt(store(), &status);  // root's store and lock file
        ASSERT_EQ(status, kVldOk);
    }
    home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    ASSERT_EQ(::chown(store().c_str(), 0, 0), 0);
    ASSERT_EQ(::chown((store() + ".lock").c_str(), 0, 0), 0);
    const std::string before = bytes(store());
    const int answer = q7test::runUnprivileged([&]() -> int {
        VltStatus opened{-1};
        RefPtr ref = openAt(store(), &opened);
        return vld_statusCode(opened);
    });
    EXPECT_EQ(answer, vld_statusCode(kVldErrAuth));
    EXPECT_EQ(bytes(store()), before);
    EXPECT_FALSE(q7test::exists(store() + ".bad"));
}

}  // namespace
}  // namespace q7storetest
