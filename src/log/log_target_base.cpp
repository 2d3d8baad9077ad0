/*
 * Guards the reference count with its own mutex, so each call returns the count it produced;
 * release closes nothing and leaves that to LogTargetRegistry::remove.
 */
#include "log/log_target_base.h"

namespace vantu {

LogTargetBase::LogTargetBase() = default;
LogTargetBase::~LogTargetBase() = default;

int LogTargetBase::addRef() {
    const q7::platform::LockGuard<q7::platform::Mutex> guard(refLock_);
    return ++refCount_;
}

int LogTargetBase::release() {
    const q7::platform::LockGuard<q7::platform::Mutex> guard(refLock_);
    return --refCount_;
}

int LogTargetBase::refCount() {
    const q7::platform::LockGuard<q7::platform::Mutex> guard(refLock_);
    return refCount_;
}

}  // namespace vantu
