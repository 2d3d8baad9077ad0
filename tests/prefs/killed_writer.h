// A writer killed at a chosen moment: a child process repeats a round of work until it is
// killed (SIGKILL) a while after its first round is done.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace q7test {

// Runs round(0), round(1), ... in a child, kills it afterMs milliseconds after the first
// round ended and reaps it. True when the child ran and died of the signal.
inline bool killWhileLooping(const std::function<void(int round)>& round, int afterMs) {
    int started[2];
    if (::pipe(started) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::close(started[0]);
        for (int n = 0;; ++n) {
            round(n);
            if (n == 0 && ::write(started[1], "x", 1) != 1)
                ::_exit(3);
        }
    }
    ::close(started[1]);
    char byte;
    const bool ran = ::read(started[0], &byte, 1) == 1;
    ::close(started[0]);
    if (ran)
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    ::kill(pid, SIGKILL);
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && ran && WIFSIGNALED(status);
}

}  // namespace q7test
