// q7::store::Connection: one SQLite connection of a store reference with what belongs to
// it: the shared lock on the store's lock file (held while the connection is open, so that
// nobody removes or replaces the file under it), and the prepared statements of the record
// operations, prepared once per connection. Statement is an RAII prepared statement;
// BoundStatement resets and unbinds a cached statement when a use ends.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <string>

#include "platform/files.h"

namespace q7::store {

class Statement {
  public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    explicit operator bool() const { return statement_ != nullptr; }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// The statements a connection keeps prepared.
enum class CachedSql : size_t {
    // Reads: the table (v2 or old) and which of domain, subDomain, key take part (bits 0-2).
    kSelectFirst = 0,
    kUpsert = 16,
    kDeleteSubDomain,
    kDeleteKey,
    kCount
};

class Connection {
  public:
    // Takes over an opened handle (or the failed one that sqlite3_open_v2 handed back).
    Connection(sqlite3* handle, platform::StoreLock lock);
    ~Connection();  // deferred close: never fails, never leaks
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return handle_; }

    // The cached statement for id, prepared from sql on first use; null when that fails
    // (the SQLite code is in *error).
    sqlite3_stmt* statement(CachedSql id, const char* sql, int* error);

    // Drops the pages this connection keeps in memory, so that its next read parses them
    // from the file again, as another connection would.
    void forgetCachedPages() const {
        if (handle_ != nullptr)
            sqlite3_db_release_memory(handle_);
    }

    // Finalizes the cached statements and closes the handle; the SQLite result. On
    // success the handle is gone and the lock released.
    int close();

  private:
    void finalizeStatements();

    sqlite3* handle_;
    platform::StoreLock lock_;
    std::array<sqlite3_stmt*, static_cast<size_t>(CachedSql::kCount)> statements_{};
};

// Binds UTF-8 texts to a cached statement for one use; the use ends (reset, bindings
// cleared) when the object goes.
class BoundStatement {
  public:
    explicit BoundStatement(sqlite3_stmt* statement) : statement_(statement) {}
    ~BoundStatement();
    BoundStatement(const BoundStatement&) = delete;
    BoundStatement& operator=(const BoundStatement&) = delete;

    // Binds text to the next parameter; false (with the SQLite code) on failure.
    bool bind(const std::string& text, int* error);
    sqlite3_stmt* get() const { return statement_; }

  private:
    sqlite3_stmt* statement_;
    int next_ = 1;
};

}  // namespace q7::store
