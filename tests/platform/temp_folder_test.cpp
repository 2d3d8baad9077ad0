// The per-user temporary folder: the variables first, then the fixed fallback
// /tmp/zelbo-<uid>, which must be the user's own folder and not a link.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/temp_folder.h"
#include "support/test_env.h"

namespace {

using q7::platform::perUserTempFolder;

TEST(PerUserTempFolder, VariablesComeFirst) {
    q7test::ThrowawayHome h;
    std::string out;
    ::setenv("TMPDIR", "/some/tmp//", 1);
    ASSERT_TRUE(perUserTempFolder(out));
    EXPECT_EQ(out, "/some/tmp");
    ::setenv("TMPDIR", "", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/77/", 1);
    ASSERT_TRUE(perUserTempFolder(out));
    EXPECT_EQ(out, "/run/user/77");
}

constexpr int kNoPrivateTmp = 120;

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path);
    f << text;
    return static_cast<bool>(f);
}

// Gives this process a private, empty /tmp: a new mount namespace (as root), or a user and
// mount namespace (as another user), with a fresh tmpfs on /tmp.
bool privateTmp() {
    if (q7test::runningAsRoot()) {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0;
}

// In a child with a private /tmp (the machine's own /tmp/zelbo-<uid> is never touched):
// setup(uid) prepares /tmp for the user that body then runs as (unprivileged when the tests
// run as root). Returns body's result, or kNoPrivateTmp.
int withPrivateTmp(const std::function<bool(uid_t)>& setup, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!privateTmp())
            ::_exit(kNoPrivateTmp);
        const uid_t uid = q7test::runningAsRoot() ? q7test::kNobodyUid : ::geteuid();
        if (!setup(uid))
            ::_exit(121);
        ::_exit(q7test::runUnprivileged([&] {
            ::unsetenv("TMPDIR");
            ::unsetenv("XDG_RUNTIME_DIR");
            return body();
        }));
    }
    return q7test::waitForChild(pid);
}

std::string fallbackFor(uid_t uid) {
    return "/tmp/zelbo-" + std::to_string(uid);
}

// The body's verdict: 0 when the fallback is refused and the out path kept.
int expectRefused() {
    std::string out = "earlier";
    if (perUserTempFolder(out))
        return 10;
    return out == "earlier" ? 0 : 11;
}

TEST(PerUserTempFolder, FallbackIsCreatedPrivate) {
    q7test::ThrowawayHome h;
    const int rc = withPrivateTmp([](uid_t) { return true; },
                                  [] {
                                      std::string out;
                                      if (!perUserTempFolder(out))
                                          return 10;
                                      if (out != fallbackFor(::geteuid()))
                                          return 11;
                                      struct stat st;
                                      if (::lstat(out.c_str(), &st) != 0)
                                          return 12;
                                      if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
                                          return 13;
                                      if ((st.st_mode & 0777) != 0700)
                                          return 14;
                                      // A second call accepts the folder it made.
                                      std::string again;
                                      return perUserTempFolder(again) && again == out ? 0 : 15;
                                  });
    EXPECT_EQ(rc, 0);
}

TEST(PerUserTempFolder, FallbackRefusals) {
    q7test::ThrowawayHome h;
    struct Case {
        const char* what;
        std::function<bool(uid_t)> setup;
    };
    const Case cases[] = {
        // A root-owned folder stands in for someone else's (seen as the overflow owner
        // inside a user namespace).
        {"someone else's folder",
         [](uid_t uid) {
             const std::string path = fallbackFor(uid);
             return ::mkdir(path.c_str(), 0700) == 0 &&
                    ::mount("/usr", path.c_str(), nullptr, MS_BIND, nullptr) == 0;
         }},
        {"a link to the user's own folder",
         [](uid_t uid) {
             const std::string path = fallbackFor(uid);
             return ::mkdir("/tmp/real", 0700) == 0 && ::chown("/tmp/real", uid, uid) == 0 &&
                    ::symlink("/tmp/real", path.c_str()) == 0 &&
                    ::lchown(path.c_str(), uid, uid) == 0;
         }},
        {"a dangling link",
         [](uid_t uid) {
             const std::string path = fallbackFor(uid);
             return ::symlink("/tmp/nowhere", path.c_str()) == 0 &&
                    ::lchown(path.c_str(), uid, uid) == 0;
         }},
        {"a file",
         [](uid_t uid) {
             const std::string path = fallbackFor(uid);
             return writeFile(path, "x") && ::chown(path.c_str(), uid, uid) == 0;
         }},
    };
    for (const Case& c : cases) {
        const int rc = withPrivateTmp(c.setup, expectRefused);
        EXPECT_EQ(rc, 0) << c.what
                         << (rc == kNoPrivateTmp ? ": no private /tmp could be made" : "");
    }
}

}  // namespace
