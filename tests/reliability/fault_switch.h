// Fault injection for the tests of this binary only: the binary itself defines open,
// mkostemp, write, pwrite, pread, fsync, fdatasync and rename (and their variants), so every call
// of the library and of SQLite in this process goes through them first. While a fault is
// armed, the chosen kind of call on a path it matches fails with the chosen error; a write
// first writes half of what it was given (as a disk that fills up does), then fails.
// Nothing is armed by default, and the release library is never linked with this.
#pragma once

#include <functional>
#include <string>

namespace q7fault {

enum class Call { kOpen, kWrite, kSync, kRename, kRead };

const char* callName(Call call);

// Calls of kind call on a path for which matches answers true fail with error from now on.
// For write and sync calls the path is the open file's, and only regular files count; for
// a rename, either name may match.
void arm(Call call, int error, std::function<bool(const std::string&)> matches);
// Positioned reads (pread) of an open regular file for whose path and byte offset matches
// answers true fail with error from now on (SQLite reads its pages so).
void armRead(int error, std::function<bool(const std::string& path, long long offset)> matches);
// Stops failing calls.
void lift();
// Calls failed since the last arm.
int failures();

// A matcher for everything inside folder (the folder itself excluded).
std::function<bool(const std::string&)> inside(const std::string& folder);

// Arms for the lifetime of the object.
class Armed {
  public:
    Armed(Call call, int error, std::function<bool(const std::string&)> matches) {
        arm(call, error, std::move(matches));
    }
    ~Armed() { lift(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace q7fault
