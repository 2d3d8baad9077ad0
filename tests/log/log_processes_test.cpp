// Several processes on one log: whole lines from concurrent writers, the print lock's
// bounded wait, and named locks that a dying holder gives up.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "log/file_logger.h"
#include "log/print.h"
#include "log_file_reader.h"
#include "platform/named_lock.h"
#include "support/test_env.h"

namespace {

using q7::platform::NamedLock;
using q7logtest::readLog;

// A one-way pipe for "ready"/"go" signals between test processes.
class Signal {
  public:
    Signal() {
        if (::pipe(fds_) != 0)
            fds_[0] = fds_[1] = -1;
    }
    ~Signal() {
        for (int fd : fds_) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void send() const { (void)!::write(fds_[1], "x", 1); }
    // True when a signal came, false when every sender is gone.
    bool wait() const {
        char c;
        return ::read(fds_[0], &c, 1) == 1;
    }
    void closeSender() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }

  private:
    int fds_[2];
};

pid_t spawn(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

TEST(LogProcesses, TwoProcessesOfFourThreadsLoseNoLine) {
    q7test::ThrowawayHome home;
    constexpr int kProcesses = 2;
    constexpr int kThreads = 4;
    constexpr int kLines = 2000;
    Signal ready;
    Signal go;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(spawn([&, p] {
            go.closeSender();
            q7::log::initializeLibraryLogging();
            ready.send();
            go.wait();  // all start when the parent closes its end
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([p, t] {
                    for (int i = 0; i < kLines; ++i) {
                        q7::print::infoA(fileLogger(), "Stress", "p%d t%d n%d", p, t, i);
                    }
                });
            }
            for (std::thread& thread : threads) thread.join();
            return 0;
        }));
    }
    for (int p = 0; p < kProcesses; ++p) ASSERT_TRUE(ready.wait());
    go.closeSender();
    for (pid_t child : children) EXPECT_EQ(q7test::waitForChild(child), 0);

    const q7logtest::LogFile log = readLog(q7logtest::logPath(home));
    EXPECT_TRUE(log.hasBom);
    const std::regex shape(
        R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d{3} \| \[INFO\] \|  \| RWK \| VLT \| (Stress|VLT) \|  \|  \| \d+ \| .+)");
    const std::regex stress(R"(p(\d) t(\d) n(\d+))");
    std::set<std::string> seen;
    size_t stressLines = 0;
    for (const std::string& line : log.lines) {
        ASSERT_TRUE(std::regex_match(line, shape)) << line;
        const std::string message = q7logtest::splitFields(line)[9];
        if (q7logtest::splitFields(line)[5] != "Stress")
            continue;
        ASSERT_TRUE(std::regex_match(message, stress)) << line;
        ++stressLines;
        EXPECT_TRUE(seen.insert(message).second) << "twice: " << message;
    }
    for (int p = 0; p < kProcesses; ++p) {
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kLines; ++i) {
                char message[64];
                std::snprintf(message, sizeof message, "p%d t%d n%d", p, t, i);
                ASSERT_EQ(seen.count(message), 1u) << "lost: " << message;
            }
        }
    }
    EXPECT_EQ(stressLines, seen.size());
}

TEST(LogProcesses, AKilledHolderOfThePrintLockBlocksNobody) {
    q7test::ThrowawayHome home;
    Signal held;
    const pid_t holder = spawn([&] {
        NamedLock lock(q7::log::kPrintLockName);
        if (!lock.lock())
            return 1;
        held.send();
        for (;;) ::pause();
    });
    ASSERT_TRUE(held.wait());
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    EXPECT_EQ(q7test::waitForChild(holder), -1);
    EXPECT_EQ(q7logtest::runInChild([] {
                  q7::log::initializeLibraryLogging();
                  q7::print::infoA(fileLogger(), "Next", "after the holder died");
                  return 0;
              }),
              0);
    EXPECT_EQ(
        q7logtest::linesWithMessage(readLog(q7logtest::logPath(home)), "after the holder died")
            .size(),
        1u);
}

TEST(LogProcesses, AMessageThatCannotGetThePrintLockIsDropped) {
    q7test::ThrowawayHome home;
    Signal initialised;
    Signal go;
    Signal held;
    Signal release;
    const pid_t writer = spawn([&] {
        q7::log::initializeLibraryLogging();
        initialised.send();
        go.wait();
        q7::print::errorA(fileLogger(), "Held", "while another process holds the lock");
        return 0;
    });
    ASSERT_TRUE(initialised.wait());
    const pid_t holder = spawn([&] {
        NamedLock lock(q7::log::kPrintLockName);
        if (!lock.lock())
            return 1;
        held.send();
        release.wait();
        lock.unlock();
        return 0;
    });
    ASSERT_TRUE(held.wait());
    go.send();
    EXPECT_EQ(q7test::waitForChild(writer), 0);  // it returned although the lock never came
    release.send();
    EXPECT_EQ(q7test::waitForChild(holder), 0);
    EXPECT_EQ(q7logtest::runInChild([] {
                  q7::log::initializeLibraryLogging();
                  q7::print::errorA(fileLogger(), "Held", "after the release");
                  return 0;
              }),
              0);
    const q7logtest::LogFile log = readLog(q7logtest::logPath(home));
    EXPECT_TRUE(q7logtest::linesWithMessage(log, "while another process holds the lock").empty());
    EXPECT_EQ(q7logtest::linesWithMessage(log, "after the release").size(), 1u);
}

TEST(NamedLock, LockFileNameIsSafeAndInTheTempFolder) {
    q7test::ThrowawayHome home;
    std::string path;
    ASSERT_TRUE(NamedLock::lockFilePath(q7::log::kPrintLockName, path));
    EXPECT_EQ(path, home.temp() + "/.Local_{5071F542-DF26-4e46-810E-74570ED35255}.lock");
    ASSERT_TRUE(NamedLock::lockFilePath("Kordo.log", path));
    EXPECT_EQ(path, home.temp() + "/.Kordo.log.lock");
    ASSERT_TRUE(NamedLock::lockFilePath("../up/and away", path));
    EXPECT_EQ(path, home.temp() + "/..._up_and_away.lock");
}

TEST(NamedLock, BoundedWaitGivesUpWhileAnotherProcessHolds) {
    q7test::ThrowawayHome home;
    Signal held;
    Signal release;
    const pid_t holder = spawn([&] {
        NamedLock lock("bounded");
        if (!lock.lock())
            return 1;
        held.send();
        release.wait();
        return 0;  // exiting releases the lock
    });
    ASSERT_TRUE(held.wait());
    NamedLock lock("bounded");
    EXPECT_FALSE(lock.tryLockFor(std::chrono::milliseconds(50)));
    release.send();
    EXPECT_EQ(q7test::waitForChild(holder), 0);
    EXPECT_TRUE(lock.tryLockFor(std::chrono::milliseconds(1000)));
    lock.unlock();
}

TEST(NamedLock, ThreadsOfOneProcessExcludeEachOther) {
    q7test::ThrowawayHome home;
    NamedLock lock("threads");
    int inside = 0;
    int worst = 0;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                q7::platform::NamedLockGuard guard(&lock);
                ASSERT_TRUE(guard.owns());
                worst = std::max(worst, ++inside);
                ++counter;
                --inside;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(worst, 1);
    EXPECT_EQ(counter, 2000);
}

TEST(NamedLock, AForkedChildHoldsItsOwnLock) {
    q7test::ThrowawayHome home;
    NamedLock lock("forked");
    ASSERT_TRUE(lock.lock());  // opens the lock file before the fork
    lock.unlock();
    Signal held;
    Signal release;
    // The child inherits the open lock file; its hold must still exclude the parent.
    const pid_t child = spawn([&] {
        if (!lock.lock())
            return 1;
        held.send();
        release.wait();
        lock.unlock();
        return 0;
    });
    ASSERT_TRUE(held.wait());
    EXPECT_FALSE(lock.tryLockFor(std::chrono::milliseconds(50)));
    release.send();
    EXPECT_EQ(q7test::waitForChild(child), 0);
    EXPECT_TRUE(lock.tryLockFor(std::chrono::milliseconds(1000)));
    lock.unlock();
}

TEST(NamedLock, APlantedLinkIsNotALockFile) {
    q7test::ThrowawayHome home;
    const std::string victim = home.root() + "/victim";
    ASSERT_TRUE(q7test::writeText(victim, "keep"));
    std::string path;
    ASSERT_TRUE(NamedLock::lockFilePath("linked", path));
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    NamedLock lock("linked");
    EXPECT_FALSE(lock.lock());
    EXPECT_FALSE(lock.tryLockFor(std::chrono::milliseconds(10)));
    EXPECT_EQ(q7test::readText(victim), "keep");
}

}  // namespace
