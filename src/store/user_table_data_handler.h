// The user key table "vlt_user": the seeds of key1 ("UIDA", the last disk serial) and key2
// ("UIDB", the raw machine signature), sealed with a key derived from the user name, so that
// key1 and key2 stay the same when the hardware changes or the store roams to another
// machine. UserTableDataHandler owns the user key and its engine: one process-wide instance,
// made once on first use; a failed creation leaves nothing behind and the next call tries
// again. The seed functions reach the database only through the callables their caller
// passes. No seed, key or cipher text is ever logged, except a caller's table key.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crypt/crypt_engine.h"
#include "platform/thread_annotations.h"
#include "store/vlt_status.h"

namespace q7::store {

inline constexpr char kUserKeyA[] = "UIDA";
inline constexpr char kUserKeyB[] = "UIDB";
inline constexpr size_t kMaxUserTableKeyLength = 25;

class UserTableDataHandler {
  public:
    // The instance, or nullptr when the user key or its engine cannot be had.
    static UserTableDataHandler* getInstance();

    bool encryptUserData(const std::string& plainText, std::string& cipherText);
    bool decryptUserData(const std::string& cipherText, std::string& plainText);
    // The insert-or-ignore statement of one row; the key is quoted.
    bool generateSQL(const std::string& key, const std::string& plainValue, std::string& statement);

    UserTableDataHandler(const UserTableDataHandler&) = delete;
    UserTableDataHandler& operator=(const UserTableDataHandler&) = delete;

  private:
    UserTableDataHandler() = default;
    static std::unique_ptr<UserTableDataHandler> create();
    // One engine operation under engineLock_, held for the whole operation; the shared
    // texts of both directions.
    bool runEngine(int (crypt::CryptEngine::*operation)(std::string_view, std::string&),
                   const std::string& in, std::string& out) EXCLUDES(engineLock_);

    std::string userKey_;         // set once by create, before the instance is shared
    platform::Mutex engineLock_;  // an engine serves one thread at a time
    crypt::CryptEngine engine_ GUARDED_BY(engineLock_);
};

// Runs one statement without a transaction; answers the store status.
using ExecuteUserTableSql = std::function<VltStatus(const std::string& statement)>;

struct UserTableRow {
    std::string key;
    std::string value;
};
// Runs a select on vlt_user and gives its rows; answers the store status.
using ReadUserTableRows =
    std::function<VltStatus(const std::string& statement, std::vector<UserTableRow>& rows)>;

// The statement that reads the two seed rows (letter case aside).
inline constexpr char kSelectUserKeysSql[] =
    "SELECT * FROM vlt_user WHERE key LIKE \"UIDA\" OR key LIKE \"UIDB\"";

VltStatus vld_setValueInUserTable(const ExecuteUserTableSql& execute, const std::string& key,
                                  const std::string& plainValue);
// Saves both seeds (first ones stored stay); the status of the second save.
VltStatus vld_saveUserKeys(const ExecuteUserTableSql& execute);
// keys receives key1 and key2 derived from the stored seeds; cachedUserKeys (the
// reference's) answers later calls without a read.
VltStatus vld_getUserKeys(const ReadUserTableRows& read, std::vector<std::string>& cachedUserKeys,
                          std::vector<std::string>& keys);

}  // namespace q7::store
