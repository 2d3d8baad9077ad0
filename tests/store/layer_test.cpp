// The database layer's small parts: the one SQLite-to-status mapping, the executors, named
// transactions, closing and releasing a reference.
#include <sqlite3.h>

#include <memory>

#include "store/schema_key_steps.h"
#include "store/sql_executor.h"
#include "store/store_fixture.h"
#include "store/store_transaction.h"
#include "store/user_table_data_handler.h"

using enum VltStatus;

namespace q7storetest {
namespace {

// The statuses are written as numbers, not enumerator names, so renumbering the enum fails this
// test. The last three rows are extended codes, which carry the primary code in their low byte:
// SQLITE_BUSY_SNAPSHOT is 517, or 5 + 2 * 256, and must map like SQLITE_BUSY. SQLITE_LOCKED is a
// conflict too but maps to 12, not to busy.
TEST(StatusMapping, EverySqliteCodeHasItsStatus) {
    const std::vector<std::pair<int, VltStatus>> table = {
        {SQLITE_OK, VltStatus{0}},
        {SQLITE_ROW, VltStatus{0}},
        {SQLITE_DONE, VltStatus{0}},
        {SQLITE_PERM, VltStatus{11}},
        {SQLITE_READONLY, VltStatus{11}},
        {SQLITE_CANTOPEN, VltStatus{11}},
        {SQLITE_AUTH, VltStatus{11}},
        {SQLITE_BUSY, VltStatus{14}},
        {SQLITE_NOMEM, VltStatus{3}},
        {SQLITE_IOERR, VltStatus{4}},
        {SQLITE_FULL, VltStatus{4}},
        {SQLITE_CORRUPT, VltStatus{18}},
        {SQLITE_NOTADB, VltStatus{18}},
        {SQLITE_NOTFOUND, VltStatus{8}},
        {SQLITE_EMPTY, VltStatus{8}},
        {SQLITE_CONSTRAINT, VltStatus{6}},
        {SQLITE_ERROR, VltStatus{12}},
        {SQLITE_MISUSE, VltStatus{12}},
        {SQLITE_LOCKED, VltStatus{12}},
        {SQLITE_IOERR_WRITE, VltStatus{4}},
        {SQLITE_BUSY_SNAPSHOT, VltStatus{14}},
        {SQLITE_READONLY_DBMOVED, VltStatus{11}},
    };
    for (const auto& [code, status] : table) EXPECT_EQ(vld_statusFromSqlite(code), status) << code;
}

using LayerTest = OpenStoreTest;

TEST_F(LayerTest, GeneralExecutorKeepsTheLastColumnOfTheLastRow) {
    std::string out = "before";
    // Every column of every row overwrites the output, so the rows (a, b) and (c, d) leave "d".
    // Callers that want one value should select one column of one row.
    EXPECT_EQ(executeGeneralSQLQuery(ref->connection.get(),
                                     "SELECT 'a', 'b' UNION ALL SELECT 'c', 'd'", &out),
              kVldOk);
    EXPECT_EQ(out, "d");
    // A NULL is stored as an empty string. It replaces the "d" of the previous call, so the output
    // cannot tell NULL from empty text.
    EXPECT_EQ(executeGeneralSQLQuery(ref->connection.get(), "SELECT 'x', NULL", &out), kVldOk);
    EXPECT_EQ(out, "");
    // The output may be null when the caller needs no value, and the text may hold more than one
    // statement.
    EXPECT_EQ(executeGeneralSQLQuery(ref->connection.get(), "SELECT 1; SELECT 2", nullptr), kVldOk);
    EXPECT_EQ(executeGeneralSQLQuery(ref->connection.get(), "SELEC nonsense", nullptr),
              kVldErrGeneral);
    EXPECT_TRUE(logged("Sql Query Failed SELEC nonsense."));
    EXPECT_EQ(executeGeneralSQLQuery(nullptr, "SELECT 1", nullptr), kVldErrNotInitialized);
}

TEST_F(LayerTest, AFailedUserTableWriteLogsNoCipherTextOfTheSeed) {
    // With the table gone the insert must fail, which brings the executor to the log line that
    // quotes the failed SQL.
    shell(store(), "DROP TABLE vlt_user;");
    q7::store::UserTableDataHandler* handler = q7::store::UserTableDataHandler::getInstance();
    ASSERT_NE(handler, nullptr);
    std::string cipher;
    // The encrypted form is produced here so that the test knows which text to search the log for.
    ASSERT_TRUE(handler->encryptUserData("seed-of-a-key", cipher));
    EXPECT_NE(q7::store::vld_setValueInUserTable(q7::store::userTableExecutor(ref.get()), "UIDA",
                                                 "seed-of-a-key"),
              kVldOk);
    // The key stays readable in the logged statement while the value is replaced by three dots.
    EXPECT_TRUE(
        logged("Sql Query Failed INSERT OR IGNORE INTO vlt_user (key, value) VALUES "
               "('UIDA','...')."));
    for (const std::string& line : logLines()) {
        EXPECT_EQ(line.find(cipher), std::string::npos) << line;
        EXPECT_EQ(line.find("seed-of-a-key"), std::string::npos) << line;
    }
}

TEST_F(LayerTest, RecordExecutorAppendsRowsThroughTheCallback) {
    VltRecordList records;
    // The extra column shows that a row may carry more than a record holds; key and value are
    // still filled in.
    EXPECT_EQ(executeVltDataSQLQuery(ref->connection.get(),
                                     "SELECT 'k' AS key, 'v' AS value, 'x' AS other", &records),
              kVldOk);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].key, "k");
    EXPECT_EQ(records[0].value, "v");
    // Unlike the general executor, this one needs somewhere to put its rows and refuses a null
    // list. A null connection is also an invalid argument here, where the general executor answers
    // kVldErrNotInitialized.
    EXPECT_EQ(executeVltDataSQLQuery(ref->connection.get(), "SELECT 1", nullptr),
              kVldErrInvalidArgs);
    EXPECT_EQ(executeVltDataSQLQuery(nullptr, "SELECT 1", &records), kVldErrInvalidArgs);
    EXPECT_TRUE(logged("Invalid arguments to executeVltDataSQLQuery"));
}

TEST_F(LayerTest, NamedTransactionsRunAndCheckTheirArguments) {
    EXPECT_EQ(vld_beginTransaction(ref.get(), "BEGIN TRANSACTION ", "t1"), kVldOk);
    EXPECT_EQ(executeGeneralSQLQuery(ref->connection.get(),
                                     "INSERT INTO vlt_meta VALUES ('probe','x')", nullptr),
              kVldOk);
    EXPECT_EQ(vld_rollbackTransaction(ref.get(), "t1"), kVldOk);
    // The count comes from the shell and not from ref's connection, so it shows what is really in
    // the file after the rollback.
    EXPECT_EQ(shell(store(), "SELECT count(*) FROM vlt_meta WHERE key='probe';"), "0");
    // SQLite does not nest BEGIN, so this start succeeds only because the rollback of t1 really
    // ended it.
    EXPECT_EQ(vld_beginTransaction(ref.get(), "BEGIN TRANSACTION ", "t2"), kVldOk);
    EXPECT_EQ(vld_endTransaction(ref.get(), "t2"), kVldOk);

    EXPECT_EQ(vld_beginTransaction(ref.get(), "", "t"), kVldErrInvalidArgs);
    EXPECT_EQ(vld_beginTransaction(ref.get(), "BEGIN TRANSACTION ", ""), kVldErrInvalidArgs);
    // The quote in this name could close a quoted identifier and let the rest run as a statement
    // of its own, so such a name is rejected like an empty one.
    EXPECT_EQ(vld_beginTransaction(ref.get(), "BEGIN TRANSACTION ", "a\"; DROP TABLE vlt_meta; --"),
              kVldErrInvalidArgs);
    // The name is well formed, but no transaction is open, so the commit itself fails.
    EXPECT_EQ(vld_endTransaction(ref.get(), "none open"), kVldErrGeneral);
    RefPtr closed = newRef();
    EXPECT_EQ(vld_beginTransaction(closed.get(), "BEGIN TRANSACTION ", "t"), kVldErrNotInitialized);
    EXPECT_TRUE(logged("Invalid arguments to vld begin transaction"));
    EXPECT_TRUE(logged("VLT db is not initialized in vld_beginTransaction"));
}

// The roaming merge's form: a transaction on a handle of its own, which logs nothing and
// leaves the SQLite code to its caller.
TEST_F(LayerTest, ABareHandleTransactionIsRolledBackUnlessCommitted) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Declared before the transactions below, the handle is destroyed after them. A rollback on
    // leaving a scope needs the handle still open.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close_v2);
    const auto insert = [&](const char* key) {
        const std::string sql = std::string("INSERT INTO vlt_meta VALUES ('") + key + "','x')";
        return sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr);
    };
    // Counting through the shell instead of db shows committed rows only; db itself would also see
    // its own uncommitted insert.
    const auto count = [&](const char* key) {
        return shell(store(),
                     std::string("SELECT count(*) FROM vlt_meta WHERE key='") + key + "';");
    };
    {
        q7::store::ScopedTransaction transaction(db.get(), "BEGIN IMMEDIATE TRANSACTION ", "t");
        ASSERT_EQ(transaction.begun(), kVldOk);
        // The insert succeeds, but the scope ends without commit(), so the destructor rolls it
        // back and the count below is 0.
        EXPECT_EQ(insert("dropped"), SQLITE_OK);
    }
    EXPECT_EQ(count("dropped"), "0");
    // Autocommit is on when no transaction is open on the handle, so this shows that the rollback
    // ended the transaction.
    EXPECT_TRUE(sqlite3_get_autocommit(db.get()));
    {
        q7::store::ScopedTransaction transaction(db.get(), "BEGIN IMMEDIATE TRANSACTION ", "t");
        EXPECT_EQ(insert("kept"), SQLITE_OK);
        // After a commit the destructor must leave the data alone, which the count of 1 below
        // confirms.
        EXPECT_EQ(transaction.commit(), kVldOk);
    }
    EXPECT_EQ(count("kept"), "1");
    {
        // Another connection holds the write lock: the begin fails with its code, and
        // nothing is left to roll back.
        ASSERT_EQ(vld_beginTransaction(ref.get(), "BEGIN IMMEDIATE TRANSACTION ", "other"), kVldOk);
        // A timeout of zero turns off waiting, so the begin fails at once instead of retrying
        // while ref holds the lock.
        sqlite3_busy_timeout(db.get(), 0);
        q7::store::ScopedTransaction transaction(db.get(), "BEGIN IMMEDIATE TRANSACTION ", "t");
        EXPECT_EQ(transaction.begun(), kVldErrBusy);
        // The mask keeps the primary code in case the handle reports an extended one: 517 & 0xff
        // is 5, SQLITE_BUSY.
        EXPECT_EQ(transaction.sqliteCode() & 0xff, SQLITE_BUSY);
        EXPECT_EQ(vld_endTransaction(ref.get(), "other"), kVldOk);
    }
    EXPECT_TRUE(sqlite3_get_autocommit(db.get()));
    EXPECT_FALSE(logged("Sql Query Failed"));
}

TEST_F(LayerTest, CloseKeepsThePathAndReleaseClearsTheReference) {
    ASSERT_EQ(vld_closeSession(ref.get()), kVldOk);
    EXPECT_FALSE(ref->connection);
    // Closing drops the connection but keeps the path; releasing, further down, clears both.
    EXPECT_EQ(ref->dbPath, store());
    EXPECT_EQ(vld_closeSession(ref.get()), kVldOk);  // nothing open
    ASSERT_EQ(vld_openSession(ref.get(), store().c_str()), kVldOk);
    // Opening twice is not an error: the call succeeds and just logs that a session exists.
    EXPECT_EQ(vld_openSession(ref.get(), store().c_str()), kVldOk);  // already open
    EXPECT_TRUE(logged("VLT db session is already initialized in vld_openSession"));
    // The cache is filled by hand so that the release has something to clear.
    ref->cachedUserKeys = {"a", "b"};
    vld_releaseRef(ref.get());
    EXPECT_FALSE(ref->connection);
    EXPECT_TRUE(ref->dbPath.empty());
    EXPECT_TRUE(ref->cachedUserKeys.empty());
}

TEST_F(LayerTest, OpenArgumentsAndMissingStores) {
    RefPtr other = newRef();
    // An empty path is refused even though the last argument allows the store to be created.
    EXPECT_EQ(vld_initDbWithPath(other.get(), "", true), kVldErrInvalidArgs);
    const std::string missing = home.dataHome() + "/missing/vlt.db";
    EXPECT_EQ(vld_initDbWithPath(other.get(), missing.c_str(), false), kVldErrNoDatabase);
    // With creation turned off, a failed open must not leave the parent folder behind either.
    EXPECT_FALSE(q7test::exists(home.dataHome() + "/missing"));
    EXPECT_TRUE(logged("database is not present at path:" + missing));
    // A folder that cannot be made (a file stands in its way).
    ASSERT_TRUE(writeBytes(home.dataHome() + "/blocked", "file"));
    EXPECT_EQ(vld_initDbWithPath(other.get(), (home.dataHome() + "/blocked/vlt.db").c_str(), true),
              kVldErrNoDatabase);
    EXPECT_TRUE(logged("Failed in directory creation at path"));
}

}  // namespace
}  // namespace q7storetest
