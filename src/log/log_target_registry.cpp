/*
 * Routes log entries to the targets registered under a group name. add and remove change the map
 * under the exclusive lock, while dispatch walks a group under the shared one. The registry stores
 * plain pointers and deletes no target, so a target must outlive its registration.
 */
#include "log/log_target_registry.h"

#include <algorithm>

namespace vantu {

LogTargetRegistry& LogTargetRegistry::instance() {
    static LogTargetRegistry registry;
    return registry;
}

bool LogTargetRegistry::add(LogTargetBase* target) {
    if (!target)
        return false;
    const q7::platform::LockGuard<q7::platform::SharedMutex> guard(lock_);
    // Opening comes before the duplicate check: adding a registered target again calls open again
    // but leaves its count and position alone.
    if (!target->open())
        return false;
    std::vector<LogTargetBase*>& list = groups_[target->name()];
    if (std::find(list.begin(), list.end(), target) == list.end()) {
        target->addRef();
        list.push_back(target);
    }
    return true;
}

bool LogTargetRegistry::remove(LogTargetBase* target) {
    if (!target)
        return false;
    const q7::platform::LockGuard<q7::platform::SharedMutex> guard(lock_);
    // The group is looked up by the target's current name, which therefore must not change between
    // add and remove.
    auto group = groups_.find(target->name());
    if (group == groups_.end())
        return true;
    std::vector<LogTargetBase*>& list = group->second;
    auto it = std::find(list.begin(), list.end(), target);
    if (it == list.end())
        return false;
    list.erase(it);
    if (list.empty())
        groups_.erase(group);
    return target->release() == 0 ? target->close() : true;
}

template <typename Entry>
void LogTargetRegistry::dispatch(const char16_t* group, const Entry& entry) {
    if (!group)
        return;
    const q7::platform::SharedLockGuard guard(lock_);
    auto it = groups_.find(NativeStringView(group));
    if (it == groups_.end())
        return;
    // Several threads may be in this loop at once, so each target must serialize its own writes.
    // The results are ignored, and one target's failure doesn't keep the entry from the next.
    for (LogTargetBase* target : it->second) target->write(entry);
}

void LogTargetRegistry::dispatchNarrow(const char16_t* group, const NarrowEntry& entry) {
    dispatch(group, entry);
}

void LogTargetRegistry::dispatchWide(const char16_t* group, const WideEntry& entry) {
    dispatch(group, entry);
}

}  // namespace vantu
