// The process-wide registry of log targets: an ordered map from group name to the targets
// of that group, in registration order. add opens a target and registers it once; remove
// closes it when its last registration goes; dispatch hands an entry to every target of
// the group. Created on first use, destroyed at process exit.
#pragma once

#include <map>
#include <vector>

#include "base/native_string.h"
#include "log/log_entry.h"
#include "log/log_target_base.h"
#include "platform/thread_annotations.h"

namespace vantu {

class LogTargetRegistry {
  public:
    static LogTargetRegistry& instance();

    // False for a null target or when opening it fails (nothing registered then). The map
    // is held exclusively for the whole add, the target's open included, and for the whole
    // remove, its close included, so no entry reaches a target that is half open.
    bool add(LogTargetBase* target) EXCLUDES(lock_);
    // False for a null or unregistered target; true for an unknown group.
    bool remove(LogTargetBase* target) EXCLUDES(lock_);

    // An absent or unknown group does nothing. The map is held shared for the whole
    // dispatch, the targets' writes included.
    void dispatchNarrow(const char16_t* group, const NarrowEntry& entry) EXCLUDES(lock_);
    void dispatchWide(const char16_t* group, const WideEntry& entry) EXCLUDES(lock_);

  private:
    LogTargetRegistry() = default;
    template <typename Entry>
    void dispatch(const char16_t* group, const Entry& entry) EXCLUDES(lock_);

    // Shared while dispatching, exclusive while the map changes.
    q7::platform::SharedMutex lock_;
    std::map<NativeString, std::vector<LogTargetBase*>, std::less<>> groups_ GUARDED_BY(lock_);
};

}  // namespace vantu
