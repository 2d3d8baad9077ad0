#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/temp_folder.h"
#include "platform/thread_id.h"

namespace q7::platform {
namespace {

// Opens (creating 0600) a lock file that is a regular file of ours, never through a link
// and never waiting on whatever else sits at the name (a FIFO, a device).
int openLockFile(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

}  // namespace

NamedLock::NamedLock(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}

NamedLock::~NamedLock() = default;

// Called from inside the in-process gate. A descriptor inherited through fork shares its lock with
// the parent, so the child opens its own.
bool NamedLock::ensureOpen() {
    const uint64_t generation = forkGeneration();
    if (fd_.valid() && generation_ == generation)
        return true;
    fd_.reset();  // the parent's lock stays with the parent's descriptor
    std::string path;
    if (!lockFilePath(name_, path))
        return false;
    fd_.reset(openLockFile(path));
    generation_ = generation;
    return fd_.valid();
}

bool NamedLock::lockFile(std::chrono::steady_clock::time_point deadline, bool bounded) {
    if (!ensureOpen())
        return false;
    if (!bounded) {
        while (::flock(fd_.get(), LOCK_EX) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    // flock has no timed form: poll, backing off a little, until the deadline.
    auto pause = std::chrono::microseconds(20);
    constexpr auto kLongestPause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

void NamedLock::unlock() NO_THREAD_SAFETY_ANALYSIS {
    if (fd_.valid())
        ::flock(fd_.get(), LOCK_UN);
    leave();
}

}  // namespace q7::platform
