// vantu::LogTargetBase: one destination of log lines, registered under the group name it
// serves. Slots: open the file, destructor, open, close, write narrow, write wide. The
// base holds the shared fields (name, separator, file name and path, level, file handle,
// flags) and the reference count that the registry keeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/native_string.h"
#include "log/log_entry.h"
#include "log/log_levels.h"
#include "platform/files.h"

namespace vantu {

class LogTargetBase {
  public:
    LogTargetBase();

    virtual bool openFile(q7::platform::File& out) = 0;
    virtual ~LogTargetBase();
    virtual bool open() = 0;
    virtual bool close() = 0;
    virtual bool write(const NarrowEntry& entry) = 0;
    virtual bool write(const WideEntry& entry) = 0;

    LogTargetBase(const LogTargetBase&) = delete;
    LogTargetBase& operator=(const LogTargetBase&) = delete;

    const NativeString& name() const { return name_; }
    const NativeString& separator() const { return separator_; }
    const NativeString& fileName() const { return fileName_; }
    const NativeString& filePath() const { return filePath_; }
    int32_t level() const { return level_.load(std::memory_order_relaxed); }
    bool enabled() const { return enabled_; }
    bool isOpen() const { return isOpen_; }
    bool utf16() const { return utf16_; }

    // The registry's reference count; each returns the new count.
    int addRef();
    int release();
    int refCount();

  protected:
    NativeString name_;
    NativeString separator_ = u" | ";
    NativeString fileName_ = u"Vantu.log";
    NativeString filePath_;
    std::atomic<int32_t> level_{level::kInfo};
    q7::platform::File file_;
    bool enabled_ = true;
    bool utf16_ = true;
    bool isOpen_ = false;

  private:
    std::mutex refLock_;
    int refCount_ = 0;
};

}  // namespace vantu
