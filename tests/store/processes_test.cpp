// Two processes on one store: while another process holds a connection, the store is never
// set aside; recovery then takes the pending path and reopens and probes the old file, and
// the other process's committed value is still there. A holder that dies lets go.
#include "store/store_fixture.h"
#include "store/store_recovery.h"

using enum VltStatus;

namespace q7storetest {
namespace {

// Opens the store in a child, commits a value, and keeps the connection until released.
class ConnectionHolder : public Holder {
  public:
    ConnectionHolder(const std::string& path, const std::string& value)
        : Holder([path, value] {
              VltStatus status{-1};
              static RefPtr ref;  // lives until the child ends
              ref = openAt(path, &status);
              return status == kVldOk && vld_setValueWithFields(ref.get(), "VRMT", "app",
                                                                "default.held", value) == kVldOk;
          }) {}
};

const char kProbeRows[] =
    "SELECT count(*) FROM vlt_data_v2 WHERE domain='DummyDomain';"
    "SELECT count(*) FROM vlt_data WHERE domain='DummyDomain';";

TEST_F(StoreTest, HeldStoreTakesThePendingPathAndKeepsTheOtherProcessValue) {
    ConnectionHolder holder(store(), "committed elsewhere");
    ASSERT_TRUE(holder.ready());

    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    // This process takes the store for corrupt: the removal is refused.
    EXPECT_EQ(vld_tryDBDeleteRecreate(ref.get()), kVldOk);
    EXPECT_TRUE(ref->recreatePending);
    EXPECT_FALSE(ref->connection);
    EXPECT_FALSE(q7test::exists(store() + ".bad"));
    EXPECT_TRUE(
        logged("Deletion of corrup vlt.db file failed in vld_tryDBDeleteRecreate - there "
               "might be other open handles"));

    // The next use reopens the old file and probes it.
    EXPECT_EQ(vld_consumeRecreatedDB(ref.get()), kVldOk);
    EXPECT_FALSE(ref->recreatePending);
    ASSERT_TRUE(ref->connection);
    EXPECT_EQ(values(ref.get(), "VRMT", "app", "default.held"),
              std::vector<std::string>{"committed elsewhere"});
    EXPECT_EQ(shell(store(), kProbeRows), "0\n0");
    EXPECT_EQ(vld_consumeRecreatedDB(ref.get()), kVldOk);  // nothing pending any more

    holder.release();
    EXPECT_EQ(shell(store(), "SELECT value FROM vlt_data_v2;"), "committed elsewhere");
}

TEST_F(StoreTest, CorruptStoreHeldElsewhereIsNotSetAsideOnOpen) {
    ConnectionHolder holder(store(), "v");
    ASSERT_TRUE(holder.ready());
    std::string data = bytes(store());
    data[0] = 'X';
    ASSERT_TRUE(writeBytes(store(), data));

    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    EXPECT_EQ(status, kVldErrCorrupt);
    EXPECT_EQ(bytes(store()), data);
    EXPECT_FALSE(q7test::exists(store() + ".bad"));

    // Once the holder has died, the same open sets the file aside.
    holder.kill();
    ref = openAt(store(), &status);
    EXPECT_EQ(status, kVldOk);
    EXPECT_EQ(bytes(store() + ".bad"), data);
}

TEST_F(StoreTest, ProbeWritesAndRemovesItsRecord) {
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    EXPECT_EQ(vld_probeWithDummyRecord(ref.get()), kVldOk);
    EXPECT_EQ(shell(store(), kProbeRows), "0\n0");
    RefPtr none = newRef();
    EXPECT_EQ(vld_probeWithDummyRecord(none.get()), kVldErrNotInitialized);
    EXPECT_TRUE(logged("Failed to delete dummy record entered in vlt.db"));
}

TEST_F(StoreTest, PendingReferenceWhoseStoreWentAwayFailsUntilANewReference) {
    ConnectionHolder holder(store(), "v");
    ASSERT_TRUE(holder.ready());
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    ASSERT_EQ(vld_tryDBDeleteRecreate(ref.get()), kVldOk);
    ASSERT_TRUE(ref->recreatePending);
    holder.kill();
    // The reopen without creation fails once the file is gone; recovery has no connection.
    ASSERT_EQ(::rename(store().c_str(), (store() + ".moved").c_str()), 0);
    EXPECT_EQ(vld_consumeRecreatedDB(ref.get()), kVldErrNotInitialized);
    EXPECT_TRUE(ref->recreatePending);
    EXPECT_TRUE(logged("VLT db is not initialized in vld_tryDBDeleteRecreate"));
    RefPtr fresh = openAt(store(), &status);
    EXPECT_EQ(status, kVldOk);
}

}  // namespace
}  // namespace q7storetest
