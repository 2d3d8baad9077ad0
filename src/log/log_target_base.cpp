#include "log/log_target_base.h"

namespace vantu {

LogTargetBase::LogTargetBase() = default;
LogTargetBase::~LogTargetBase() = default;

int LogTargetBase::addRef() {
    std::lock_guard<std::mutex> guard(refLock_);
    return ++refCount_;
}

int LogTargetBase::release() {
    std::lock_guard<std::mutex> guard(refLock_);
    return --refCount_;
}

int LogTargetBase::refCount() {
    std::lock_guard<std::mutex> guard(refLock_);
    return refCount_;
}

}  // namespace vantu
