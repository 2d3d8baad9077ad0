#include "log/file_logger.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "build_settings.h"
#include "log/last_error_keeper.h"
#include "platform/files.h"
#include "platform/temp_folder.h"

namespace {

constexpr char16_t kLibraryModule[] = u"VLT";
constexpr int kVerbosity = 4;

}  // namespace

Logger::Logger() {
    std::string folder;
    if (q7::platform::perUserTempFolder(folder) && !q7::platform::isDirectory(folder)) {
        q7::platform::createDirectories(folder);
    }
    defaultTarget_ = std::make_unique<vantu::LogTargetDefault>();
    defaultTarget_->setLevel(vantu::level::kInfo);
    defaultTarget_->setup();
    targetAdded_ = registry_.add(defaultTarget_.get());
    setToolName(u"RWK");
}

Logger::~Logger() {
    // Calls from later exit-time destructors return at the flag test.
    for (std::atomic<bool>& flag : enabled_) flag.store(false, std::memory_order_relaxed);
    if (defaultTarget_) {
        registry_.remove(defaultTarget_.get());
        defaultTarget_.reset();
    }
}

template <typename Char>
void Logger::printLocked(int32_t level, const char16_t* tag, const Char* message) {
    const vantu::LastErrorKeeper keepError;
    q7::platform::NamedLockGuard guard(&printLock_,
                                       std::chrono::milliseconds(q7::log::kPrintLockWaitMs));
    if (!guard)
        return;
    dispatchMessage(level, tag, message);
}

void Logger::print(int32_t level, const char16_t* tag, const char* message) {
    printLocked(level, tag, message);
}

void Logger::print(int32_t level, const char16_t* tag, const char16_t* message) {
    printLocked(level, tag, message);
}

void Logger::initializeLibraryLogging() {
    int32_t from = vantu::level::kInfo;
    if (defaultTarget_) {
        {
            // A log that could not be made (a full disk at start) is tried again here.
            const q7::platform::LockGuard<q7::platform::Mutex> lock(targetLock_);
            if (!targetAdded_) {
                defaultTarget_->setup();
                targetAdded_ = registry_.add(defaultTarget_.get());
            }
        }
        defaultTarget_->setLevel(vantu::level::kInfo);
        from = defaultTarget_->level();
    }
    setModuleName(kLibraryModule);
    for (int32_t slot = 0; slot < kLevels; ++slot) {
        if ((slot + 1) * 10 >= from)
            enabled_[slot].store(true, std::memory_order_relaxed);
    }
    char line[128];
    std::snprintf(line, sizeof line, "Build Version - %s", q7::settings::kBuildVersion);
    print(vantu::level::kInfo, kLibraryModule, line);
    std::snprintf(line, sizeof line, "Logging Level verbosity Set  to %d", kVerbosity);
    print(vantu::level::kInfo, kLibraryModule, line);
}

Logger& fileLogger() {
    static Logger logger;
    return logger;
}

namespace q7::log {

void initializeLibraryLogging() {
    fileLogger().initializeLibraryLogging();
}

}  // namespace q7::log
