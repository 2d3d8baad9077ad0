#include "store/store_session.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "log/print.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "store/session_reopen.h"
#include "store/sql_executor.h"
#include "store/store_location.h"
#include "store/store_log.h"
#include "store/store_names.h"
#include "store/store_schema.h"
#include "store/store_set_aside.h"
#include "util/file_utils.h"
#include "util/text_conversions.h"

using enum VltStatus;

namespace {

namespace fs = q7::platform;
using namespace q7::log;

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;  // 6

VltStatus lockFailureStatus(int error) {
    if (error == EWOULDBLOCK)
        return kVldErrBusy;
    if (error == EACCES || error == EPERM || error == EROFS)
        return kVldErrAuth;
    return kVldErrIO;
}

// A failed open: the handle SQLite handed back stays in the reference (statements on it
// fail), and a store that may be replaced is set aside.
VltStatus openFailure(VltRef* ref, const std::string& dbPath, sqlite3* handle, int rc) {
    ref->connection = std::make_unique<q7::store::Connection>(handle, fs::StoreLock());
    const VltStatus status = vld_statusFromSqlite(rc);
    if (vld_isReplaceableStore(status, dbPath))
        vld_setAsideStore(dbPath);
    warnA(fileLogger(), kVltTag, "Failed in opening vlt database error:%d  errorMsg:%s", rc,
          handle ? sqlite3_errmsg(handle) : "");
    return status;
}

}  // namespace

VltStatus vld_openSession(VltRef* ref, const char* path) {
    if (ref == nullptr || path == nullptr)
        return kVldErrInvalidArgs;
    if (ref->connection) {
        infoA(fileLogger(), kVltTag, "VLT db session is already initialized in vld_openSession");
        return kVldOk;
    }
    ref->userTableEnabled = q7::store::userSpecificIdentityFlag();
    NativeString wide;
    if (!Utilities::multiByteToWide(path, wide)) {
        infoA(fileLogger(), kVltTag, "Failed in converting vlt db path from string to wide");
        return kVldErrGeneral;
    }
    // The folder of the migration's link is held to the store folder's rule as well: whoever
    // may write there could swap the link.
    if (!vld_storeFolderIsPrivate(path))
        return kVldErrAuth;
    const std::string target = vld_followMigrationLink(path);
    unsigned mode = 0;
    bool own = false;
    const fs::EntryKind kind = fs::entryKind(target, &mode, nullptr, &own);
    VltStatus status;
    if (kind != fs::EntryKind::kAbsent) {
        // Attributes are reset on the user's own store itself, never through a link, and
        // only when the owner lacks read or write permission (otherwise the reset changes
        // nothing).
        if (kind == fs::EntryKind::kRegular && own && (mode & 0600) != 0600)
            Utilities::setFileAttributesToDefault(target);
        status = vld_initDbWithPath(ref, target.c_str(), false);
    } else {
        status = vld_initDbWithPath(ref, target.c_str(), true);
    }
    // Only a damaged or unusable file is replaced; a busy, full or failing one stays.
    if (status != kVldOk && vld_isReplaceableStore(status, target) && vld_setAsideStore(target)) {
        infoA(fileLogger(), kVltTag,
              "Deleted vlt.db file with incorrect permissions now recreating one with default "
              "permissions");
        status = vld_initDbWithPath(ref, target.c_str(), true);
    }
    return status;
}

VltStatus vld_initDbWithPath(VltRef* ref, const char* path, bool createIfMissing) {
    if (ref == nullptr || path == nullptr || *path == '\0')
        return kVldErrInvalidArgs;
    NativeString wide;
    if (!Utilities::multiByteToWide(path, wide)) {
        warnA(fileLogger(), kVltTag, "Failed while converting dbPath from string to NativeString");
        return kVldErrGeneral;
    }
    const std::string dbPath(path);
    unsigned mode = 0;
    bool own = false;
    const fs::EntryKind kind = fs::entryKind(dbPath, &mode, nullptr, &own);
    if (kind == fs::EntryKind::kAbsent) {
        if (!createIfMissing) {
            warnW(fileLogger(), kVltWideTag, u"database is not present at path:%ls", wide.c_str());
            return kVldErrNoDatabase;
        }
        NativeString folder = wide;
        if (!Utilities::removeFileSpec(folder)) {
            errorA(fileLogger(), kVltTag, "Failed in removing db name from its path");
            return kVldErrNoDatabase;
        }
        if (!folder.empty() && !Utilities::createDirectoryPath(folder)) {
            errorA(fileLogger(), kVltTag, "Failed in directory creation at path");
            return kVldErrNoDatabase;
        }
    }

    if (!vld_storeFolderIsPrivate(dbPath))
        return kVldErrAuth;
    // Another user's file at the store's names is never opened, nor a link or special file
    // at a companion's name; the reason is logged.
    if (!vld_storeNamesAreUsable(dbPath))
        return openFailure(ref, dbPath, nullptr, SQLITE_CANTOPEN);

    fs::StoreLock lock;
    if (!lock.acquireShared(vld_lockPathFor(dbPath), kVldBusyTimeoutMs)) {
        const int error = fs::lastCause();
        warnA(fileLogger(), kVltTag, "Failed in locking vlt database error:%d", fs::lastError());
        return lockFailureStatus(error);
    }
    // A roaming move may have ended while we waited for its lock: the path is its link now,
    // and the store is the roaming one, opened under that store's own lock.
    if (kind != fs::EntryKind::kLink && fs::entryKind(dbPath) == fs::EntryKind::kLink) {
        const std::string target = vld_followMigrationLink(dbPath);
        if (target != dbPath && fs::entryKind(target) != fs::EntryKind::kLink) {
            lock.release();
            infoA(fileLogger(), kVltTag, "vlt.db was moved to %s meanwhile, opening it there",
                  target.c_str());
            return vld_initDbWithPath(ref, target.c_str(), createIfMissing);
        }
    }
    if (kind == fs::EntryKind::kAbsent)
        fs::createPrivateFile(dbPath);  // SQLite would create it with the umask's mode
    else if (kind == fs::EntryKind::kRegular && own && (mode & 077) != 0)
        fs::restrictToOwner(dbPath);

    sqlite3* handle = nullptr;
    int rc = SQLITE_CANTOPEN;
    // Nothing is opened through a link (the one followed link was resolved by the caller),
    // nor anything that is neither a file nor a folder.
    unsigned long long size = 0;
    if (kind == fs::EntryKind::kRegular &&
        fs::entryKind(dbPath, nullptr, &size) == fs::EntryKind::kRegular && size == 1) {
        // SQLite takes a one-byte file for an empty database and would write a new store
        // over it; no store is one byte long, so it is damage. Asked under the lock, where
        // no other process is replacing the file.
        rc = SQLITE_NOTADB;
    } else if (kind != fs::EntryKind::kLink && kind != fs::EntryKind::kOther) {
        rc = sqlite3_open_v2(path, &handle, kOpenFlags, nullptr);
    }
    if (rc == SQLITE_OK && fs::entryKind(dbPath) != fs::EntryKind::kRegular)
        rc = SQLITE_CANTOPEN;
    if (rc != SQLITE_OK) {
        lock.release();
        return openFailure(ref, dbPath, handle, rc);
    }
    ref->connection = std::make_unique<q7::store::Connection>(handle, std::move(lock));
    if (sqlite3_busy_timeout(handle, kVldBusyTimeoutMs) != SQLITE_OK)
        warnA(fileLogger(), kVltTag, "Failed in setting timeout for the database");

    const VltStatus status = vld_createUpdateDb(ref);
    if (status != kVldOk) {
        if (ref->connection->close() != SQLITE_OK)
            warnA(fileLogger(), kVltTag, "Failed in closing sqlite db in vld_initDbWithPath");
        ref->connection.reset();
        if (vld_isReplaceableStore(status, dbPath))
            vld_setAsideStore(dbPath);
        return status;
    }
    ref->dbPath = dbPath;
    return kVldOk;
}

VltStatus vld_closeSession(VltRef* ref) {
    if (ref == nullptr || !ref->connection)
        return kVldOk;
    int rc = SQLITE_OK;
    for (int run = 0; run < kVldBusyRuns; ++run) {
        rc = ref->connection->close();
        if ((rc & 0xff) != SQLITE_BUSY)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kVldBusySleepMs));
    }
    if (rc == SQLITE_OK) {
        ref->connection.reset();
        return kVldOk;
    }
    warnA(fileLogger(), kVltTag, "Failed to close vlt database with sqliteCloseStatus as %d", rc);
    return vld_statusFromSqlite(rc);
}

void vld_releaseRef(VltRef* ref) {
    if (ref == nullptr)
        return;
    vld_closeSession(ref);
    ref->connection.reset();  // a handle that would not close is closed when it is free
    ref->dbPath.clear();
    ref->cachedUserKeys.clear();
    ref->cachedUserKeys.shrink_to_fit();
}

void vld_reopenIfMoved(VltRef* ref) {
    int moved = 0;
    if (ref == nullptr || !ref->connection || ref->connection->handle() == nullptr ||
        sqlite3_file_control(ref->connection->handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) !=
            SQLITE_OK ||
        moved == 0) {
        return;
    }
    const std::string path = ref->dbPath;
    if (vld_closeSession(ref) != kVldOk)
        return;
    infoA(fileLogger(), kVltTag, "vlt.db was moved while it was open, opening it again at %s",
          path.c_str());
    vld_openSession(ref, path.c_str());
}

void vld_replaceUnwritableStore(VltRef* ref) {
    if (vld_closeSession(ref) != kVldOk) {
        errorA(fileLogger(), kVltTag, "Failed in closing the database");
        return;
    }
    ref->connection.reset();
    if (vld_setAsideStore(ref->dbPath)) {
        infoA(fileLogger(), kVltTag,
              "Deleted vlt.db file with incorrect permissions now recreating one with default "
              "permissions");
        const std::string path = ref->dbPath;
        vld_initDbWithPath(ref, path.c_str(), true);
    } else {
        errorA(fileLogger(), kVltTag, "Failed in deleting the database file");
    }
}
