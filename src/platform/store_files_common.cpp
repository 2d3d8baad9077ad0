// StoreLock's life cycle, the same on every target.
#include <utility>

#include "platform/store_files.h"

namespace q7::platform {

StoreLock::~StoreLock() {
    release();
}

StoreLock::StoreLock(StoreLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace q7::platform
