#include "store/store_merge.h"

#include <sqlite3.h>

#include <set>

#include "log/print.h"
#include "store/store_log.h"

namespace q7::store {
namespace {

using q7::log::warnA;

constexpr char kData[] = "vlt_data";
constexpr char kDataV2[] = "vlt_data_v2";

class Db {
  public:
    ~Db() { sqlite3_close_v2(handle); }
    sqlite3* handle = nullptr;
};

int run(sqlite3* db, const std::string& sql, std::string* firstText = nullptr) {
    return sqlite3_exec(
        db, sql.c_str(),
        [](void* context, int, char** values, char**) {
            if (context != nullptr && values[0] != nullptr)
                static_cast<std::string*>(context)->assign(values[0]);
            return 0;
        },
        firstText, nullptr);
}

std::set<std::string> dataTables(sqlite3* db, const char* schema) {
    std::set<std::string> names;
    for (const char* table : {kData, kDataV2}) {
        std::string count;
        if (run(db,
                std::string("SELECT count(*) FROM ") + schema +
                    ".sqlite_master WHERE type='table' AND name='" + table + "'",
                &count) == SQLITE_OK &&
            count == "1")
            names.insert(table);
    }
    return names;
}

// The rows (address and value) of the named data tables of one schema, as one select.
std::string rowsOf(const char* schema, const std::set<std::string>& tables) {
    std::string sql;
    for (const std::string& table : tables) {
        if (!sql.empty())
            sql += " UNION ALL ";
        sql += std::string("SELECT domain, subDomain, key, value FROM ") + schema + "." + table;
    }
    return sql;
}

constexpr char kSameAddress[] =
    "x.domain IS y.domain AND x.subDomain IS y.subDomain AND "
    "x.key IS y.key";

int attach(sqlite3* db, const std::string& path) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS local", -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(statement, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    sqlite3_finalize(statement);
    return rc;
}

// Runs the merge inside an open write transaction.
int mergeRows(sqlite3* db, bool& conflicts) {
    const std::set<std::string> mine = dataTables(db, "main");
    const std::set<std::string> theirs = dataTables(db, "local");
    if (mine.count(kData) == 0)
        return SQLITE_CORRUPT;
    if (theirs.empty())
        return SQLITE_OK;
    const std::string localRows = rowsOf("local", theirs);
    const std::string roamingRows = rowsOf("main", mine);
    int rc = run(db, "CREATE TEMP TABLE moving AS SELECT DISTINCT domain, subDomain, key FROM (" +
                         localRows + ") AS x WHERE NOT EXISTS (SELECT 1 FROM (" + roamingRows +
                         ") AS y WHERE " + kSameAddress + ")");
    std::string count;
    if (rc == SQLITE_OK)
        rc = run(db,
                 "SELECT count(*) FROM (" + localRows +
                     ") AS x WHERE NOT EXISTS (SELECT 1 FROM temp.moving AS y WHERE " +
                     kSameAddress + ") AND NOT EXISTS (SELECT 1 FROM (" + roamingRows +
                     ") AS y WHERE " + kSameAddress + " AND x.value IS y.value)",
                 &count);
    conflicts = rc == SQLITE_OK && count != "0";
    // The new table first: its trigger mirrors each row into the old one, which then takes
    // the local store's own old rows.
    for (const char* table : {kDataV2, kData}) {
        if (rc != SQLITE_OK || theirs.count(table) == 0)
            continue;
        const char* into = mine.count(table) != 0 ? table : kData;
        rc = run(db, std::string("INSERT OR REPLACE INTO main.") + into +
                         " (domain, subDomain, key, value) SELECT x.domain, x.subDomain, x.key, "
                         "x.value FROM local." +
                         table + " AS x WHERE EXISTS (SELECT 1 FROM temp.moving AS y WHERE " +
                         kSameAddress + ")");
    }
    if (rc == SQLITE_OK)
        rc = run(db, "DROP TABLE temp.moving");
    return rc;
}

}  // namespace

MergeOutcome mergeMissingRows(const std::string& roaming, const std::string& local) {
    MergeOutcome outcome;
    Db db;
    int rc = sqlite3_open_v2(roaming.c_str(), &db.handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK)
        rc = attach(db.handle, local);
    if (rc == SQLITE_OK)
        rc = run(db.handle, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        rc = mergeRows(db.handle, outcome.conflicts);
        if (rc == SQLITE_OK)
            rc = run(db.handle, "COMMIT");
        if (rc != SQLITE_OK)
            run(db.handle, "ROLLBACK");
    }
    if (rc != SQLITE_OK) {
        warnA(fileLogger(), kVltTag,
              "Failed in bringing the local rows into the roaming vlt.db error:%d %s", rc,
              sqlite3_errmsg(db.handle));
        return MergeOutcome{};
    }
    outcome.merged = true;
    return outcome;
}

}  // namespace q7::store
