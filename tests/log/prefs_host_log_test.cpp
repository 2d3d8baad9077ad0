// prefs-host's log verb: the log file printed as UTF-8 text, all of it or its last lines.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/test_env.h"

namespace {

struct HostRun {
    int status = -1;
    std::string out;
};

HostRun prefsHost(const std::string& arguments, const std::string& prefix = "") {
    HostRun run;
    const std::string command =
        prefix + std::string(Q7_TEST_PREFS_HOST) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string utf16le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

TEST(PrefsHostLogVerb, PrintsTheLogOrItsTail) {
    q7test::ThrowawayHome home;
    ASSERT_TRUE(q7test::writeText(home.temp() + "/Kordo.log",
                                  utf16le(u"first\r\nsecond caf\u00e9\r\nthird\r\n")));
    // The extension that prefs-host loads must not add lines of its own meanwhile: a link
    // in place of the log's lock file keeps its log target silent.
    ASSERT_EQ(::symlink("/nonexistent", (home.temp() + "/.Kordo.log.lock").c_str()), 0);
    struct Case {
        const char* arguments;
        int status;
        const char* out;
    };
    const Case cases[] = {
        {"log", 0, "first\nsecond caf\xC3\xA9\nthird\n"},
        {"log --tail 2", 0, "second caf\xC3\xA9\nthird\n"},
        {"log --tail=1", 0, "third\n"},
        {"log --tail 10", 0, "first\nsecond caf\xC3\xA9\nthird\n"},
        {"log --tail 0", 0, ""},
        {"log --tail x", 2, ""},
        {"log --tail", 2, ""},
        {"log --head 2", 2, ""},
    };
    for (const Case& c : cases) {
        const HostRun run = prefsHost(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.out, c.out) << c.arguments;
    }
}

// Anything but a regular file at the log's name fails at once: nothing waits on a FIFO or
// reads an endless device.
TEST(PrefsHostLogVerb, AnUnreadableLogFails) {
    struct Case {
        const char* what;
        void (*plant)(const std::string& log);
    };
    const Case cases[] = {
        {"a folder", [](const std::string& log) { q7test::makeDirs(log); }},
        {"a FIFO", [](const std::string& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
        {"a link to an endless device",
         [](const std::string& log) { ASSERT_EQ(::symlink("/dev/zero", log.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        q7test::ThrowawayHome home;
        c.plant(home.temp() + "/Kordo.log");
        // A wait ends with timeout's status instead of holding up the run.
        const HostRun run = prefsHost("log", "timeout 20 ");
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
    }
}

}  // namespace
