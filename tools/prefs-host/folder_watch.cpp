#include "folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>

namespace prefshost {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int) {
    gInterrupted = 1;
}

}  // namespace

struct FolderWatch::State {
    int fd = -1;
};

FolderWatch::~FolderWatch() {
    if (state_ && state_->fd >= 0)
        ::close(state_->fd);
    delete state_;
}

bool FolderWatch::open(const std::string& folder) {
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return false;
    if (::inotify_add_watch(fd, folder.c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE) <
        0) {
        ::close(fd);
        return false;
    }
    state_ = new State{fd};
    return true;
}

bool FolderWatch::isOpen() const {
    return state_ != nullptr;
}

bool FolderWatch::wait(int timeoutMs) {
    if (!state_)
        return false;
    pollfd entry{state_->fd, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0)
        return false;
    // Drain what came; the caller looks at the folder afresh anyway.
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    while (::read(state_->fd, buffer, sizeof buffer) > 0) any = true;
    return any;
}

void catchInterrupt() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() {
    return gInterrupted != 0;
}

}  // namespace prefshost
