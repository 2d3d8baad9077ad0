// Several processes on one log: whole lines from concurrent writers, the print lock's
// bounded wait, named locks that a dying holder gives up, archivers killed at any moment,
// and another user's plants in a shared temp folder.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "log/file_logger.h"
#include "log/log_target_default.h"
#include "log/print.h"
#include "log_file_reader.h"
#include "platform/named_lock.h"
#include "support/test_env.h"
#include "support/text16.h"

namespace {

using q7::platform::NamedLock;
using q7logtest::readLog;

// A one-way pipe for "ready"/"go" signals between test processes.
class Signal {
  public:
    // If pipe() fails, both ends stay at -1: send() then writes nothing, wait() returns false at
    // once and the destructor finds nothing to close.
    Signal() {
        if (::pipe(fds_) != 0)
            fds_[0] = fds_[1] = -1;
    }
    // A forked child leaves through _exit() and does not get here, so this closes the test
    // process's own ends; the kernel closes a child's copies when the child ends.
    ~Signal() {
        for (int fd : fds_) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    // A copy would close the same two descriptors a second time, when their numbers may already
    // belong to another file.
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    // One byte wakes one wait() and stays in the pipe until it is read, so it does not matter
    // which side comes first. The sender keeps its own read end open, so a write after the other
    // process died raises no SIGPIPE.
    void send() const { (void)!::write(fds_[1], "x", 1); }
    // True when a signal came, false when every sender is gone.
    bool wait() const {
        // Blocks until a byte or the end of file arrives. End of file needs every copy of the
        // write end closed, the waiter's own included, so a process that relies on it must call
        // closeSender() first.
        char c;
        return ::read(fds_[0], &c, 1) == 1;
    }
    // The -1 keeps the destructor from closing the same descriptor number again.
    void closeSender() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }

  private:
    // pipe() puts the read end at index 0 and the write end at index 1. A fork copies both, which
    // is how parent and child come to share one pipe.
    int fds_[2];
};

// The child's exit status is the result of body. _exit() skips destructors and exit handlers, so
// the child neither tears down the parent's test objects nor flushes its copy of the stdio
// buffers. A gtest failure recorded in a child stays in that child's memory, so bodies report
// through their return value. When fork() fails the caller gets -1.
pid_t spawn(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

// Each of the 2 x 4 x 2000 = 16000 messages is unique by its p, t and n. The set built from the
// log therefore shows a message written twice at its insert and a lost one in the count at the
// end.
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
            // Without this the child's inherited write end would keep the pipe open and its own
            // go.wait() would never see the end of file.
            go.closeSender();
            q7::log::initializeLibraryLogging();
            // Initialising before reporting ready keeps the setup out of the race, so the threads
            // of both children begin to write close together.
            ready.send();
            go.wait();  // all start when the parent closes its end
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                // p and t are captured by value because the loop moves on, and t ends, while the
                // threads still run.
                threads.emplace_back([p, t] {
                    for (int i = 0; i < kLines; ++i) {
                        q7::log::infoA(fileLogger(), "Stress", "p%d t%d n%d", p, t, i);
                    }
                });
            }
            for (std::thread& thread : threads) thread.join();
            return 0;
        }));
    }
    // Both children share this pipe and send one byte each, so two reads mean that both are ready,
    // in whichever order they came.
    for (int p = 0; p < kProcesses; ++p) ASSERT_TRUE(ready.wait());
    // This was the last open write end, so every waiting child wakes at once; a single byte would
    // have woken only one of them.
    go.closeSender();
    for (pid_t child : children) EXPECT_EQ(q7test::waitForChild(child), 0);

    const q7logtest::LogFile log = readLog(q7logtest::logPath(home));
    EXPECT_TRUE(log.hasBom);
    // Ten fields with " | " between them. Field 5 may also be VLT, which lets other INFO lines of
    // the library stand in the log; they must have the shape too but are not counted. Two lines
    // mixed into each other, or a line cut short, do not match.
    const std::regex shape(
        R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d{3} \| \[INFO\] \|  \| RWK \| VLT \| (Stress|VLT) \|  \|  \| \d+ \| .+)");
    // One digit each for p and t, so kProcesses and kThreads can go up to 10 before this pattern
    // has to change.
    const std::regex stress(R"(p(\d) t(\d) n(\d+))");
    std::set<std::string> seen;
    size_t stressLines = 0;
    for (const std::string& line : log.lines) {
        // A match guarantees the ten fields, so the indexes 9 and 5 below exist.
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
                // An assertion rather than an expectation: the first lost message ends the test
                // instead of up to 16000 failures being printed.
                ASSERT_EQ(seen.count(message), 1u) << "lost: " << message;
            }
        }
    }
    EXPECT_EQ(stressLines, seen.size());
}

// SIGKILL cannot be caught, so the holder has no chance to call unlock() and only the end of its
// process can free the lock. Waiting for the signal first makes sure that it really held the lock
// when it was killed.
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
    // The holder pauses for ever and cannot exit with a status of its own once it has the lock; -1
    // stands for the end by the signal.
    EXPECT_EQ(q7test::waitForChild(holder), -1);
    EXPECT_EQ(q7logtest::runInChild([] {
                  q7::log::initializeLibraryLogging();
                  q7::log::infoA(fileLogger(), "Next", "after the holder died");
                  return 0;
              }),
              0);
    EXPECT_EQ(
        q7logtest::linesWithMessage(readLog(q7logtest::logPath(home)), "after the holder died")
            .size(),
        1u);
}

// The order of the signals carries this test: the writer initialises while the lock is free, the
// holder takes the lock, the writer logs and must end, and only then is the holder released. So
// the one thing that meets the held lock is the message itself.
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
        q7::log::errorA(fileLogger(), "Held", "while another process holds the lock");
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
    // Releasing before the writer has ended could let it get the lock after all and log the line
    // that must be missing.
    release.send();
    EXPECT_EQ(q7test::waitForChild(holder), 0);
    // The same call now gets through, which shows that the first message was lost to the held lock
    // and not to a logger that writes nothing at all.
    EXPECT_EQ(q7logtest::runInChild([] {
                  q7::log::initializeLibraryLogging();
                  q7::log::errorA(fileLogger(), "Held", "after the release");
                  return 0;
              }),
              0);
    const q7logtest::LogFile log = readLog(q7logtest::logPath(home));
    EXPECT_TRUE(q7logtest::linesWithMessage(log, "while another process holds the lock").empty());
    EXPECT_EQ(q7logtest::linesWithMessage(log, "after the release").size(), 1u);
}

// Hidden names such as .Kordo.log.lock are included; only the two folder entries are left out. A
// folder that cannot be opened gives an empty list, just like an empty one. Sorting makes the
// result independent of the order readdir() returns.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The space after the prefix tells an archive from the log: "Kordo 12-25-2026 22-05-09.log"
// passes, "Kordo.log" and ".Kordo.log.archiving" do not. Prefix and suffix take 6 + 4 characters,
// so a size above 10 asks for at least one character between them.
bool isArchiveName(const std::string& name) {
    return name.rfind("Kordo ", 0) == 0 && name.size() > 10 &&
           name.compare(name.size() - 4, 4, ".log") == 0;
}

// A log of whole UTF-16 lines, just at the archiving size.
std::string logOfWholeLines() {
    std::string bytes = "\xFF\xFE";
    // Only whole lines are added, so the result reaches kArchiveSize and passes it by less than
    // one line.
    for (int n = 0; bytes.size() < vantu::LogTargetDefault::kArchiveSize; ++n) {
        char line[96];
        std::snprintf(
            line, sizeof line,
            "12/25/26 22:05:09:045 | [INFO] |  | RWK | VLT | Fill |  |  | 1 | line %d\r\n", n);
        // The line is pure ASCII, so each character followed by a zero byte is its UTF-16
        // little-endian unit.
        for (const char* p = line; *p; ++p) {
            bytes.push_back(*p);
            bytes.push_back('\0');
        }
    }
    return bytes;
}

// The archiver: a fresh process whose target archives the full log at its open.
pid_t startArchiver() {
    return spawn([] {
        // The clock is pinned in the child, so every archiver works at the same moment and aims at
        // the same archive name. The callers therefore remove the archive after each round.
        q7::platform::pinClockForTesting(q7logtest::christmasEvening());
        vantu::LogTargetDefault target;
        target.setup();
        target.open();
        return 0;
    });
}

TEST(LogProcesses, AnArchiverKilledAtAnyMomentLeavesNoPartialArchive) {
    q7test::ThrowawayHome home;
    const std::string log = q7logtest::logPath(home);
    const std::string full = logOfWholeLines();
    // No archiver here writes a line, so a finished archiving leaves just the two bytes of the
    // mark.
    const std::string cut = "\xFF\xFE";

    // How long a whole archiving takes here, so that the kills spread over all of it.
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(q7test::writeText(log, full));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(q7test::waitForChild(startArchiver()), 0);
        runs.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        for (const std::string& name : namesIn(home.temp())) {
            if (isArchiveName(name)) {
                // The texts are compared inside ASSERT_TRUE because ASSERT_EQ would print
                // megabytes of log on a failure.
                ASSERT_TRUE(q7test::readText(home.temp() + "/" + name) == full);
                ::unlink((home.temp() + "/" + name).c_str());
            }
        }
        ASSERT_TRUE(q7test::readText(log) == cut);
    }
    std::sort(runs.begin(), runs.end());
    // After sorting, runs[1] is the median, so one slow run does not stretch the range. Runs of 8,
    // 10 and 30 ms give kills between 0 and 15 ms, some of them after the work is done.
    const double longest = runs[1] * 1.5;

    // The trace below names the seed, so the same kill moments can be drawn again, although the
    // scheduling of the processes still varies.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0.0, longest);
    int whole = 0;
    int before = 0;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(i));
        ASSERT_TRUE(q7test::writeText(log, full));
        const pid_t archiver = startArchiver();
        // Needed before the kill: a failed fork gives -1, and kill(-1, SIGKILL) would hit every
        // process this user may signal.
        ASSERT_GT(archiver, 0);
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<int64_t>(moment(random))));
        ::kill(archiver, SIGKILL);
        // The status is ignored, since the archiver may have finished before the signal. The wait
        // itself matters: after it nothing changes the files any more.
        q7test::waitForChild(archiver);
        int archives = 0;
        for (const std::string& name : namesIn(home.temp())) {
            const std::string path = home.temp() + "/" + name;
            if (isArchiveName(name)) {
                ++archives;
                const std::string archived = q7test::readText(path);
                // Whatever carries an archive's name has to be complete; unfinished work may only
                // be seen under .Kordo.log.archiving, which the other branch accepts.
                EXPECT_TRUE(archived == full)
                    << name << " is not the whole log: " << archived.size() << " of " << full.size()
                    << " bytes";
                ::unlink(path.c_str());
            } else {
                EXPECT_TRUE(name == "Kordo.log" || name == ".Kordo.log.lock" ||
                            name == ".Kordo.log.archiving")
                    << name;
            }
        }
        // The log is the old one until its archive is whole, then cut back.
        const std::string now = q7test::readText(log);
        // Without an archive the log is the only copy of its lines, so not a byte may be missing.
        if (archives == 0) {
            EXPECT_TRUE(now == full) << now.size() << " bytes";
            ++before;
        } else {
            // Three states are possible once the archive is whole: the log not cut yet, cut to
            // nothing with its mark still to come, or cut with its mark. Lines may then exist
            // twice, but they are not lost.
            EXPECT_TRUE(now == full || now == cut || now.empty()) << now.size() << " bytes";
            ++whole;
        }
    }
    // How the 40 kills divide depends on the machine's timing, so the numbers are printed and not
    // checked.
    std::printf("archivers killed before their archive was whole: %d, after: %d\n", before, whole);
    // A later archiver clears whatever a killed one left.
    ASSERT_TRUE(q7test::writeText(log, full));
    ASSERT_EQ(q7test::waitForChild(startArchiver()), 0);
    EXPECT_FALSE(q7test::exists(home.temp() + "/.Kordo.log.archiving"));
    EXPECT_TRUE(q7test::readText(log) == cut);
}

// Runs body in a child as uid (when the tests run as root), else as the test's own user.
pid_t spawnAs(unsigned uid, const std::function<int()>& body) {
    return spawn([uid, &body] {
        // The groups and the group id have to go first, because after setuid() the process no
        // longer has the right to change them. The uid also serves as the group id.
        if (q7test::runningAsRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) {
            // 125 differs from the codes the bodies return, so a failed change of user can be told
            // from a failed body.
            return 125;
        }
        return body();
    });
}

// In a shared folder (1777) another user plants a FIFO at the log's name, holds the log
// lock's file and links the print lock's name to an endless device. The user's own
// logging is neither held up nor silenced: it lives in the user's zelbo-<uid> below.
TEST(LogProcesses, AnotherUsersPlantsInASharedTempFolderNeitherHangNorSilenceTheLog) {
    q7test::ThrowawayHome home;
    const std::string shared = home.root() + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // mkdir() applies the umask to its mode, so the shared and sticky bits are set with a chmod()
    // of their own.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ::setenv("TMPDIR", shared.c_str(), 1);
    constexpr unsigned kVictimUid = 65533;  // any user but the planting one
    // Without root nobody can change user, so planter and victim are both the test's own user and
    // the folder checked below carries that uid.
    const unsigned victimUid = q7test::runningAsRoot() ? kVictimUid : ::geteuid();

    Signal planted;
    Signal release;
    const pid_t planter = spawnAs(q7test::kNobodyUid, [&] {
        release.closeSender();
        if (::mkfifo((shared + "/Kordo.log").c_str(), 0666) != 0)
            return 1;
        // The descriptor is never closed, so the flock() lasts until the planter's process ends.
        const int lock = ::open((shared + "/.Kordo.log.lock").c_str(), O_RDWR | O_CREAT, 0666);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
            return 2;
        // This is the file name that lockFilePath() gives for kPrintLockName, as
        // LockFileNameIsSafeAndInTheTempFolder checks. The two have to change together, or the
        // link sits at a name nobody opens.
        if (::symlink("/dev/zero",
                      (shared + "/.Local_{5071F542-DF26-4e46-810E-74570ED35255}.lock").c_str()) !=
            0) {
            return 3;
        }
        planted.send();
        release.wait();  // holds the lock until the test ends
        return 0;
    });
    ASSERT_TRUE(planted.wait());

    const pid_t victim = spawnAs(victimUid, [] {
        ::alarm(20);  // a hang ends the child instead of the test run
        q7::log::initializeLibraryLogging();
        q7::log::infoA(fileLogger(), "Victim", "logged beside the plants");
        return 0;
    });
    EXPECT_EQ(q7test::waitForChild(victim), 0);
    // The planter closed its own write end, so closing this one ends its wait. Doing it after the
    // victim has ended keeps the log lock's file held for the whole of the victim's run.
    release.closeSender();
    EXPECT_EQ(q7test::waitForChild(planter), 0);

    const std::string own = shared + "/zelbo-" + std::to_string(victimUid);
    struct stat st;
    // lstat() does not follow links, so a link at this name would not pass for the user's own
    // folder.
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, victimUid);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const q7logtest::LogFile log = readLog(own + "/Kordo.log");
    EXPECT_TRUE(log.hasBom);
    EXPECT_EQ(q7logtest::linesWithMessage(log, "logged beside the plants").size(), 1u);
    // The FIFO has to be there still: the victim went round it and did not replace it.
    ASSERT_EQ(::lstat((shared + "/Kordo.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

void writeInfo(vantu::LogTargetDefault& target, const char* message) {
    vantu::NarrowEntry entry;
    entry.level = vantu::level::kInfo;
    entry.columns = {u"", u"RWK", u"VLT", u"Test"};
    entry.text = message;
    target.write(entry);
}

std::unique_ptr<vantu::LogTargetDefault> openTarget() {
    auto target = std::make_unique<vantu::LogTargetDefault>();
    target->setLevel(vantu::level::kInfo);
    target->setup();
    target->open();
    return target;
}

// Runs body in another process holding the log's lock as every writer does; the process
// ends without letting the lock go when killed is set, as a writer killed mid-line does.
void asAnotherWriter(const std::function<void()>& body, bool killed) {
    // Clang's thread safety analysis cannot follow a lock that is released on only one of two
    // paths, so it is switched off for this lambda.
    const pid_t child = spawn([&]() NO_THREAD_SAFETY_ANALYSIS {
        NamedLock lock("Kordo.log");
        if (!lock.lock())
            return 1;
        body();
        if (!killed)
            lock.unlock();
        return 0;
    });
    ASSERT_EQ(q7test::waitForChild(child), 0);
}

// The stream is closed when this returns, so the bytes are in the file before asAnotherWriter()
// lets the lock go.
void appendRaw(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

TEST(LogProcesses, WhatAnotherWriterDidBetweenTwoLinesIsSeenByTheNext) {
    q7test::ThrowawayHome home;
    const std::string log = q7logtest::logPath(home);
    // The length is given because the literal contains zero bytes and would otherwise end at the
    // first one.
    const std::string lineEnd("\r\0\n\0", 4);
    const std::string mark("\xFF\xFE", 2);
    auto target = openTarget();
    writeInfo(*target, "first");
    const std::string withFirst = q7test::readText(log);

    // A whole line of another process: ours follows it.
    const std::string other =
        q7test::utf16leBytes("12/25/26 22:05:09:045 | [INFO] | other whole line\r\n");
    asAnotherWriter([&] { appendRaw(log, other); }, false);
    writeInfo(*target, "second");
    std::string after = q7test::readText(log);
    // The open target may not trust the end of file it saw after "first": writing there would
    // overwrite the other process's line.
    ASSERT_EQ(after.substr(0, withFirst.size() + other.size()), withFirst + other);
    EXPECT_EQ(q7logtest::splitFields(readLog(log).lines.back()).back(), "second");

    // The log cut back by another process's archiving, one that died holding the lock or
    // one that let it go: our next line starts the log again, after its mark.
    for (const bool killed : {true, false}) {
        // Cut to zero, the log has lost even its mark. A write at the old offset would leave a
        // hole of zeros in front of the line, so the mark in the first two bytes and the count of
        // one line rule that out.
        asAnotherWriter([&] { (void)!::truncate(log.c_str(), 0); }, killed);
        writeInfo(*target, killed ? "after a killed archiver" : "after an archiver");
        after = q7test::readText(log);
        ASSERT_GE(after.size(), 2u);
        EXPECT_EQ(after.substr(0, 2), mark);
        const q7logtest::LogFile now = readLog(log);
        ASSERT_EQ(now.lines.size(), 1u);
        EXPECT_EQ(q7logtest::splitFields(now.lines[0]).back(),
                  killed ? "after a killed archiver" : "after an archiver");
        EXPECT_EQ(after.substr(after.size() - 4), lineEnd);
    }

    // Nobody in between: the line follows our own last one.
    const std::string withLast = after;
    writeInfo(*target, "last");
    after = q7test::readText(log);
    EXPECT_EQ(after.substr(0, withLast.size()), withLast);
    // The last round of the loop left one line, "after an archiver", and "last" makes two.
    EXPECT_EQ(readLog(log).lines.size(), 2u);
}

// The file name is a dot, the lock's name with characters such as slash and space turned into
// underscores, and ".lock". "../up/and away" becomes "..._up_and_away.lock": with no slash left, a
// name cannot lead out of the temp folder.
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
    // The child keeps the lock until it exits: its death is what releases it.
    const pid_t holder = spawn([&]() NO_THREAD_SAFETY_ANALYSIS {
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
    // The holder has been waited for, so the lock is already free and the second is only an upper
    // bound. unlock() is called on the branch that got the lock and nowhere else.
    if (lock.tryLockFor(std::chrono::milliseconds(1000)))
        lock.unlock();
    else
        ADD_FAILURE() << "the lock stayed held after its holder let go";
}

// The three counters are plain variables with the lock as their only protection. If two threads
// got in together, inside could reach 2 and worst would keep it. Four threads of 500 turns make
// the 2000.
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

// A flock() belongs to the open file description, and a fork shares that between parent and child.
// A child locking through the inherited one would not shut its parent out, so this test takes the
// lock once before the fork and then lets the child hold it.
TEST(NamedLock, AForkedChildHoldsItsOwnLock) {
    q7test::ThrowawayHome home;
    NamedLock lock("forked");
    if (!lock.lock())  // opens the lock file before the fork
        FAIL() << "the lock could not be taken";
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
    if (lock.tryLockFor(std::chrono::milliseconds(1000)))
        lock.unlock();
    else
        ADD_FAILURE() << "the lock stayed held after its holder let go";
}

TEST(NamedLock, TellsWhetherAnotherHolderTookItSinceItsOwnLastTurn) NO_THREAD_SAFETY_ANALYSIS {
    q7test::ThrowawayHome home;
    NamedLock ours("turns");
    NamedLock sameProcess("turns");
    // One turn: take the lock, ask while holding it, let it go. A lock that could not be had gives
    // a third answer, so it is not mistaken for either result.
    const auto turn = [](NamedLock& lock) NO_THREAD_SAFETY_ANALYSIS {
        if (!lock.lock())
            return std::string("not taken");
        const bool untouched = lock.nobodyElseHeldSinceOurLastTurn();
        lock.unlock();
        return std::string(untouched ? "untouched" : "maybe moved");
    };
    const auto inChild = [](bool letGo) {
        const pid_t child = spawn([letGo]() NO_THREAD_SAFETY_ANALYSIS {
            NamedLock lock("turns");
            if (!lock.lock())
                return 1;
            if (letGo)
                lock.unlock();
            return 0;  // a holder that dies keeps no turn from being seen
        });
        return q7test::waitForChild(child);
    };
    EXPECT_EQ(turn(ours), "maybe moved");  // a first turn knows nothing before it
    EXPECT_EQ(turn(ours), "untouched");
    // A second NamedLock object on the same name counts as another holder even within one process,
    // and the next turn of ours has to notice it.
    EXPECT_EQ(turn(sameProcess), "maybe moved");
    EXPECT_EQ(turn(ours), "maybe moved");
    EXPECT_EQ(turn(ours), "untouched");
    ASSERT_EQ(inChild(true), 0);
    EXPECT_EQ(turn(ours), "maybe moved");
    ASSERT_EQ(inChild(false), 0);
    // The child ended without calling unlock(), yet its turn is noticed just like one that ended
    // properly.
    EXPECT_EQ(turn(ours), "maybe moved");
    EXPECT_EQ(turn(ours), "untouched");
}

TEST(NamedLock, APlantedLinkIsNotALockFile) {
    q7test::ThrowawayHome home;
    const std::string victim = home.root() + "/victim";
    ASSERT_TRUE(q7test::writeText(victim, "keep"));
    std::string path;
    ASSERT_TRUE(NamedLock::lockFilePath("linked", path));
    // The link sits exactly where the lock looks for its file. Both ways of taking the lock must
    // fail instead of opening the file behind it, whose text must stay as it was.
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    NamedLock lock("linked");
    EXPECT_FALSE(lock.lock());
    EXPECT_FALSE(lock.tryLockFor(std::chrono::milliseconds(10)));
    EXPECT_EQ(q7test::readText(victim), "keep");
}

}  // namespace
