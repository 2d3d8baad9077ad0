// Descriptor owns one open file of the operating system: a file descriptor here, a kernel
// handle kept as an int in the Windows form (see windows_support.h). It closes the file
// once, when reset or destroyed, and leaves the last OS error as it was, so the error of
// the call that failed survives the cleanup. It moves and never copies; -1 is "none".
#pragma once

#include <utility>

namespace q7::platform {

// Closes fd (>= 0), keeping the last OS error.
void closeDescriptor(int fd) noexcept;

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the file up without closing it.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes the file held (if any) and takes fd.
    void reset(int fd = -1) noexcept {
        const int old = std::exchange(fd_, fd);
        if (old >= 0)
            closeDescriptor(old);
    }

  private:
    int fd_ = -1;
};

}  // namespace q7::platform
