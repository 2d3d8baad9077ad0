#include "store/roaming_move.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "log/print.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "store/store_copy.h"
#include "store/store_log.h"
#include "store/store_merge.h"
#include "store/store_set_aside.h"

namespace q7::store {
namespace {

namespace fs = q7::platform;
using namespace q7::log;
using Clock = std::chrono::steady_clock;

// How long a move waits for connections of other processes to end, or for another
// process's move; then the store stays local and the next reference tries again.
constexpr std::chrono::milliseconds kLockWait(4000);
constexpr std::chrono::milliseconds kLockPoll(5);
// A set-aside may meet a waiting process that holds the lock for a moment.
constexpr int kSetAsideTries = 20;
constexpr std::chrono::milliseconds kSetAsidePause(10);
// Passes of the move: each one either finishes it or leaves one step behind.
constexpr int kPasses = 4;
constexpr char kBackupSuffix[] = "_bkp";

enum class Entry { kAbsent, kOwnFile, kOurLink, kForeignLink, kForeign, kUnreadable };

Entry entryAt(const std::string& path, const std::string& roaming) {
    fs::EntryInfo info;
    if (!fs::inspectEntry(path, info))
        return fs::lastCause() == ENOENT ? Entry::kAbsent : Entry::kUnreadable;
    if (info.isLink) {
        std::string target;
        return fs::readSymbolicLink(path, target) && target == roaming ? Entry::kOurLink
                                                                       : Entry::kForeignLink;
    }
    return info.isRegularFile && info.ownedByCurrentUser ? Entry::kOwnFile : Entry::kForeign;
}

bool lockBefore(fs::StoreLock& lock, const std::string& store, Clock::time_point deadline) {
    for (;;) {
        if (lock.tryAcquireExclusive(vld_lockPathFor(store)))
            return true;
        if (fs::lastCause() != EWOULDBLOCK && fs::lastCause() != EINTR)
            return false;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kLockPoll);
    }
}

// Both locks, always the local one first; one that cannot have the second lets the first go.
bool lockBoth(fs::StoreLock& local, const std::string& localPath, fs::StoreLock& roaming,
              const std::string& roamingPath) {
    const Clock::time_point deadline = Clock::now() + kLockWait;
    for (;;) {
        if (!lockBefore(local, localPath, deadline))
            return false;
        if (roaming.tryAcquireExclusive(vld_lockPathFor(roamingPath)))
            return true;
        const int error = fs::lastCause();
        local.release();
        if ((error != EWOULDBLOCK && error != EINTR) || Clock::now() >= deadline) {
            fs::setLastCause(error);
            return false;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
}

// The set-aside takes the store's lock itself: ours is lent to it and taken back.
bool setAsideLending(fs::StoreLock& lock, const std::string& store) {
    lock.release();
    bool setAside = false;
    for (int attempt = 0; attempt < kSetAsideTries && !setAside; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kSetAsidePause);
        setAside = vld_setAsideStore(store);
    }
    const bool relocked = lockBefore(lock, store, Clock::now() + kLockWait);
    return setAside && relocked;
}

// Turns the local store into the link to the roaming one with one rename, so that a kill
// leaves the one or the other.
bool swapInLink(const std::string& local, const std::string& roaming) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string temporary = temporaryNameFor(local);
        if (fs::createSymbolicLink(temporary, roaming)) {
            if (fs::moveFile(temporary, local, true))
                return true;
            const fs::SavedError error = fs::saveLastError();
            fs::removeEntry(temporary);
            fs::restoreLastError(error);
            return false;
        }
        if (fs::lastCause() != EEXIST)
            return false;
    }
    return false;
}

// A "_bkp" file or link of the user's that an older, unfinished move left: kept until a
// move is complete, since it may be the only whole copy.
void removeStaleBackup(const std::string& local) {
    const std::string backup = local + kBackupSuffix;
    fs::EntryInfo info;
    if (fs::inspectEntry(backup, info) && info.ownedByCurrentUser &&
        (info.isRegularFile || info.isLink) && fs::removeEntry(backup)) {
        infoA(fileLogger(), kVltTag, "Removed the stale backup %s of an earlier move",
              backup.c_str());
    }
}

MoveResult finished(const std::string& local) {
    removeStaleBackup(local);
    return MoveResult::kDone;
}

MoveResult refuseStrange(Entry local, Entry roaming, const std::string& localPath,
                         const std::string& roamingPath) {
    if (local == Entry::kUnreadable || roaming == Entry::kUnreadable) {
        errorA(fileLogger(), kVltTag, "Unable to get file attributes of VLT.db as USF, Error %d",
               fs::lastError());
    } else if (local == Entry::kForeignLink) {
        errorA(fileLogger(), kVltTag,
               "The local store path is a link this library did not make, migration refused");
    } else if (local == Entry::kForeign) {
        errorA(fileLogger(), kVltTag,
               "The local store path %s is not a file of the current user, migration refused",
               localPath.c_str());
    } else if (roaming == Entry::kForeign) {
        errorA(fileLogger(), kVltTag,
               "The file at the roaming store path %s is not a file of the current user, "
               "migration refused",
               roamingPath.c_str());
    } else {
        errorA(fileLogger(), kVltTag,
               "Something other than a file stands at the roaming store path %s, migration "
               "refused",
               roamingPath.c_str());
    }
    return MoveResult::kNotStarted;
}

bool strange(Entry entry) {
    return entry == Entry::kForeignLink || entry == Entry::kForeign || entry == Entry::kUnreadable;
}

// One pass over what stands at both paths; kPasses of them finish every move.
class Mover {
  public:
    Mover(const std::string& local, const std::string& roaming)
        : local_(local), roaming_(roaming) {}

    MoveResult run(fs::StoreLock& localLock, fs::StoreLock& roamingLock) {
        // Nobody else works on the stores now: what killed movers left goes.
        fs::removeStaleTemporaries(local_);
        fs::removeStaleTemporaries(roaming_);
        for (int pass = 0; pass < kPasses; ++pass) {
            const Entry atLocal = entryAt(local_, roaming_);
            if (atLocal == Entry::kOurLink)
                return finished(local_);
            Entry atRoaming = entryAt(roaming_, roaming_);
            if (atRoaming == Entry::kOurLink)
                atRoaming = Entry::kForeignLink;  // a link that points at itself
            if (strange(atLocal) || strange(atRoaming))
                return refuseStrange(atLocal, atRoaming, local_, roaming_);
            if (atLocal == Entry::kAbsent) {
                if (restoreBackup())
                    continue;
                return linkWithoutStore();
            }
            if (atRoaming == Entry::kAbsent)
                return copyAndLink();
            const StoreVerdict verdict = judgeStoreFile(roaming_);
            if (verdict == StoreVerdict::kUnknown) {
                errorA(fileLogger(), kVltTag,
                       "The roaming vlt.db at %s cannot be checked now, migration put off",
                       roaming_.c_str());
                return MoveResult::kNotStarted;
            }
            if (verdict == StoreVerdict::kUnsound) {
                infoA(fileLogger(), kVltTag,
                      "The file at the roaming store path %s is no sound store, it is set aside",
                      roaming_.c_str());
                if (!setAsideLending(roamingLock, roaming_))
                    return MoveResult::kNotStarted;
                continue;
            }
            const MergeOutcome merge = mergeMissingRows(roaming_, local_);
            if (!merge.merged) {
                errorA(fileLogger(), kVltTag,
                       "Error occured while moving file to Roaming location");
                return MoveResult::kReverted;
            }
            if (merge.conflicts) {
                infoA(fileLogger(), kVltTag,
                      "The local vlt.db holds other values where the roaming one answers, it is "
                      "kept aside");
                if (!setAsideLending(localLock, local_))
                    return MoveResult::kReverted;
                continue;  // the local path is free now and takes the link
            }
            return linkInPlaceOfStore(false);
        }
        return MoveResult::kReverted;
    }

  private:
    // A local path that an older move left empty beside its backup: the backup is the
    // local store.
    bool restoreBackup() {
        const std::string backup = local_ + kBackupSuffix;
        if (entryAt(backup, roaming_) != Entry::kOwnFile)
            return false;
        if (!fs::moveFile(backup, local_, false))
            return false;
        infoA(fileLogger(), kVltTag, "The backup %s of an unfinished move is the local store again",
              backup.c_str());
        return true;
    }

    MoveResult linkWithoutStore() {
        if (fs::createSymbolicLink(local_, roaming_))
            return finished(local_);
        errorA(fileLogger(), kVltTag,
               "Failed in creating Symbolic Link with error %d, returning original path",
               fs::lastError());
        return MoveResult::kReverted;
    }

    MoveResult copyAndLink() {
        if (!copyStoreToNewFile(local_, roaming_)) {
            errorA(fileLogger(), kVltTag, "Error occured while moving file to Roaming location");
            return MoveResult::kReverted;
        }
        return linkInPlaceOfStore(true);
    }

    MoveResult linkInPlaceOfStore(bool copiedNow) {
        if (swapInLink(local_, roaming_)) {
            infoA(fileLogger(), kVltTag, "Successfully created migrated vlt.db to new location");
            return finished(local_);
        }
        errorA(fileLogger(), kVltTag,
               "Failed in creating Symbolic Link with error %d, reverting all changes",
               fs::lastError());
        // Only the copy made by this run goes; a roaming store that was there stays.
        if (copiedNow)
            fs::removeEntry(roaming_);
        return MoveResult::kReverted;
    }

    const std::string& local_;
    const std::string& roaming_;
};

}  // namespace

MoveResult moveStoreToRoaming(const std::string& local, const std::string& roaming) {
    // The common case costs no lock: an earlier move's link is in place.
    if (entryAt(local, roaming) == Entry::kOurLink &&
        fs::entryKind(local + kBackupSuffix) == fs::EntryKind::kAbsent)
        return MoveResult::kDone;
    fs::createDirectories(fs::parentPath(local));  // the local lock file lives there
    fs::StoreLock localLock;
    fs::StoreLock roamingLock;
    if (!lockBoth(localLock, local, roamingLock, roaming)) {
        errorA(fileLogger(), kVltTag,
               "vlt.db is in use or being moved by another process, migration put off, error:%d",
               fs::lastError());
        return MoveResult::kNotStarted;
    }
    return Mover(local, roaming).run(localLock, roamingLock);
}

}  // namespace q7::store
