// Hostile input: entity bombs and external entities, huge and deeply nested arguments,
// broken UTF-16 from the host, a .prefs file that is no file or a very large one, and links
// or other users' files planted at the names the library writes. Each case runs in a child
// under a watchdog, so a hang shows as a failure instead of stopping the suite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "log/file_logger.h"
#include "log/print.h"
#include "platform/files.h"
#include "reliability/reliability_support.h"
#include "support/prefs_client.h"
#include "support/text16.h"

using enum VltStatus;

namespace {

using q7test::kGlobal;
using q7test::PrefsClient;
using q7test::text16;

constexpr unsigned kWatchdogSeconds = 60;

// Runs body in a child that dies after kWatchdogSeconds; its exit status, -1 when it died.
int bounded(const std::function<int()>& body, bool unprivileged = false) {
    const auto guarded = [&] {
        ::alarm(kWatchdogSeconds);
        return body();
    };
    return unprivileged ? q7test::runUnprivileged(guarded) : q7test::runInChild(guarded);
}

std::u16string repeat(const std::u16string& part, size_t times) {
    std::u16string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) out += part;
    return out;
}

const char kSecret[] = "secret-canary-4711";

std::u16string billionLaughs() {
    std::u16string dtd = u"<!DOCTYPE q7prefs [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        dtd += u"<!ENTITY l" + text16(std::to_string(i)) + u" \"" +
               repeat(u"&l" + text16(std::to_string(i - 1)) + u";", 10) + u"\">";
    }
    return dtd + u"]>";
}

// Arguments that try to reach something: each is answered at once, "Failure" or without
// anything they name being read or expanded.
TEST(HostileInput, HostileArgumentsAreRefused) {
    q7test::ThrowawayHome home;
    const std::string secretFile = home.root() + "/secret.txt";
    ASSERT_TRUE(q7test::writeText(secretFile, kSecret));
    const std::u16string xxe =
        u"<!DOCTYPE q7prefs [<!ENTITY x SYSTEM \"file://" + text16(secretFile) + u"\">]>";
    const std::u16string deep = repeat(u"<a>", 100000) + repeat(u"</a>", 100000);
    struct Case {
        const char* name;
        std::u16string method, arguments;
    };
    const std::vector<Case> cases = {
        {"billion laughs in a value", u"SetValue",
         billionLaughs() + u"<q7prefs><appID>App</appID><key>k</key><value>&l9;</value></q7prefs>"},
        {"billion laughs in the application", u"GetValue",
         billionLaughs() + u"<q7prefs><appID>&l9;</appID><key>k</key></q7prefs>"},
        {"external entity in a value", u"SetValue",
         xxe + u"<q7prefs><appID>App</appID><key>k</key><value>&x;</value></q7prefs>"},
        {"external entity as the default", u"GetValue",
         xxe + u"<q7prefs><appID>App</appID><key>k</key><default>&x;</default></q7prefs>"},
        {"100000-deep nesting", u"SetValue",
         u"<q7prefs><appID>App</appID><key>k</key><value>v</value>" + deep + u"</q7prefs>"},
        {"100000-deep nesting inside a value", u"SetValue",
         u"<q7prefs><appID>App</appID><key>k</key><value>" + deep + u"</value></q7prefs>"},
        {"16 MiB application id", u"SetValue",
         u"<q7prefs><appID>" + repeat(u"a", 16u << 20) +
             u"</appID><key>k</key><value>v</value></q7prefs>"},
        {"16 MiB unclosed document", u"GetValue", u"<q7prefs>" + repeat(u"<appID>x", 1u << 21)},
        {"lone high surrogate", u"SetValue",
         u"<q7prefs><appID>A\xD800</appID><key>k</key><value>v</value></q7prefs>"},
        {"lone low surrogate at the end", u"SetValue",
         u"<q7prefs><appID>A</appID><key>k</key><value>v</value></q7prefs>\xDC00"},
        {"reversed surrogate pair", u"SetValue",
         u"<q7prefs><appID>A</appID><key>\xDC00\xD800</key><value>v</value></q7prefs>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = bounded([&] {
            PrefsClient client;
            const std::u16string answer = PrefsClient::send(c.method, c.arguments).text;
            // Refused, or taken without expanding anything: no entity's text comes back.
            if (answer != u"Failure" && (answer.find(u"lol") != std::u16string::npos ||
                                         answer.find(text16(kSecret)) != std::u16string::npos))
                return 1;
            const std::u16string value = PrefsClient::get(u"App", u"k", kGlobal);
            if (value.find(u"lol") != std::u16string::npos ||
                value.find(text16(kSecret)) != std::u16string::npos)
                return 2;
            for (const std::string& name : q7reliab::entries(home.prefsFolder())) {
                const std::string text = q7test::readText(home.prefsFolder() + "/" + name);
                if (text.find(kSecret) != std::string::npos ||
                    text.find("lol") != std::string::npos)
                    return 3;
            }
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

// A value of 16 MiB is stored and read back whole (or refused), without a hang.
TEST(HostileInput, A16MiBValueIsStoredWholeOrRefused) {
    q7test::ThrowawayHome home;
    const int status = bounded([&] {
        PrefsClient client;
        const std::u16string big = repeat(u"v", 16u << 20);
        const std::u16string answer = PrefsClient::set(u"App", u"big", big, kGlobal);
        if (answer != u"Success")
            return answer == u"Failure" ? 0 : 1;
        PrefsClient::clear(u"App");
        return PrefsClient::get(u"App", u"big", kGlobal) == big ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

// A .prefs file that is a FIFO, a folder or a link reads as missing at once and is never
// replaced; a 100 MB one is read and updated like any other.
TEST(HostileInput, PrefsFilesThatAreNoFilesOrHuge) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file, const std::string& root)> plant;
        bool replaced;  // a write may replace it
    };
    const std::vector<Case> cases = {
        {"FIFO", [](const std::string& f, const std::string&) { ::mkfifo(f.c_str(), 0600); },
         false},
        {"folder", [](const std::string& f, const std::string&) { q7test::makeDirs(f); }, false},
        {"link to another file",
         [](const std::string& f, const std::string& root) {
             q7test::writeText(root + "/target.prefs",
                               "<prefs><property key=\"k\">target</property></prefs>");
             ASSERT_EQ(::symlink((root + "/target.prefs").c_str(), f.c_str()), 0);
         },
         false},
        {"100 MB file",
         [](const std::string& f, const std::string&) {
             std::string text = "<prefs><property key=\"big\">";
             text.append(100u << 20, 'x');
             text += "</property><property key=\"k\">large</property></prefs>";
             q7test::writeText(f, text);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q7test::ThrowawayHome home;
        q7test::makeDirs(home.prefsFolder());
        const std::string file = q7test::prefsFile(home, "App", "default");
        c.plant(file, home.root());
        struct stat before {};
        ::lstat(file.c_str(), &before);
        const int status = bounded([&] {
            PrefsClient client;
            const std::u16string read =
                PrefsClient::get(u"App", u"k", {{u"global", u"true"}, {u"default", u"none"}});
            if (read != (c.replaced ? u"large" : u"none"))
                return 1;
            const std::u16string wrote = PrefsClient::set(u"App", u"n", u"new", kGlobal);
            if (wrote != (c.replaced ? u"Success" : u"Failure"))
                return 2;
            return 0;
        });
        EXPECT_EQ(status, 0);
        struct stat after {};
        ::lstat(file.c_str(), &after);
        if (!c.replaced) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        } else {
            const std::string text = q7test::readText(file);
            EXPECT_NE(text.find("<property key=\"k\">large</property>"), std::string::npos);
            EXPECT_NE(text.find("<property key=\"n\">new</property>"), std::string::npos);
            EXPECT_GT(text.size(), 100u << 20);
        }
        EXPECT_EQ(
            q7test::readText(home.root() + "/target.prefs").find("target") == std::string::npos,
            std::string(c.name) != "link to another file");
    }
}

// Links and files of another user planted at the names the library writes: the temporary
// and backup names of a .prefs file, the folder lock, the log and its lock, the store and
// its lock. The scenario runs as an unprivileged user; what the plant points at, or the
// planted file itself, stays exactly as it was, and nothing hangs.
TEST(HostileInput, PlantsAtTheLibrarysNamesTouchNothing) {
    if (!q7test::runningAsRoot())
        GTEST_SKIP() << "another user's files need root to be planted";
    enum class Op { kPrefs, kLog, kStore };
    struct Name {
        const char* name;
        Op op;
        std::function<std::string(const q7test::ThrowawayHome&)> path;
    };
    const std::vector<Name> names = {
        {"prefs temporary", Op::kPrefs,
         [](const q7test::ThrowawayHome& h) {
             const std::string file = q7test::prefsFile(h, "App", "default");
             return h.prefsFolder() + "/" + q7::platform::temporaryPrefix(file) + "AbCdEf";
         }},
        {"prefs backup", Op::kPrefs,
         [](const q7test::ThrowawayHome& h) {
             return q7test::prefsFile(h, "App", "default") + ".bad";
         }},
        {"prefs lock", Op::kPrefs,
         [](const q7test::ThrowawayHome& h) { return h.prefsFolder() + "/.prefs.lock"; }},
        {"log", Op::kLog, [](const q7test::ThrowawayHome& h) { return h.temp() + "/Kordo.log"; }},
        {"log lock", Op::kLog,
         [](const q7test::ThrowawayHome& h) { return h.temp() + "/.Kordo.log.lock"; }},
        {"store", Op::kStore,
         [](const q7test::ThrowawayHome& h) { return h.prefsFolder() + "/vlt.db"; }},
        {"store lock", Op::kStore,
         [](const q7test::ThrowawayHome& h) { return h.prefsFolder() + "/vlt.db.lock"; }},
    };
    for (const Name& n : names) {
        for (bool link : {true, false}) {
            SCOPED_TRACE(std::string(n.name) + (link ? ": link" : ": another user's file"));
            q7test::ThrowawayHome home;
            q7test::makeDirs(home.prefsFolder());
            q7test::makeDirs(home.temp());
            const std::string prefs = q7test::prefsFile(home, "App", "default");
            // The backup is only written for a damaged file.
            q7test::writeText(prefs, n.name == std::string("prefs backup")
                                         ? "<prefs><property key=\"old\">"
                                         : "<prefs><property key=\"old\">kept</property></prefs>");
            const std::string prefsBefore = q7test::readText(prefs);
            ::chmod(home.temp().c_str(), 0700);
            home.chownTree(q7test::kNobodyUid, q7test::kNobodyGid);
            // Root's file, outside the user's reach, or the plant itself.
            const std::string target = link ? home.root() + "/target" : n.path(home);
            ASSERT_TRUE(q7test::writeText(target, "root's own bytes"));
            ::chmod(target.c_str(), 0666);
            if (link) {
                ASSERT_EQ(::symlink(target.c_str(), n.path(home).c_str()), 0);
            }
            struct stat before {};
            ASSERT_EQ(::stat(target.c_str(), &before), 0);

            const int status = bounded(
                [&] {
                    switch (n.op) {
                        case Op::kPrefs: {
                            PrefsClient client;
                            PrefsClient::set(u"App", u"k", u"v", kGlobal);
                            break;
                        }
                        case Op::kLog:
                            q7::log::initializeLibraryLogging();
                            q7::log::infoA(fileLogger(), "Plant", "a line");
                            break;
                        case Op::kStore: {
                            VltStatus s{-1};
                            q7reliab::RefPtr ref =
                                q7reliab::openStore(home.prefsFolder() + "/vlt.db", s);
                            if (s == kVldOk)
                                vld_setValueWithFields(ref.get(), "VRMT", "App", "default.k", "v");
                            break;
                        }
                    }
                    return 0;
                },
                true);
            EXPECT_EQ(status, 0);
            // Another user's file at the store's name is not even set aside.
            const std::string& kept = target;
            struct stat after {};
            EXPECT_EQ(::stat(kept.c_str(), &after), 0);
            EXPECT_TRUE(q7test::readText(kept) == "root's own bytes") << kept;
            EXPECT_EQ(after.st_uid, 0u);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            if (n.op == Op::kPrefs && n.name != std::string("prefs backup") &&
                q7test::readText(prefs) != prefsBefore) {
                // A write that went through keeps what the file held.
                EXPECT_NE(q7test::readText(prefs).find("kept"), std::string::npos);
            }
        }
    }
}

}  // namespace
