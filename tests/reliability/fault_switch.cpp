// These definitions replace the C library's own calls; its fortified inline forms of the same
// names would clash with them.
#undef _FORTIFY_SOURCE

#include "reliability/fault_switch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <set>

namespace q7fault {
namespace {

// One fault for the whole process, shared by every thread. The mutex guards all the fields, while
// gArmed lies outside it as a cheap first check. arm and armRead overwrite the fault rather than
// stack a second one on it.
struct State {
    std::mutex mutex;
    Call call = Call::kOpen;
    int error = 0;
    std::function<bool(const std::string&)> matches;
    std::function<bool(const std::string&, long long)> readMatches;
    // An fd is here only between its shortened write and the failure that follows it.
    std::set<int> tornFds;  // fds whose last matching write was cut short
    int failures = 0;
};

// Lets calls pass without the lock or a path lookup while nothing is armed. Each check that sees
// true asks again under the mutex, since lift may have run in between.
std::atomic<bool> gArmed{false};

State& state() {
    static State* s = new State;  // never destroyed: calls may come during exit
    return *s;
}

// The kernel's own link gives the absolute path behind fd. readlink adds no terminator, so the
// string is built from the returned length. It is empty when the link cannot be read.
std::string pathOfFd(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Keeps pipes, sockets, terminals and folders out of the fault: an fsync of a folder's fd, for
// example, goes through even when its path would match.
bool isRegularFd(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// True (errno set) when this call is to fail.
bool failPath(Call call, const char* path) {
    // The path is compared exactly as the caller wrote it, so a relative name does not match an
    // absolute prefix.
    if (!gArmed.load(std::memory_order_acquire) || !path)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // matches runs with the mutex held, so a matcher must not call arm, lift or failures, nor do
    // file work that comes back here: the mutex is not recursive.
    if (!gArmed.load(std::memory_order_relaxed) || s.call != call || !s.matches(path))
        return false;
    ++s.failures;
    errno = s.error;
    return true;
}

// Turns the fd into a path before failPath takes the lock, then leaves the decision, the count and
// errno to it.
bool failFd(Call call, int fd) {
    if (!gArmed.load(std::memory_order_acquire) || !isRegularFd(fd))
        return false;
    return failPath(call, pathOfFd(fd).c_str());
}

bool failRead(int fd, off_t offset) {
    if (!gArmed.load(std::memory_order_acquire) || !isRegularFd(fd))
        return false;
    const std::string path = pathOfFd(fd);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!gArmed.load(std::memory_order_relaxed) || s.call != Call::kRead ||
        !s.readMatches(path, static_cast<long long>(offset)))
        return false;
    ++s.failures;
    errno = s.error;
    return true;
}

enum class WriteFate { kPass, kHalf, kFail };

// A matching write alternates between half and failure per fd. A 10-byte write passes 5 bytes, the
// caller's retry with the other 5 fails, and a third write would be halved again.
WriteFate writeFate(int fd, size_t size) {
    if (!gArmed.load(std::memory_order_acquire) || !isRegularFd(fd))
        return WriteFate::kPass;
    const std::string path = pathOfFd(fd);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!gArmed.load(std::memory_order_relaxed) || s.call != Call::kWrite || !s.matches(path))
        return WriteFate::kPass;
    // insert reports true only for an fd not yet in the set, that is, for the first write of a
    // pair. A write of 0 or 1 bytes has no half to give and fails at once. A halved write is not
    // counted in failures.
    if (size >= 2 && s.tornFds.insert(fd).second)
        return WriteFate::kHalf;
    s.tornFds.erase(fd);
    ++s.failures;
    errno = s.error;
    return WriteFate::kFail;
}

// RTLD_NEXT looks past this binary's own definition to the next one in the search order. A plain
// call by name would come back to the wrapper and recurse.
template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

const char* callName(Call call) {
    switch (call) {
        case Call::kOpen:
            return "open";
        case Call::kWrite:
            return "write";
        case Call::kSync:
            return "fsync";
        case Call::kRename:
            return "rename";
        case Call::kRead:
            return "pread";
    }
    return "?";
}

void arm(Call call, int error, std::function<bool(const std::string&)> matches) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.call = call;
    s.error = error;
    s.matches = std::move(matches);
    // Fd numbers are reused, so a leftover entry from an earlier fault would make a new file's
    // first write fail without its half.
    s.tornFds.clear();
    s.failures = 0;
    gArmed.store(true, std::memory_order_release);
}

void armRead(int error, std::function<bool(const std::string&, long long)> matches) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.call = Call::kRead;
    s.error = error;
    s.readMatches = std::move(matches);
    s.failures = 0;
    gArmed.store(true, std::memory_order_release);
}

void lift() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The count stays readable after this, until the next arm. As the flag changes under the
    // mutex, no call is failed once lift has returned.
    gArmed.store(false, std::memory_order_release);
}

int failures() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.failures;
}

// The added slash ends the match at a name's border: for "/tmp/a", "/tmp/a/x" matches, but
// "/tmp/a" and "/tmp/ab/x" do not.
std::function<bool(const std::string&)> inside(const std::string& folder) {
    return [prefix = folder + "/"](const std::string& path) {
        return path.compare(0, prefix.size(), prefix) == 0;
    };
}

}  // namespace q7fault

using q7fault::Call;

namespace {

mode_t modeArgument(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// offset counts only when positioned is true; write passes 0 as a filler. Both pwrite names end in
// the real pwrite64.
ssize_t writeThrough(int fd, const void* data, size_t size, off_t offset, bool positioned) {
    using Write = ssize_t (*)(int, const void*, size_t);
    using PWrite = ssize_t (*)(int, const void*, size_t, off_t);
    static const Write realWrite = q7fault::next<Write>("write");
    static const PWrite realPWrite = q7fault::next<PWrite>("pwrite64");
    switch (q7fault::writeFate(fd, size)) {
        case q7fault::WriteFate::kFail:
            return -1;
        case q7fault::WriteFate::kHalf:
            // The real call then returns the short count, and a caller that goes on with the rest
            // meets the failure.
            size /= 2;
            break;
        case q7fault::WriteFate::kPass:
            break;
    }
    return positioned ? realPWrite(fd, data, size, offset) : realWrite(fd, data, size);
}

// The C library's open (open64 when large) or fsync (fdatasync when dataOnly), unless the
// fault switch fails the call.
int openThrough(bool large, const char* path, int flags, mode_t mode) {
    using Open = int (*)(const char*, int, ...);
    static const Open realOpen = q7fault::next<Open>("open");
    static const Open realOpen64 = q7fault::next<Open>("open64");
    if (q7fault::failPath(Call::kOpen, path))
        return -1;
    // mode is handed on even when the caller gave none: it is 0 then, and the real call ignores it
    // without a creating flag.
    return (large ? realOpen64 : realOpen)(path, flags, mode);
}

int syncThrough(bool dataOnly, int fd) {
    using Sync = int (*)(int);
    static const Sync realSync = q7fault::next<Sync>("fsync");
    static const Sync realDataSync = q7fault::next<Sync>("fdatasync");
    if (q7fault::failFd(Call::kSync, fd))
        return -1;
    return (dataOnly ? realDataSync : realSync)(fd);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openThrough(false, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openThrough(true, path, flags, mode);
}

int mkostemp(char* pattern, int flags) {
    using Make = int (*)(char*, int);
    static const Make real = q7fault::next<Make>("mkostemp");
    // The matcher sees the pattern with its X's still in place, not the final name. On failure the
    // pattern is left unchanged and no file is made.
    if (q7fault::failPath(Call::kOpen, pattern))
        return -1;
    return real(pattern, flags);
}

ssize_t write(int fd, const void* data, size_t size) {
    return writeThrough(fd, data, size, 0, false);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    return writeThrough(fd, data, size, offset, true);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    return writeThrough(fd, data, size, offset, true);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    using PRead = ssize_t (*)(int, void*, size_t, off_t);
    static const PRead real = q7fault::next<PRead>("pread");
    if (q7fault::failRead(fd, offset))
        return -1;
    return real(fd, data, size, offset);
}

ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
    using PRead = ssize_t (*)(int, void*, size_t, off_t);
    static const PRead real = q7fault::next<PRead>("pread64");
    if (q7fault::failRead(fd, offset))
        return -1;
    return real(fd, data, size, offset);
}

int fsync(int fd) {
    return syncThrough(false, fd);
}

int fdatasync(int fd) {
    return syncThrough(true, fd);
}

int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = q7fault::next<Rename>("rename");
    // The second name is asked only when the first does not match, so a rename with both names
    // inside the folder counts as one failure. The real rename is not reached, so both files stay
    // as they were.
    if (q7fault::failPath(Call::kRename, from) || q7fault::failPath(Call::kRename, to))
        return -1;
    return real(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const Rename real = q7fault::next<Rename>("renameat2");
    // Names are matched as passed, without fromDir or toDir being applied to them.
    if (q7fault::failPath(Call::kRename, from) || q7fault::failPath(Call::kRename, to))
        return -1;
    return real(fromDir, from, toDir, to, flags);
}

}  // extern "C"
