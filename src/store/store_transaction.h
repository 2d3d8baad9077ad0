// Named transactions on a reference's connection, and ScopedTransaction, one that is rolled
// back when its scope ends unless it was committed or rolled back before (on a reference's
// connection, or on a bare handle that belongs to no reference). The statements are
// prefix + '"' + name + '"' (the name must not hold a double quote).
#pragma once

#include <sqlite3.h>

#include "store/vlt_ref.h"
#include "store/vlt_status.h"

// Runs prefix + '"' + name + '"'.
VltStatus vld_beginTransaction(VltRef* ref, const char* prefix, const char* name);
// A rollback of a connection whose store was moved meanwhile opens the store again.
VltStatus vld_rollbackTransaction(VltRef* ref, const char* name);
VltStatus vld_endTransaction(VltRef* ref, const char* name);

namespace q7::store {

enum class TransactionKind {
    // A record operation's: a failed end is rolled back, through vld_rollbackTransaction.
    kRecord,
    // A schema step's, inside an open: a failed begin is still rolled back, a failed end
    // is left as it is, and a rollback never opens the store again.
    kSchema,
    // One on a bare handle: each statement runs once and logs nothing (its caller reports
    // the SQLite code), and a failed end is rolled back when the scope ends.
    kBareHandle,
};

class ScopedTransaction {
  public:
    // Begins the transaction; begun() tells how that went.
    ScopedTransaction(VltRef* ref, const char* beginPrefix, const char* name,
                      TransactionKind kind = TransactionKind::kRecord);
    // A kBareHandle transaction on handle.
    ScopedTransaction(sqlite3* handle, const char* beginPrefix, const char* name);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

    VltStatus begun() const { return begun_; }
    // Ends the transaction. A record transaction whose end failed is still rolled back
    // when the scope ends.
    VltStatus commit();
    // Rolls the transaction back now; nothing is left for the scope's end.
    VltStatus rollback();
    // The SQLite code of the last statement of a kBareHandle transaction.
    int sqliteCode() const { return sqliteCode_; }

  private:
    VltStatus runOnHandle(const char* prefix);

    VltRef* ref_ = nullptr;
    sqlite3* handle_ = nullptr;
    int sqliteCode_ = SQLITE_OK;
    const char* name_;
    TransactionKind kind_;
    VltStatus begun_;
    bool due_;  // a rollback is due when the scope ends
};

}  // namespace q7::store
