// A new store gets the whole schema in a private folder chain; an older store that has only
// vlt_data is upgraded around its rows; the schema versions read back; the user table
// exists exactly when the user-specific identity flag is on.
#include "store/store_fixture.h"
#include "store/store_location.h"
#include "store/store_schema.h"

using enum VltStatus;

namespace q7storetest {
namespace {

constexpr char kObjects[] =
    "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name;";

TEST_F(StoreTest, NewStoreCreatesFolderChainSchemaTriggersAndVersions) {
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    EXPECT_EQ(ref->dbPath, store());
    EXPECT_FALSE(ref->userTableEnabled);
    ASSERT_EQ(vld_closeSession(ref.get()), kVldOk);

    EXPECT_EQ(shell(store(), kObjects),
              "trigger Delete_from_VLT_for_DUP\n"
              "trigger Duplicate_from_DUP_to_VLT\n"
              "table vlt_data\n"
              "table vlt_data_v2\n"
              "table vlt_meta");
    EXPECT_EQ(shell(store(), "SELECT key || '=' || value FROM vlt_meta ORDER BY key;"),
              "schema_compatibility_version=1\nschema_version=1");
    // The statements are stored as they were run.
    EXPECT_EQ(shell(store(), "SELECT sql FROM sqlite_master WHERE name='vlt_meta';"),
              "CREATE TABLE vlt_meta ( key varchar(25), value TEXT, constraint pk PRIMARY KEY "
              "(key) )");

    EXPECT_EQ(modeOf(home.dataHome() + "/Zelbo"), 0700u);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(store()), 0600u);
    EXPECT_EQ(modeOf(store() + ".lock"), 0600u);
}

TEST_F(StoreTest, VersionsReadBackAndReopenKeepsTheStore) {
    VltStatus status{-1};
    {
        RefPtr ref = openAt(store(), &status);
        ASSERT_EQ(status, kVldOk);
        ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "v"), kVldOk);
    }
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    std::string version;
    std::string compatibility;
    EXPECT_EQ(vld_getVldSchemaVersion(ref.get(), &version, &compatibility), kVldOk);
    EXPECT_EQ(version, "1");
    EXPECT_EQ(compatibility, "1");
    EXPECT_EQ(values(ref.get(), "VRMT", "app", "default.k"), std::vector<std::string>{"v"});
    EXPECT_TRUE(logged("Schema version and schema compatibility version are same or greater"));
}

TEST_F(StoreTest, OldStoreGetsTheSecondTableAndTriggersAndKeepsItsRows) {
    q7test::makeDirs(folder());
    ASSERT_EQ(shell(store(),
                    "CREATE TABLE vlt_data ( domain varchar(25), subDomain varchar(25), key "
                    "varchar(100), value TEXT, PRIMARY KEY (domain, subDomain, key) );"
                    "INSERT INTO vlt_data VALUES ('VRMT','app','default.a','C1');"
                    "INSERT INTO vlt_data VALUES ('VRMT','app','default.b','C2');"),
              "");
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    ASSERT_EQ(status, kVldOk);
    EXPECT_EQ(shell(store(), kObjects),
              "trigger Delete_from_VLT_for_DUP\n"
              "trigger Duplicate_from_DUP_to_VLT\n"
              "table vlt_data\n"
              "table vlt_data_v2");
    EXPECT_EQ(shell(store(), "SELECT key || '=' || value FROM vlt_data ORDER BY key;"),
              "default.a=C1\ndefault.b=C2");
    EXPECT_EQ(values(ref.get(), "VRMT", "app", "", false), (std::vector<std::string>{"C1", "C2"}));
}

TEST_F(StoreTest, UserTableFollowsTheIdentityFlag) {
    q7::store::setUserSpecificIdentityFlag(true);
    VltStatus status{-1};
    RefPtr ref = openAt(store(), &status);
    q7::store::setUserSpecificIdentityFlag(false);
    ASSERT_EQ(status, kVldOk);
    EXPECT_TRUE(ref->userTableEnabled);
    EXPECT_EQ(shell(store(), "SELECT count(*) FROM sqlite_master WHERE name='vlt_user';"), "1");

    // A complete store without the user table gets it at the next open with the flag on.
    const std::string other = home.dataHome() + "/other/vlt.db";
    RefPtr plain = openAt(other, &status);
    ASSERT_EQ(status, kVldOk);
    EXPECT_EQ(shell(other, "SELECT count(*) FROM sqlite_master WHERE name='vlt_user';"), "0");
    plain.reset();
    q7::store::setUserSpecificIdentityFlag(true);
    plain = openAt(other, &status);
    q7::store::setUserSpecificIdentityFlag(false);
    ASSERT_EQ(status, kVldOk);
    EXPECT_EQ(shell(other, "SELECT count(*) FROM sqlite_master WHERE name='vlt_user';"), "1");
}

TEST_F(StoreTest, SchemaStepsWithoutConnectionAnswerNotInitialized) {
    RefPtr ref = newRef();
    std::string a;
    std::string b;
    EXPECT_EQ(vld_getVldSchemaVersion(ref.get(), &a, &b), kVldErrNotInitialized);
    EXPECT_EQ(vld_createUpdateDb(ref.get()), kVldErrNotInitialized);
    EXPECT_EQ(vld_createVLDSchema(ref.get()), kVldErrNotInitialized);
    EXPECT_EQ(vld_createVLD_Dup_Table(ref.get()), kVldErrNotInitialized);
    EXPECT_EQ(vld_updateVLDSchema(ref.get()), kVldErrNotInitialized);
    EXPECT_TRUE(logged("VLT db is not initialized in vld_createUpdateDb"));
}

}  // namespace
}  // namespace q7storetest
