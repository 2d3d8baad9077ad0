// The floor of an encrypted read, for the benchmarks that set one beside it: what a
// reference does with SQLite and the cipher and nothing more. The open with its busy
// timeout and schema lookups, both selects of the value, one decryption, the close.
#pragma once

#include <sqlite3.h>

#include <string>

#include "crypt/crypt_engine.h"
#include "store/key_set.h"

inline int lastColumnOfRow(void* out, int count, char** values, char**) {
    *static_cast<std::string*>(out) = values[count - 1] ? values[count - 1] : "";
    return 0;
}

// The open, busy timeout and schema lookups every reference makes.
inline sqlite3* openLikeAReference(const std::string& store) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_busy_timeout(db, 2000);
    std::string text;
    for (const char* sql : {"select count(*) from sqlite_master where name='vlt_data'",
                            "select count(*) from sqlite_master where name='vlt_data_v2'",
                            "SELECT value FROM vlt_meta WHERE key='schema_version'",
                            "SELECT value FROM vlt_meta WHERE key='schema_compatibility_version'"})
        sqlite3_exec(db, sql, lastColumnOfRow, &text, nullptr);
    return db;
}

// The key a read opens values with: the second key, or the default one without it.
inline std::string readingKey() {
    const auto keys = q7::store::currentKeys();
    return keys->key2.empty() ? keys->defaultKey : keys->key2;
}

// One read as a reference makes it; false when the value does not decrypt.
inline bool readLikeAReference(const std::string& store, const std::string& key, const char* domain,
                               const char* subDomain, const char* name, std::string& plain) {
    sqlite3* db = openLikeAReference(store);
    std::string cipher;
    for (const char* sql : {"SELECT * FROM vlt_data_v2 WHERE domain=? AND subDomain=? AND key=?",
                            "SELECT * FROM vlt_data WHERE domain=? AND subDomain=? AND key=?"}) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &select, nullptr);
        sqlite3_bind_text(select, 1, domain, -1, SQLITE_STATIC);
        sqlite3_bind_text(select, 2, subDomain, -1, SQLITE_STATIC);
        sqlite3_bind_text(select, 3, name, -1, SQLITE_STATIC);
        while (sqlite3_step(select) == SQLITE_ROW)
            cipher.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 3)));
        sqlite3_finalize(select);
    }
    q7::crypt::CryptEngine engine;
    const bool opened = engine.init(nullptr, key) && engine.decrypt(cipher, plain) == 0;
    sqlite3_close(db);
    return opened;
}
