#include "store/vlt_status.h"

#include <sqlite3.h>

using enum VltStatus;

VltStatus vld_statusFromSqlite(int sqliteCode) {
    switch (sqliteCode & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return kVldOk;
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return kVldErrAuth;
        case SQLITE_BUSY:
            return kVldErrBusy;
        case SQLITE_NOMEM:
            return kVldErrNoMemory;
        case SQLITE_IOERR:
        case SQLITE_FULL:
            return kVldErrIO;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return kVldErrCorrupt;
        case SQLITE_NOTFOUND:
        case SQLITE_EMPTY:
            return kVldErrNotFound;
        case SQLITE_CONSTRAINT:
            return kVldErrConstraint;
        default:
            return kVldErrGeneral;
    }
}
