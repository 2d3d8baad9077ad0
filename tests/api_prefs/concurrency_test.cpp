// Several host threads, and several processes, on the same preferences: nothing
// acknowledged is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/prefs_client.h"
#include "support/text16.h"
#include "support/two_writers.h"

namespace {

using q7test::kGlobal;
using q7test::PrefsClient;
using q7test::text16;

// Mixed traffic from eight threads. Each thread owns its keys; what it saw acknowledged as
// persisted must be in the file at the end. Saves are global only: a person Save writes
// the shared cache's global values into the person's file, which is by design and would
// blur the check.
TEST(Concurrency, EightThreadsLoseNoAcknowledgedValue) {
    q7test::ThrowawayHome home;
    PrefsClient client;
    PrefsClient::person(u"G");
    constexpr int kThreads = 8;
    constexpr int kRounds = 60;
    // Per thread: key -> last value acknowledged as persisted, for global and person keys.
    std::vector<std::map<std::u16string, std::u16string>> globalAcks(kThreads),
        personAcks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &globalAcks, &personAcks] {
            const std::u16string id = text16(std::to_string(t));
            for (int i = 0; i < kRounds; ++i) {
                const std::u16string n = text16(std::to_string(i));
                const std::u16string gkey = u"g" + id + u"." + text16(std::to_string(i % 7));
                const std::u16string pkey = u"p" + id + u"." + text16(std::to_string(i % 5));
                const std::u16string value = u"v" + id + u"-" + n;
                if (PrefsClient::set(u"Shared", gkey, value, kGlobal) == u"Success")
                    globalAcks[t][gkey] = value;
                if (PrefsClient::set(u"Shared", pkey, value) == u"Success")
                    personAcks[t][pkey] = value;
                PrefsClient::set(u"Shared", u"scratch" + id, value,
                                 {{u"persist", u"false"}, {u"global", u"true"}});
                PrefsClient::get(u"Shared", gkey, kGlobal);
                PrefsClient::get(u"Shared", pkey);
                switch (i % 6) {
                    case 1:
                        PrefsClient::save(u"Shared", true);
                        break;
                    case 3:
                        PrefsClient::clear(u"Shared");
                        break;
                    case 5:
                        PrefsClient::person(u"G");
                        break;
                    default:
                        break;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();

    PrefsClient::clear(u"Shared");
    PrefsClient::person(u"G");
    size_t checked = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (const auto& [key, value] : globalAcks[t]) {
            EXPECT_EQ(PrefsClient::get(u"Shared", key, kGlobal), value);
            ++checked;
        }
        PrefsClient::person(u"G");  // the person file is read afresh
        for (const auto& [key, value] : personAcks[t]) {
            EXPECT_EQ(PrefsClient::get(u"Shared", key), value);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
}

// Two processes write different keys of one file at the same time.
TEST(Concurrency, TwoProcessesWritingOneFileLoseNothing) {
    q7test::ThrowawayHome home;
    q7test::expectTwoWritersLoseNothing(500, kGlobal);
}

// Another process holds the folder's lock and does not let go: a write gives up after its
// bounded wait, answers Failure and leaves the file as it was; once the lock is free,
// writes work again.
TEST(Concurrency, ALockHeldElsewhereFailsTheWriteInsteadOfWaitingForever) {
    q7test::ThrowawayHome home;
    const std::string file = q7test::prefsFile(home, "A", "default");
    const std::string before = "<prefs><property key=\"k\">before</property></prefs>";
    ASSERT_TRUE(q7test::writeText(file, before));
    int held[2];
    int release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(held[0]);
        ::close(release[1]);
        const int fd =
            ::open((home.prefsFolder() + "/.prefs.lock").c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(held[1], "x", 1) != 1)
            ::_exit(2);
        char byte;
        ::_exit(::read(release[0], &byte, 1) >= 0 ? 0 : 3);
    }
    ::close(held[1]);
    ::close(release[0]);
    char byte;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    {
        PrefsClient client;
        EXPECT_EQ(PrefsClient::set(u"A", u"k", u"changed", kGlobal), u"Failure");
        PrefsClient::set(u"A", u"n", u"new", {{u"persist", u"false"}, {u"global", u"true"}});
        EXPECT_EQ(PrefsClient::save(u"A", true), u"Failure");
        EXPECT_EQ(q7test::readText(file), before);
        ::close(release[1]);
        EXPECT_EQ(q7test::waitForChild(pid), 0);
        EXPECT_EQ(PrefsClient::save(u"A", true), u"Success");
    }
    PrefsClient client;
    EXPECT_EQ(PrefsClient::get(u"A", u"k", kGlobal), u"changed");
    EXPECT_EQ(PrefsClient::get(u"A", u"n", kGlobal), u"new");
    ::close(held[0]);
}

}  // namespace
