// The per-user temporary folder: which base is taken (absolute variables only), when the
// base is used as it is (the user's own folder that others cannot write), and the
// user's own zelbo-<uid> below a shared base, which must be a folder of the user and not
// a link. Every scenario runs in a private /tmp as the unprivileged user.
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
#include <vector>

#include "platform/temp_folder.h"
#include "support/test_env.h"

namespace {

using q7::platform::perUserTempFolder;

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
    ::alarm(10);  // a wait on something planted ends the child instead of the test run
    std::string out = "earlier";
    if (perUserTempFolder(out))
        return 10;
    return out == "earlier" ? 0 : 11;
}

struct Folder {
    const char* path;  // below the private /tmp
    mode_t mode;
    bool ofUser;  // else root's (seen as the overflow owner inside a user namespace)
};

// Made by root when the tests run as root. Otherwise a folder of someone else is a bind
// mount of /usr (root's, not writable), so such a folder cannot be a shared one.
bool makeFolder(const Folder& f, uid_t uid) {
    const std::string path = std::string("/tmp/") + f.path;
    if (::mkdir(path.c_str(), 0700) != 0)
        return false;
    if (!f.ofUser && !q7test::runningAsRoot())
        return ::mount("/usr", path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (::chmod(path.c_str(), f.mode) != 0)
        return false;
    return !f.ofUser || ::chown(path.c_str(), uid, uid) == 0;
}

TEST(PerUserTempFolder, WhichFolderIsUsed) {
    q7test::ThrowawayHome h;
    struct Case {
        const char* what;
        const char* tmpdir;  // null: unset
        const char* runtime;
        std::vector<Folder> folders;
        // The folder expected, "<uid>" standing for the user's id; null: refused.
        const char* expected;
        bool needsRoot = false;  // a shared folder of another user
    };
    const std::vector<Case> cases = {
        {"own private TMPDIR, trailing slashes",
         "/tmp/own//",
         nullptr,
         {{"own", 0700, true}},
         "/tmp/own"},
        {"own TMPDIR that others may read", "/tmp/own", nullptr, {{"own", 0755, true}}, "/tmp/own"},
        {"own TMPDIR that the group may write",
         "/tmp/grp",
         nullptr,
         {{"grp", 0770, true}},
         "/tmp/grp/zelbo-<uid>"},
        {"own shared TMPDIR",
         "/tmp/shared",
         nullptr,
         {{"shared", 01777, true}},
         "/tmp/shared/zelbo-<uid>"},
        {"root's shared TMPDIR",
         "/tmp/shared",
         nullptr,
         {{"shared", 01777, false}},
         "/tmp/shared/zelbo-<uid>",
         true},
        {"root's folder nobody else may write",
         "/tmp/roots",
         nullptr,
         {{"roots", 0755, false}},
         nullptr},
        {"a missing TMPDIR is created", "/tmp/new/tmp", nullptr, {}, "/tmp/new/tmp"},
        {"empty TMPDIR, own runtime folder", "", "/tmp/run/", {{"run", 0700, true}}, "/tmp/run"},
        {"relative TMPDIR, own runtime folder",
         "rel/tmp",
         "/tmp/run",
         {{"run", 0700, true}},
         "/tmp/run"},
        {"relative TMPDIR and runtime folder", "rel/tmp", "run", {}, "/tmp/zelbo-<uid>"},
        {"shared runtime folder",
         nullptr,
         "/tmp/run",
         {{"run", 0777, true}},
         "/tmp/run/zelbo-<uid>"},
        {"nothing set", nullptr, nullptr, {}, "/tmp/zelbo-<uid>"},
        {"own zelbo folder left open is closed again",
         "/tmp/shared",
         nullptr,
         {{"shared", 01777, true}, {"shared/zelbo-<uid>", 0777, true}},
         "/tmp/shared/zelbo-<uid>"},
        {"root's zelbo folder below a shared TMPDIR",
         "/tmp/shared",
         nullptr,
         {{"shared", 01777, true}, {"shared/zelbo-<uid>", 0755, false}},
         nullptr},
    };
    int notRun = 0;
    const auto withUid = [](std::string text, uid_t uid) {
        const size_t at = text.find("<uid>");
        if (at != std::string::npos)
            text.replace(at, 5, std::to_string(uid));
        return text;
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !q7test::runningAsRoot()) {
            ++notRun;
            continue;
        }
        const int rc = withPrivateTmp(
            [&](uid_t uid) {
                for (const Folder& f : c.folders) {
                    const std::string path = withUid(f.path, uid);
                    if (!makeFolder({path.c_str(), f.mode, f.ofUser}, uid))
                        return false;
                }
                return true;
            },
            [&] {
                const auto put = [](const char* name, const char* value) {
                    value ? ::setenv(name, value, 1) : ::unsetenv(name);
                };
                put("TMPDIR", c.tmpdir);
                put("XDG_RUNTIME_DIR", c.runtime);
                std::string out = "earlier";
                const bool found = perUserTempFolder(out);
                if (!c.expected)
                    return found ? 10 : (out == "earlier" ? 0 : 11);
                if (!found)
                    return 12;
                if (out != withUid(c.expected, ::geteuid()))
                    return 13;
                struct stat st;
                if (::lstat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                    st.st_uid != ::geteuid())
                    return 14;
                // A folder of ours below a shared base is private.
                if (out.find("/zelbo-") != std::string::npos && (st.st_mode & 0777) != 0700)
                    return 15;
                return 0;
            });
        EXPECT_EQ(rc, 0) << c.what
                         << (rc == kNoPrivateTmp ? ": no private /tmp could be made" : "");
    }
    if (notRun > 0)
        GTEST_SKIP() << notRun << " rows need root to make another user's shared folder";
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
        {"a FIFO",
         [](uid_t uid) {
             const std::string path = fallbackFor(uid);
             return ::mkfifo(path.c_str(), 0600) == 0 && ::chown(path.c_str(), uid, uid) == 0;
         }},
    };
    for (const Case& c : cases) {
        const int rc = withPrivateTmp(c.setup, expectRefused);
        EXPECT_EQ(rc, 0) << c.what
                         << (rc == kNoPrivateTmp ? ": no private /tmp could be made" : "");
    }
}

}  // namespace
