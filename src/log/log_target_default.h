// vantu::LogTargetDefault: the log file target. It appends UTF-16LE lines (BOM FF FE,
// CR LF) to "Kordo.log" in the per-user temp folder, each write under the named lock
// called like the log file, so processes interleave whole lines. Its level follows the
// marker files (".trace"/".debug" beside the log name, "rwk.trace"/"rwk.debug"); a log
// in an older format is moved aside, and a log of 10 MiB or more is archived at open
// and at most hourly: copied under a working name, flushed and renamed to a free archive
// name, then cut back, so an archive is always whole. The log is private: created 0600,
// never opened through a link, as anything but a regular file, or when another user owns
// it. Writing never reports a failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "log/log_line.h"
#include "log/log_target_base.h"
#include "platform/named_lock.h"

namespace vantu {

class LogTargetDefault : public LogTargetBase {
  public:
    static constexpr char16_t kLogFileName[] = u"Kordo.log";
    // A log of this size or more is archived.
    static constexpr uint64_t kArchiveSize = 10485760;
    // Seconds between two size checks of a target that keeps writing.
    static constexpr int64_t kSizeCheckInterval = 3599;
    // Archive names tried within one second before archiving gives up until the next check.
    static constexpr unsigned kArchiveNameTries = 1000;

    LogTargetDefault();
    ~LogTargetDefault() override;

    // level = requested, lowered by the marker files of the current file name.
    void setLevel(int32_t requested);
    // Puts the log in the temp folder as "Kordo.log" and creates it with its mark.
    void setup();

    bool openFile(q7::platform::File& out) override;
    bool open() override;
    bool close() override;
    bool write(const NarrowEntry& entry) override;
    bool write(const WideEntry& entry) override;

    // Where an old-format log was moved (empty when none was).
    const NativeString& archivedPath() const { return archivedPath_; }
    bool lockUsable() const { return lockUsable_.load(std::memory_order_relaxed); }

  private:
    template <typename Char>
    bool writeEntry(const LogEntry<Char>& entry);
    NativeStringView messageOf(const NarrowEntry& entry);
    NativeStringView messageOf(const WideEntry& entry);
    void ensureFileLock();
    bool rotateIfLarge();
    bool archive(q7::platform::File& log);
    void cutBack(const std::string& path);
    std::string pathUtf8() const;

    std::unique_ptr<q7::platform::NamedLock> fileLock_;
    std::atomic<bool> lockUsable_{true};
    NativeString archivedPath_;
    int64_t lastSizeCheck_ = 0;
    // Where this target's last line ended (UINT64_MAX: unknown); another end means another
    // writer was here.
    uint64_t ownEnd_ = UINT64_MAX;
    int64_t lastLineTime_ = 0;

    // Scratch of the write path, guarded by the file lock.
    LogLineFormatter formatter_;
    NativeString line_;
    NativeString message_;
    NativeString context1_;
    NativeString context2_;
};

}  // namespace vantu
