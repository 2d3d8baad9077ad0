// Another process holds the store in an exclusive transaction for longer than the retries:
// the operation answers busy (14) after six runs, and the store is left byte for byte.
#include <sqlite3.h>

#include <chrono>

#include "store/store_fixture.h"

using enum VltStatus;

namespace q7storetest {
namespace {

// Holds BEGIN EXCLUSIVE on path from a child process until released.
class ExclusiveHolder : public Holder {
  public:
    explicit ExclusiveHolder(const std::string& path)
        : Holder([path] {
              sqlite3* db = nullptr;
              return sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                         SQLITE_OK &&
                     sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
          }) {}
};

class BusyTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        VltStatus status{-1};
        RefPtr ref = openAt(store(), &status);
        ASSERT_EQ(status, kVldOk);
        ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "kept"), kVldOk);
    }
    void expectStoreIntact(const std::string& before) {
        EXPECT_EQ(bytes(store()), before);
        EXPECT_FALSE(q7test::exists(store() + ".bad"));
        EXPECT_EQ(shell(store(), "SELECT value FROM vlt_data_v2; SELECT value FROM vlt_data;"),
                  "kept\nkept");
    }
};

using Clock = std::chrono::steady_clock;

// Six runs, each waiting out the busy timeout and followed by a 500 ms sleep.
constexpr auto kAllRuns = std::chrono::milliseconds(6 * (2000 + 500));

TEST_F(BusyTest, OpeningALockedStoreAnswersBusyAndLeavesTheFile) {
    const std::string before = bytes(store());
    ExclusiveHolder holder(store());
    ASSERT_TRUE(holder.ready());
    const auto start = Clock::now();
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(status, kVldErrBusy);
    EXPECT_GE(elapsed, kAllRuns - std::chrono::milliseconds(200));
    EXPECT_FALSE(ref->connection);
    EXPECT_TRUE(
        logged("Error could not executeGeneralSQLQuery. error :5 errorMsg: database is locked"));
    EXPECT_TRUE(
        logged("Sql Query Failed select count(*) from sqlite_master where name='vlt_data'."));
    holder.release();
    expectStoreIntact(before);
}

TEST_F(BusyTest, WritingAndReadingALockedStoreAnswerBusy) {
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    const std::string before = bytes(store());
    ExclusiveHolder holder(store());
    ASSERT_TRUE(holder.ready());
    const auto start = Clock::now();
    EXPECT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "lost"), kVldErrBusy);
    EXPECT_GE(Clock::now() - start, kAllRuns - std::chrono::milliseconds(200));
    VltRecordList records;
    EXPECT_EQ(
        vld_getRecordsWithFields(ref.get(), {"value"}, "VRMT", "app", "default.k", records, true),
        kVldErrBusy);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(
        logged("Failed in setting value for key in vld_setValueWithFields with error as : 14"));
    holder.release();
    expectStoreIntact(before);
    // The connection is usable again once the other process lets go.
    EXPECT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "kept"), kVldOk);
    EXPECT_EQ(values(ref.get(), "VRMT", "app", "default.k"), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace q7storetest
