#include "store/store_connection.h"

#include <limits>
#include <utility>

namespace q7::store {

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

Connection::Connection(sqlite3* handle, platform::StoreLock lock)
    : handle_(handle), lock_(std::move(lock)) {}

Connection::~Connection() {
    finalizeStatements();
    sqlite3_close_v2(handle_);
}

sqlite3_stmt* Connection::statement(CachedSql id, const char* sql, int* error) {
    sqlite3_stmt*& slot = statements_[static_cast<size_t>(id)];
    if (slot == nullptr) {
        const int rc =
            sqlite3_prepare_v3(handle_, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(slot);
            slot = nullptr;
            *error = rc;
        }
    }
    return slot;
}

void Connection::finalizeStatements() {
    for (sqlite3_stmt*& statement : statements_) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

int Connection::close() {
    finalizeStatements();
    const int rc = sqlite3_close(handle_);
    if (rc == SQLITE_OK) {
        handle_ = nullptr;
        lock_.release();
    }
    return rc;
}

BoundStatement::~BoundStatement() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool BoundStatement::bind(const std::string& text, int* error) {
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        *error = SQLITE_TOOBIG;
        return false;
    }
    const int rc = sqlite3_bind_text(statement_, next_++, text.data(),
                                     static_cast<int>(text.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        *error = rc;
    return rc == SQLITE_OK;
}

}  // namespace q7::store
