// The two statement executors of the database layer, and the same rules for prepared
// statements: a statement that meets a busy database is run again after 500 ms, at most six
// runs in all (on top of SQLite's own 2000 ms busy timeout); a final failure is logged with
// the SQLite code, its message and the statement text, and answered as its VltStatus.
#pragma once

#include <sqlite3.h>

#include <string>

#include "store/vlt_record.h"
#include "store/vlt_status.h"

namespace q7::store {
class Connection;
}

inline constexpr int kVldBusyRuns = 6;
inline constexpr int kVldBusySleepMs = 500;
inline constexpr int kVldBusyTimeoutMs = 2000;

// Runs one or more statements with sqlite3_exec. With out, out ends as the text of the last
// column of the last row (a NULL column as the empty text). No connection gives 1. A failure
// logs the statement, or shownSql instead when the statement carries a secret.
VltStatus executeGeneralSQLQuery(q7::store::Connection* connection, const char* sql,
                                 std::string* out, const char* shownSql = nullptr);

// Runs sql with sqlite3_exec and sqlVltDataCallback, appending one record per row.
VltStatus executeVltDataSQLQuery(q7::store::Connection* connection, const char* sql,
                                 VltRecordList* records);

namespace q7::store {

// Steps a bound prepared statement to its end with the busy rule. With rows, each row is
// appended as sqlVltDataCallback would (rows of a run that met a busy database are dropped
// before it is run again) and failures are logged in the record executor's words.
VltStatus runPrepared(Connection& connection, sqlite3_stmt* statement, VltRecordList* rows);

// Logs a statement that could not even be prepared, as a failed run, and maps its code.
VltStatus reportUnprepared(Connection& connection, const char* sql, int sqliteCode, bool records);

}  // namespace q7::store
