#include "store/store_inspection.h"

#include <sqlite3.h>

#include "base/utf.h"
#include "platform/files.h"
#include "store/key_set.h"
#include "store/store_location.h"
#include "store/store_set_aside.h"
#include "store/user_table_data_handler.h"
#include "store/value_cipher.h"
#include "util/well_known_folders.h"

namespace q7::store {
namespace {

bool storePathBelow(int folderId, std::string& out) {
    NativeString folder;
    if (!getWellKnownFolder(folderId, folder) || !base::toUtf8(folder, out))
        return false;
    out += kStoreFolder;
    out += kStoreFileName;
    return true;
}

// The file a reference opens: the local store, or the roaming one its migration link
// names; any other link is shown as it stands.
std::string storeLocation(const std::string& local) {
    std::string target;
    std::string roaming;
    if (platform::readSymbolicLink(local, target) && storePathBelow(kWkfRoamingAppData, roaming) &&
        target == roaming)
        return roaming;
    return local;
}

struct Database {
    sqlite3* handle = nullptr;
    ~Database() { sqlite3_close_v2(handle); }
};

int collectRow(void* context, int columns, char** values, char**) {
    auto* report = static_cast<StoreReport*>(context);
    if (columns == 4) {
        report->rows.push_back({values[0] ? values[0] : "", values[1] ? values[1] : "",
                                values[2] ? values[2] : "", values[3] ? values[3] : ""});
    }
    return 0;
}

int collectIntegrity(void* context, int columns, char** values, char**) {
    auto* text = static_cast<std::string*>(context);
    for (int i = 0; i < columns; ++i) {
        if (!text->empty())
            *text += "; ";
        *text += values[i] ? values[i] : "";
    }
    return 0;
}

// Whether some key of the key set opens a stored value; the empty value is stored as it is.
bool opensHere(const char* value) {
    if (value == nullptr)
        return false;
    if (*value == '\0')
        return true;
    const std::shared_ptr<const StoreKeys> keys = currentKeys();
    std::vector<const std::string*> tried = {&keys->key2, &keys->defaultKey, &keys->key1};
    for (const std::string& key : keys->key3List) tried.push_back(&key);
    std::string plain;
    for (const std::string* key : tried) {
        if (!key->empty() && decryptWithKey(*key, value, plain) == DecryptAttempt::kOpened)
            return true;
    }
    return false;
}

int countUnopened(void* context, int columns, char** values, char**) {
    if (columns == 1 && !opensHere(values[0]))
        ++*static_cast<size_t*>(context);
    return 0;
}

int collectUserRow(void* context, int columns, char** values, char**) {
    if (columns == 2) {
        static_cast<std::vector<UserTableRow>*>(context)->push_back(
            {values[0] ? values[0] : "", values[1] ? values[1] : ""});
    }
    return 0;
}

// The key set of this machine and user, as a reference loads it (the user key table read
// from this read-only connection).
void loadKeysFrom(sqlite3* handle, bool userSpecificIdentity) {
    setUserSpecificIdentityFlag(userSpecificIdentity);
    vlt_loadKeys([handle](std::vector<std::string>& keys) {
        std::vector<std::string> cached;
        return vld_getUserKeys(
            [handle](const std::string& sql, std::vector<UserTableRow>& rows) {
                return sqlite3_exec(handle, sql.c_str(), collectUserRow, &rows, nullptr) ==
                               SQLITE_OK
                           ? VltStatus::kVldOk
                           : VltStatus::kVldErrGeneral;
            },
            cached, keys);
    });
}

}  // namespace

bool inspectStore(StoreReport& report) {
    report = StoreReport();
    report.userSpecificIdentity = vlt_isUserSpecificIdentityEnabled();
    std::string local;
    if (!storePathBelow(kWkfLocalAppData, local))
        return false;
    report.location = storeLocation(local);
    report.setAside = vld_setAsideCopies(report.location);
    platform::EntryInfo entry;
    report.present = platform::inspectEntry(report.location, entry);
    if (!report.present) {
        report.integrity = "no store";
        return true;
    }
    bool own = false;
    if (platform::entryKind(report.location, nullptr, nullptr, &own) !=
            platform::EntryKind::kRegular ||
        !own) {
        report.integrity = "not opened: not the user's own regular file";
        return true;
    }
    Database db;
    if (sqlite3_open_v2(report.location.c_str(), &db.handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        report.integrity = std::string("cannot open: ") +
                           (db.handle ? sqlite3_errmsg(db.handle) : "out of memory");
        return true;
    }
    sqlite3_busy_timeout(db.handle, 2000);
    if (sqlite3_exec(db.handle, "PRAGMA integrity_check", collectIntegrity, &report.integrity,
                     nullptr) != SQLITE_OK) {
        report.integrity = std::string("cannot check: ") + sqlite3_errmsg(db.handle);
        return true;
    }
    for (const char* sql :
         {"SELECT 'vlt_data_v2', domain, subDomain, key FROM vlt_data_v2 ORDER BY 2, 3, 4",
          "SELECT 'vlt_data', domain, subDomain, key FROM vlt_data ORDER BY 2, 3, 4"}) {
        sqlite3_exec(db.handle, sql, collectRow, &report, nullptr);  // a missing table: no rows
    }
    if (!report.rows.empty()) {
        loadKeysFrom(db.handle, report.userSpecificIdentity);
        for (const char* sql : {"SELECT value FROM vlt_data_v2", "SELECT value FROM vlt_data"})
            sqlite3_exec(db.handle, sql, countUnopened, &report.unopenedRows, nullptr);
    }
    return true;
}

}  // namespace q7::store
