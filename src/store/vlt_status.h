// VltStatus: the database layer's status, one scoped type with the layer's numeric codes,
// and the one mapping from SQLite result codes to it (used by every executor and by open
// and close). vld_statusCode gives the number, for log lines and for callers that hand an
// int on.
#pragma once

enum class VltStatus : int {
    kVldOk = 0,
    kVldErrNotInitialized = 1,
    kVldErrNoMemory = 3,
    kVldErrIO = 4,
    kVldErrConstraint = 6,
    kVldErrNotFound = 8,
    kVldErrInvalidArgs = 10,
    kVldErrAuth = 11,
    kVldErrGeneral = 12,
    kVldErrBusy = 14,
    kVldErrNoDatabase = 17,
    kVldErrCorrupt = 18,
    kVldErrTransaction = 19,
    kVldErrCrypt = -16,
};

constexpr int vld_statusCode(VltStatus status) {
    return static_cast<int>(status);
}

// Maps an SQLite result code (primary or extended) to its VltStatus.
VltStatus vld_statusFromSqlite(int sqliteCode);
