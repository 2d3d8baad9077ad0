// VltStatus: the database layer's status codes, and the one mapping from SQLite result
// codes to them (used by every executor and by open and close).
#pragma once

using VltStatus = int;

inline constexpr VltStatus kVldOk = 0;
inline constexpr VltStatus kVldErrNotInitialized = 1;
inline constexpr VltStatus kVldErrNoMemory = 3;
inline constexpr VltStatus kVldErrIO = 4;
inline constexpr VltStatus kVldErrConstraint = 6;
inline constexpr VltStatus kVldErrNotFound = 8;
inline constexpr VltStatus kVldErrInvalidArgs = 10;
inline constexpr VltStatus kVldErrAuth = 11;
inline constexpr VltStatus kVldErrGeneral = 12;
inline constexpr VltStatus kVldErrBusy = 14;
inline constexpr VltStatus kVldErrNoDatabase = 17;
inline constexpr VltStatus kVldErrCorrupt = 18;
inline constexpr VltStatus kVldErrTransaction = 19;
inline constexpr VltStatus kVldErrCrypt = -16;

// Maps an SQLite result code (primary or extended) to its VltStatus.
VltStatus vld_statusFromSqlite(int sqliteCode);
