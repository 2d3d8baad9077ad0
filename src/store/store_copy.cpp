#include "store/store_copy.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "log/print.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "store/store_log.h"

namespace q7::store {
namespace {

namespace fs = q7::platform;
using q7::log::warnA;

// The stores are opened without following a link and never created by the open.
constexpr int kExistingStore = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW;
constexpr int kBackupPagesPerStep = 256;
constexpr int kBackupBusyWaitMs = 2000;

class Db {
  public:
    ~Db() { sqlite3_close_v2(handle); }
    sqlite3* handle = nullptr;
};

int open(const std::string& path, int flags, Db& db) {
    return sqlite3_open_v2(path.c_str(), &db.handle, flags, nullptr);
}

// The first column of the first row of sql, and the SQLite result.
int firstText(sqlite3* db, const char* sql, std::string& out) {
    out.clear();
    return sqlite3_exec(
        db, sql,
        [](void* context, int, char** values, char**) {
            auto* text = static_cast<std::string*>(context);
            if (text->empty() && values[0] != nullptr)
                text->assign(values[0]);
            return 0;
        },
        &out, nullptr);
}

bool passing(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
            return true;
        default:
            return false;
    }
}

// Runs the whole backup; a busy source (another connection that ignores the store lock)
// is waited for a bounded time.
int runBackup(sqlite3* destination, sqlite3* source) {
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (backup == nullptr)
        return sqlite3_errcode(destination);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBackupBusyWaitMs);
    int rc;
    while ((rc = sqlite3_backup_step(backup, kBackupPagesPerStep)) == SQLITE_OK ||
           rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (rc != SQLITE_OK) {
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const int finished = sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? finished : rc;
}

// Fills the new file at temporary with a copy of source and makes it durable.
bool fillCopy(const std::string& source, const std::string& temporary) {
    Db from;
    Db to;
    int rc = open(source, kExistingStore, from);
    if (rc == SQLITE_OK)
        rc = open(temporary, kExistingStore, to);
    // The copy is a new file that only becomes the store by its rename: it needs no journal.
    std::string verdict;
    if (rc == SQLITE_OK)
        rc = firstText(to.handle, "PRAGMA journal_mode=OFF", verdict);
    if (rc == SQLITE_OK)
        rc = runBackup(to.handle, from.handle);
    if (rc == SQLITE_OK)
        rc = firstText(to.handle, "PRAGMA integrity_check", verdict);
    if (rc != SQLITE_OK || verdict != "ok") {
        warnA(fileLogger(), kVltTag, "Failed in copying vlt.db with the online backup error:%d %s",
              rc, rc != SQLITE_OK ? sqlite3_errstr(rc) : verdict.c_str());
        fs::setLastCause(EIO);
        return false;
    }
    if (sqlite3_close(to.handle) != SQLITE_OK) {
        fs::setLastCause(EIO);
        return false;
    }
    to.handle = nullptr;
    fs::File file;
    return file.open(temporary, fs::File::Access::Write, true) && file.sync();
}

}  // namespace

std::string temporaryNameFor(const std::string& path) {
    static std::atomic<std::uint64_t> counter{0};
    const std::string folder = fs::parentPath(path);
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<std::uintptr_t>(&counter);
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i, seed /= 36) suffix.push_back(kLetters[seed % 36]);
    return (folder.empty() ? std::string() : folder + "/") + fs::temporaryPrefix(path) + suffix;
}

bool copyStoreToNewFile(const std::string& source, const std::string& destination) {
    std::string temporary;
    bool created = false;
    for (int attempt = 0; attempt < 8 && !created; ++attempt) {
        temporary = temporaryNameFor(destination);
        created = fs::createPrivateFile(temporary);
        if (!created && fs::lastCause() != EEXIST)
            return false;
    }
    if (!created)
        return false;
    if (fillCopy(source, temporary) && fs::moveFile(temporary, destination, false))
        return true;
    const int error = fs::lastError();
    fs::removeEntry(temporary);
    fs::setLastError(error);
    return false;
}

StoreVerdict judgeStoreFile(const std::string& path) {
    Db db;
    int rc = open(path, kExistingStore, db);
    std::string integrity;
    if (rc == SQLITE_OK)
        rc = firstText(db.handle, "PRAGMA integrity_check", integrity);
    std::string tables;
    if (rc == SQLITE_OK && integrity == "ok")
        rc = firstText(db.handle,
                       "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='vlt_data'",
                       tables);
    if (rc != SQLITE_OK)
        return passing(rc) ? StoreVerdict::kUnknown : StoreVerdict::kUnsound;
    return integrity == "ok" && tables == "1" ? StoreVerdict::kSound : StoreVerdict::kUnsound;
}

}  // namespace q7::store
