// vantu::Logger: the AbstractLogger that hands every message to the log targets of its
// group (through the process-wide registry) with its four column texts: appName,
// toolName, moduleName and subModuleName (or the caller's tag). Slots 0 to 13 do nothing
// without a format and otherwise call vlog with their level and context texts.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/native_string.h"
#include "log/abstract_logger.h"
#include "log/log_target_registry.h"
#include "platform/thread_annotations.h"

namespace vantu {

class Logger : public AbstractLogger {
  public:
    Logger();
    ~Logger() override;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void trace(const char* format, ...) override;
    void trace(const char16_t* format, ...) override;
    void debug(const char* format, ...) override;
    void debug(const char16_t* format, ...) override;
    void info(const char* format, ...) override;
    void info(const char16_t* format, ...) override;
    void warn(const char* context1, const char* format, ...) override;
    void warn(const char16_t* context1, const char16_t* format, ...) override;
    void error(const char* context1, const char* format, ...) override;
    void error(const char16_t* context1, const char16_t* format, ...) override;
    void fatal(const char* context1, const char* format, ...) override;
    void fatal(const char16_t* context1, const char16_t* format, ...) override;
    void log(int32_t level, const char* context1, const char* context2, const char* format,
             ...) override;
    void log(int32_t level, const char16_t* context1, const char16_t* context2,
             const char16_t* format, ...) override;
    void vlog(int32_t level, const char* context1, const char* context2, const char* format,
              va_list args) override;
    void vlog(int32_t level, const char16_t* context1, const char16_t* context2,
              const char16_t* format, va_list args) override;

    // Column texts and group name; safe to change while other threads log.
    void setAppName(NativeStringView text) EXCLUDES(columnsLock_);
    void setToolName(NativeStringView text) EXCLUDES(columnsLock_);
    void setModuleName(NativeStringView text) EXCLUDES(columnsLock_);
    void setSubModuleName(NativeStringView text) EXCLUDES(columnsLock_);
    void setGroupName(const char* utf8) EXCLUDES(columnsLock_);
    NativeString moduleName() const EXCLUDES(columnsLock_);
    NativeString groupName() const EXCLUDES(columnsLock_);

    // Hands a finished message (no format applied) to the group, with tag in the fourth
    // column and empty context texts.
    void dispatchMessage(int32_t level, const char16_t* tag, const char* message)
        EXCLUDES(columnsLock_);
    void dispatchMessage(int32_t level, const char16_t* tag, const char16_t* message)
        EXCLUDES(columnsLock_);

  protected:
    LogTargetRegistry& registry_;

  private:
    // Holds the column texts shared for the whole dispatch: the entry points into them
    // until every target has written it.
    template <typename Char>
    void dispatch(int32_t level, const char16_t* tag, const Char* context1, const Char* context2,
                  const Char* text, va_list* args) EXCLUDES(columnsLock_);

    mutable q7::platform::SharedMutex columnsLock_;
    NativeString appName_ GUARDED_BY(columnsLock_);
    NativeString toolName_ GUARDED_BY(columnsLock_);
    NativeString moduleName_ GUARDED_BY(columnsLock_);
    NativeString subModuleName_ GUARDED_BY(columnsLock_);
    NativeString groupName_ GUARDED_BY(columnsLock_);
};

}  // namespace vantu
