// Logger: the process-wide file logger, created on first use (fileLogger()) and destroyed
// at process exit. It owns the log file target and the print lock, and six enable flags
// (TRACE to FATAL) that the library log initialisation sets and nothing clears, so print
// calls made before it write nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "log/log_levels.h"
#include "log/log_target_default.h"
#include "log/logger.h"
#include "platform/named_lock.h"

namespace q7::log {

// The print lock's name: a semaphore of count 1 that serialises the print family across
// processes, ours and the peers that create it under the same name.
inline constexpr char kPrintLockName[] = "Local\\{5071F542-DF26-4e46-810E-74570ED35255}";
inline constexpr int kPrintLockWaitMs = 1000;

}  // namespace q7::log

class Logger : public vantu::Logger {
  public:
    Logger();
    ~Logger() override;

    // The flag of a level (10 to 60); other values are never enabled.
    bool isEnabled(int32_t level) const {
        const int32_t slot = level / 10 - 1;
        return level % 10 == 0 && slot >= 0 && slot < kLevels &&
               enabled_[slot].load(std::memory_order_relaxed);
    }

    // Re-reads the markers (requested INFO), enables every level from the target's level
    // up, sets moduleName "VLT" and writes the build version and verbosity lines. A log
    // target that could not be opened before is set up again first.
    void initializeLibraryLogging();

    // One finished print-family message, dispatched while holding the print lock; dropped
    // when the lock is not had within kPrintLockWaitMs.
    void print(int32_t level, const char16_t* tag, const char* message);
    void print(int32_t level, const char16_t* tag, const char16_t* message);

    vantu::LogTargetDefault* defaultTarget() const { return defaultTarget_.get(); }

  private:
    static constexpr int32_t kLevels = 6;

    template <typename Char>
    void printLocked(int32_t level, const char16_t* tag, const Char* message);

    std::unique_ptr<vantu::LogTargetDefault> defaultTarget_;
    q7::platform::Mutex targetLock_;
    bool targetAdded_ GUARDED_BY(targetLock_) = false;  // the target is in the registry
    q7::platform::NamedLock printLock_{q7::log::kPrintLockName,
                                       q7::platform::NamedLock::Kind::Semaphore};
    std::atomic<bool> enabled_[kLevels] = {};
};

Logger& fileLogger();

namespace q7::log {

// The library log initialisation, called whenever a secure-store reference is created.
void initializeLibraryLogging();

}  // namespace q7::log
