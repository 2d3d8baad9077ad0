#include "store/sql_executor.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "log/print.h"
#include "store/store_connection.h"
#include "store/store_log.h"

using enum VltStatus;

namespace {

using q7::log::warnA;

constexpr char kGeneralFailure[] = "Error could not executeGeneralSQLQuery. error :%d errorMsg: %s";
constexpr char kRecordFailure[] = "Error could not executeGeneralSQLQuery. error :%d errorMsg:%s";

void sleepAfterBusy() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kVldBusySleepMs));
}

VltStatus reportFailure(sqlite3* handle, const char* sql, int rc, bool records) {
    // A store moved under an open connection is no permission problem: the connection is
    // only on the old file, and the session opens the store again (not initialised here).
    if (handle != nullptr && sqlite3_extended_errcode(handle) == SQLITE_READONLY_DBMOVED) {
        warnA(fileLogger(), kVltTag, "vlt.db was moved while open, statement not run: %s",
              sql ? sql : "");
        return kVldErrNotInitialized;
    }
    warnA(fileLogger(), kVltTag, records ? kRecordFailure : kGeneralFailure, rc & 0xff,
          handle ? sqlite3_errmsg(handle) : "");
    warnA(fileLogger(), kVltTag, "Sql Query Failed %s.", sql ? sql : "");
    return vld_statusFromSqlite(rc);
}

int generalCallback(void* context, int columnCount, char** values, char**) {
    if (context == nullptr)
        return 0;
    auto* out = static_cast<std::string*>(context);
    for (int i = 0; i < columnCount; ++i) {
        if (values[i] != nullptr)
            out->assign(values[i]);
        else
            out->clear();
    }
    return 0;
}

// sqlite3_exec with the busy rule; beforeRun undoes what a busy run left behind.
template <typename BeforeRun>
int execWithRetry(sqlite3* handle, const char* sql, sqlite3_callback callback, void* context,
                  BeforeRun beforeRun) {
    int rc = SQLITE_BUSY;
    for (int run = 0; run < kVldBusyRuns; ++run) {
        beforeRun();
        char* message = nullptr;
        rc = sqlite3_exec(handle, sql, callback, context, &message);
        sqlite3_free(message);
        if ((rc & 0xff) != SQLITE_BUSY)
            break;
        sleepAfterBusy();
    }
    return rc;
}

}  // namespace

VltStatus executeGeneralSQLQuery(q7::store::Connection* connection, const char* sql,
                                 std::string* out, const char* shownSql) {
    if (connection == nullptr || sql == nullptr)
        return kVldErrNotInitialized;
    if (connection->handle() == nullptr)
        return kVldErrGeneral;  // the connection of a failed open
    const int rc = execWithRetry(connection->handle(), sql, generalCallback, out, [] {});
    if (rc != SQLITE_OK)
        return reportFailure(connection->handle(), shownSql ? shownSql : sql, rc, false);
    return kVldOk;
}

VltStatus executeVltDataSQLQuery(q7::store::Connection* connection, const char* sql,
                                 VltRecordList* records) {
    if (connection == nullptr || records == nullptr || sql == nullptr) {
        warnA(fileLogger(), kVltTag, "Invalid arguments to executeVltDataSQLQuery");
        return kVldErrInvalidArgs;
    }
    if (connection->handle() == nullptr)
        return kVldErrGeneral;
    const size_t before = records->size();
    const int rc = execWithRetry(connection->handle(), sql, sqlVltDataCallback, records,
                                 [&] { records->resize(before); });
    if (rc != SQLITE_OK)
        return reportFailure(connection->handle(), sql, rc, true);
    return kVldOk;
}

namespace q7::store {
namespace {

void appendRow(sqlite3_stmt* statement, VltRecordList& rows) {
    // The same rules as the exec callback, fed from the statement's columns.
    constexpr int kMaxColumns = 8;
    const int count = sqlite3_column_count(statement);
    char* values[kMaxColumns];
    char* names[kMaxColumns];
    const int used = count < kMaxColumns ? count : kMaxColumns;
    for (int i = 0; i < used; ++i) {
        values[i] =
            reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(statement, i)));
        names[i] = const_cast<char*>(sqlite3_column_name(statement, i));
    }
    sqlVltDataCallback(&rows, used, values, names);
}

}  // namespace

VltStatus runPrepared(Connection& connection, sqlite3_stmt* statement, VltRecordList* rows) {
    const size_t before = rows ? rows->size() : 0;
    int rc = SQLITE_BUSY;
    for (int run = 0; run < kVldBusyRuns; ++run) {
        if (rows)
            rows->resize(before);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (rows)
                appendRow(statement, *rows);
        }
        if (rc == SQLITE_DONE)
            break;
        if ((rc & 0xff) != SQLITE_BUSY)
            break;
        sqlite3_reset(statement);
        sleepAfterBusy();
    }
    if (rc != SQLITE_DONE) {
        const VltStatus status =
            reportFailure(connection.handle(), sqlite3_sql(statement), rc, rows != nullptr);
        sqlite3_reset(statement);
        return status;
    }
    sqlite3_reset(statement);
    return kVldOk;
}

VltStatus reportUnprepared(Connection& connection, const char* sql, int sqliteCode, bool records) {
    return reportFailure(connection.handle(), sql, sqliteCode, records);
}

}  // namespace q7::store
