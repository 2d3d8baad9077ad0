// The process-wide registry of log targets: an ordered map from group name to the targets
// of that group, in registration order. add opens a target and registers it once; remove
// closes it when its last registration goes; dispatch hands an entry to every target of
// the group. Created on first use, destroyed at process exit.
#pragma once

#include <map>
#include <shared_mutex>
#include <vector>

#include "base/native_string.h"
#include "log/log_entry.h"
#include "log/log_target_base.h"

namespace vantu {

class LogTargetRegistry {
  public:
    static LogTargetRegistry& instance();

    // False for a null target or when opening it fails (nothing registered then).
    bool add(LogTargetBase* target);
    // False for a null or unregistered target; true for an unknown group.
    bool remove(LogTargetBase* target);

    // An absent or unknown group does nothing.
    void dispatchNarrow(const char16_t* group, const NarrowEntry& entry);
    void dispatchWide(const char16_t* group, const WideEntry& entry);

  private:
    LogTargetRegistry() = default;
    template <typename Entry>
    void dispatch(const char16_t* group, const Entry& entry);

    // Shared while dispatching, exclusive while the map changes.
    std::shared_mutex lock_;
    std::map<NativeString, std::vector<LogTargetBase*>, std::less<>> groups_;
};

}  // namespace vantu
