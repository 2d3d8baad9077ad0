// A store that the user may read but not write (another user's file in the user's folder),
// run as an unprivileged user: the first write of the process sets the store aside and
// starts a new one, and the repeated write succeeds; a second such store in the same
// process gives the plain failure and stays as it was.
#include <unistd.h>

#include "store/store_fixture.h"

namespace q7storetest {
namespace {

class PermissionTest : public StoreTest {
  protected:
    // A store with one row owned by root, readable by everybody, in a folder of nobody's.
    void makeForeignStore(const std::string& path) {
        VltStatus status = -1;
        RefPtr ref = openAt(path, &status);
        ASSERT_EQ(status, kVldOk);
        ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "old"), kVldOk);
        ref.reset();
        ASSERT_EQ(::unlink((path + ".lock").c_str()), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
};

enum Failure {
    kOpenFirst = 1,
    kReadFirst = 2,
    kRepairAnswer = 4,
    kRepeatedWrite = 8,
    kOpenSecond = 16,
    kSecondWrite = 32,
};

TEST_F(PermissionTest, UnwritableStoreIsReplacedOncePerProcess) {
    if (!q7test::runningAsRoot())
        GTEST_SKIP() << "needs root to make a store that belongs to another user";
    const std::string first = store();
    const std::string second = home.dataHome() + "/second/vlt.db";
    q7test::makeDirs(folder());
    q7test::makeDirs(home.dataHome() + "/second");
    home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    makeForeignStore(first);
    makeForeignStore(second);
    const std::string secondBefore = bytes(second);

    const int failures = q7test::runUnprivileged([&]() -> int {
        q7::log::initializeLibraryLogging();
        int out = 0;
        VltStatus status = -1;
        RefPtr ref = openAt(first, &status);
        if (status != kVldOk)
            return kOpenFirst;
        if (values(ref.get(), "VRMT", "app", "default.k") != std::vector<std::string>{"old"})
            out |= kReadFirst;
        if (vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "new") != kVldErrAuth)
            out |= kRepairAnswer;
        if (vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "new") != kVldOk)
            out |= kRepeatedWrite;
        RefPtr other = openAt(second, &status);
        if (status != kVldOk)
            return out | kOpenSecond;
        if (vld_setValueWithFields(other.get(), "VRMT", "app", "default.k", "new") != kVldErrAuth)
            out |= kSecondWrite;
        return out;
    });
    EXPECT_EQ(failures, 0);

    EXPECT_EQ(ownerOf(first), q7test::kNobodyUid);
    EXPECT_EQ(modeOf(first), 0600u);
    EXPECT_EQ(shell(first, "SELECT value FROM vlt_data_v2; SELECT value FROM vlt_data;"),
              "new\nnew");
    EXPECT_EQ(ownerOf(first + ".bad"), 0u);
    EXPECT_EQ(shell(first + ".bad", "SELECT value FROM vlt_data_v2;"), "old");

    EXPECT_EQ(bytes(second), secondBefore);
    EXPECT_EQ(ownerOf(second), 0u);
    EXPECT_FALSE(q7test::exists(second + ".bad"));
    EXPECT_TRUE(logged("Permission issue while setting value in database"));
    EXPECT_TRUE(
        logged("Failed in setting value for key in vld_setValueWithFields with error as : 11"));
}

TEST_F(PermissionTest, LockFileOfAnotherUserFailsWithoutTouchingTheStore) {
    if (!q7test::runningAsRoot())
        GTEST_SKIP() << "needs root to make a lock file that belongs to another user";
    q7test::makeDirs(folder());
    home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
    VltStatus status = -1;
    {
        RefPtr ref = openAt(store(), &status);  // root's store and lock file
        ASSERT_EQ(status, kVldOk);
    }
    const std::string before = bytes(store());
    const int answer = q7test::runUnprivileged([&]() -> int {
        VltStatus opened = -1;
        RefPtr ref = openAt(store(), &opened);
        return opened;
    });
    EXPECT_EQ(answer, kVldErrAuth);
    EXPECT_EQ(bytes(store()), before);
    EXPECT_FALSE(q7test::exists(store() + ".bad"));
}

}  // namespace
}  // namespace q7storetest
