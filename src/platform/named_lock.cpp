#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// Maps the turn count at the start of the lock file, growing an older, empty lock file to
// hold it (growing only: a holder that raced us to it keeps its count). Null on failure:
// the lock works as before, its holders just cannot tell who held it last.
uint64_t* mapTurns(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || (st.st_size < static_cast<off_t>(sizeof(uint64_t)) &&
                                  ::ftruncate(fd, sizeof(uint64_t)) != 0)) {
        return nullptr;
    }
    void* map = ::mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return map == MAP_FAILED ? nullptr : static_cast<uint64_t*>(map);
}

}  // namespace

NamedLock::NamedLock(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}

NamedLock::~NamedLock() {
    unmapTurns();
}

void NamedLock::unmapTurns() {
    if (turns_)
        ::munmap(turns_, sizeof(uint64_t));
    turns_ = nullptr;
}

// Under the flock, so the count moves by one per turn across processes.
void NamedLock::countTurn() {
    if (!turns_) {
        untouched_ = false;
        return;
    }
    std::atomic_ref<uint64_t> turns(*turns_);
    const uint64_t seen = turns.load(std::memory_order_acquire);
    untouched_ = ourLastTurn_ != 0 && seen == ourLastTurn_;
    ourLastTurn_ = seen + 1 != 0 ? seen + 1 : 1;
    turns.store(ourLastTurn_, std::memory_order_release);
}

// Called from inside the in-process gate. A descriptor inherited through fork shares its lock with
// the parent, so the child opens its own.
bool NamedLock::ensureOpen() {
    const uint64_t generation = forkGeneration();
    if (fd_.valid() && generation_ == generation)
        return true;
    fd_.reset();  // the parent's lock stays with the parent's descriptor
    unmapTurns();
    std::string path;
    if (!lockFilePath(name_, path))
        return false;
    fd_.reset(openLockFile(path));
    generation_ = generation;
    if (fd_.valid())
        turns_ = mapTurns(fd_.get());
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
        countTurn();
        return true;
    }
    // flock has no timed form: poll, backing off a little, until the deadline.
    auto pause = std::chrono::microseconds(20);
    constexpr auto kLongestPause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
            countTurn();
            return true;
        }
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
