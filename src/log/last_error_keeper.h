// Keeps the thread's last OS error (both its forms) across a logging call, so that a caller
// may log a failure and still read the error of the call that failed.
#pragma once

#include "platform/last_error.h"

namespace vantu {

class LastErrorKeeper {
  public:
    LastErrorKeeper() : saved_(q7::platform::saveLastError()) {}
    ~LastErrorKeeper() { q7::platform::restoreLastError(saved_); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

  private:
    q7::platform::SavedError saved_;
};

}  // namespace vantu
