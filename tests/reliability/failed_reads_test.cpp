// An encrypted read that fails is not a missing value. Whatever keeps the store from
// showing a stored value (another process holding it past the retries, no key2 on this
// machine, an I/O error, a value no key opens, no store at all), the host gets its default
// and a later Save never writes that default over the stored value. Only a store that
// answered "nothing there" makes the default a value Save writes, and then only while the
// store still holds nothing at the moment of writing, whatever another process wrote since.
// Each step runs in a process of its own, so that the process-wide keys start fresh and a
// cross-process fault cannot pass in one process.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "identity/fixture_tools.h"
#include "reliability/fault_switch.h"
#include "support/prefs_client.h"
#include "support/test_env.h"

namespace {

using q7test::PrefsClient;
using Fields = std::vector<std::pair<std::u16string, std::u16string>>;

Fields secure(const std::string& fallback) {
    return {
        {u"global", u"true"}, {u"encrypted", u"true"}, {u"default", q7::base::toNative(fallback)}};
}

std::string get(const std::string& key, const std::string& fallback) {
    return q7::base::toUtf8(PrefsClient::get(u"App", q7::base::toNative(key), secure(fallback)));
}

std::string set(const std::string& key, const std::string& value, bool persist) {
    Fields fields = secure("");
    fields.push_back({u"persist", persist ? u"true" : u"false"});
    return q7::base::toUtf8(
        PrefsClient::set(u"App", q7::base::toNative(key), q7::base::toNative(value), fields));
}

std::string save() {
    return q7::base::toUtf8(PrefsClient::save(u"App", true));
}

// Reads what a child wrote to fd until it closes it.
std::string drain(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Runs body in a child process of its own and answers what it answered ("died" when the
// child did not end normally).
std::string inProcess(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        const std::string text = body();
        const bool sent =
            ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(out[1]);
    const std::string text = pid > 0 ? drain(out[0]) : std::string();
    ::close(out[0]);
    return q7test::waitForChild(pid) == 0 ? text : "died";
}

// A host process that runs its first part, waits until the test lets it go, and runs its
// second part; both answers come back.
class PausedHost {
  public:
    PausedHost(std::function<std::string()> first, std::function<std::string()> second) {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            int status = 1;
            {
                PrefsClient client;
                const std::string a = first() + "\n";
                char go;
                if (::write(up[1], a.data(), a.size()) == static_cast<ssize_t>(a.size()) &&
                    ::read(down[0], &go, 1) == 1) {
                    const std::string b = second();
                    status = ::write(up[1], b.data(), b.size()) == static_cast<ssize_t>(b.size())
                                 ? 0
                                 : 1;
                }
            }
            ::_exit(status);
        }
        ::close(up[1]);
        ::close(down[0]);
        from_ = up[0];
        to_ = down[1];
    }
    ~PausedHost() {
        if (to_ >= 0)
            ::close(to_);
        if (from_ >= 0)
            ::close(from_);
        if (pid_ > 0)
            q7test::waitForChild(pid_);
    }
    PausedHost(const PausedHost&) = delete;
    PausedHost& operator=(const PausedHost&) = delete;

    // Waits for the first part; its answer.
    std::string first() {
        std::string line;
        char c;
        while (from_ >= 0 && ::read(from_, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }
    // Lets the second part run and waits for the process; its answer ("died" when the
    // process did not end normally).
    std::string second() {
        char go = 'g';
        if (::write(to_, &go, 1) != 1)
            return "not let go";
        ::close(to_);
        to_ = -1;
        const std::string text = drain(from_);
        const int status = q7test::waitForChild(pid_);
        pid_ = -1;
        return status == 0 ? text : "died";
    }

  private:
    pid_t pid_ = -1;
    int from_ = -1;
    int to_ = -1;
};

// Another process that holds the store in an exclusive transaction until released.
class StoreHolder {
  public:
    explicit StoreHolder(const std::string& db) {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            sqlite3* handle = nullptr;
            const bool held =
                sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            const char ready = held ? 'y' : 'n';
            char go;
            // The holder goes on when the byte comes or the pipe closes, whichever is first.
            const bool waited = ::write(up[1], &ready, 1) == 1 && ::read(down[0], &go, 1) >= 0;
            ::_exit(held && waited ? 0 : 1);
        }
        ::close(up[1]);
        ::close(down[0]);
        char ready = 'n';
        held_ = ::read(up[0], &ready, 1) == 1 && ready == 'y';
        ::close(up[0]);
        release_ = down[1];
    }
    // A byte, not the end of the pipe, lets the holder go: processes started meanwhile
    // hold copies of its end.
    ~StoreHolder() {
        if (release_ >= 0) {
            const char go = 'g';
            if (::write(release_, &go, 1) != 1)
                ADD_FAILURE() << "the store holder could not be let go";
            ::close(release_);
        }
        if (pid_ > 0)
            q7test::waitForChild(pid_);
    }
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;
    bool held() const { return held_; }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// Runs statements on the store with SQLite itself, outside the library; the text of the
// first column of every row, one a line.
std::string sql(const std::string& db, const std::string& statements) {
    sqlite3* handle = nullptr;
    std::string out;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        char* error = nullptr;
        sqlite3_exec(
            handle, statements.c_str(),
            [](void* into, int, char** values, char**) {
                auto& text = *static_cast<std::string*>(into);
                text += (values[0] ? values[0] : "NULL") + std::string("\n");
                return 0;
            },
            &out, &error);
        if (error != nullptr)
            out += std::string("error: ") + error;
        sqlite3_free(error);
    }
    sqlite3_close(handle);
    return out;
}

std::string storeOf(const q7test::ThrowawayHome& home) {
    return home.dataHome() + "/Zelbo/Vantu/vlt.db";
}

// The byte offsets of the pages of both value tables and their indexes.
std::set<long long> valuePages(const std::string& db) {
    std::set<long long> offsets;
    const long long pageSize = std::stoll("0" + sql(db, "PRAGMA page_size"));
    const std::string roots =
        sql(db,
            "SELECT rootpage FROM sqlite_master WHERE tbl_name IN ('vlt_data', 'vlt_data_v2') "
            "AND rootpage > 0");
    size_t start = 0;
    for (size_t end; (end = roots.find('\n', start)) != std::string::npos; start = end + 1)
        offsets.insert((std::stoll(roots.substr(start, end - start)) - 1) * pageSize);
    return offsets;
}

// What keeps the store from showing the value while the host reads it, set up by the test
// (another process, the machine, the files); what it answers undoes it.
using Failure = std::function<std::function<void()>(const q7test::ThrowawayHome& home)>;

constexpr char kForeignCipher[] = "00112233445566778899AABBCCDDEEFF";

TEST(FailedReads, AFailedReadNeverBecomesAWrittenDefault) {
    struct Case {
        const char* name;
        bool stored;      // "REAL" is in the store before the read
        Failure failure;  // null: none set up by the test
        // The host's own reads of the value tables' pages fail with ESTALE, as a network
        // home folder's can (SQLite takes an EIO on a read for a damaged file instead).
        bool readFault;
        const char* afterSave;  // a fresh process then reads the key with default "OTHER"
    };
    const Case cases[] = {
        {"no record", false, nullptr, false, "DEF"},
        {"busy longer than the retries", true,
         [](const q7test::ThrowawayHome& home) -> std::function<void()> {
             auto holder = std::make_shared<StoreHolder>(storeOf(home));
             EXPECT_TRUE(holder->held());
             return [holder]() mutable { holder.reset(); };
         },
         false, "REAL"},
        {"key2 empty", true,
         [](const q7test::ThrowawayHome& home) -> std::function<void()> {
             const std::string root = home.systemRoot();
             EXPECT_EQ(std::rename(root.c_str(), (root + ".away").c_str()), 0);
             return [root] { std::rename((root + ".away").c_str(), root.c_str()); };
         },
         false, "REAL"},
        {"read error", true, nullptr, true, "REAL"},
        {"no store reference", true,
         [](const q7test::ThrowawayHome& home) -> std::function<void()> {
             const std::string lock = storeOf(home) + ".lock";
             std::remove(lock.c_str());
             q7test::makeDirs(lock);
             return [lock] { ::rmdir(lock.c_str()); };
         },
         false, "REAL"},
        {"a value no key opens", true,
         [](const q7test::ThrowawayHome& home) -> std::function<void()> {
             const std::string cipher = kForeignCipher;
             EXPECT_EQ(sql(storeOf(home), "UPDATE vlt_data_v2 SET value='" + cipher +
                                              "' WHERE key='default.k'; UPDATE vlt_data SET "
                                              "value='" +
                                              cipher + "' WHERE key='default.k'"),
                       "");
             return [] {};
         },
         false, "OTHER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q7test::ThrowawayHome home;
        q7test::installSystemFixture(home, "one_adapter");
        const std::string db = storeOf(home);
        ASSERT_EQ(inProcess([&] {
                      PrefsClient client;
                      return set(c.stored ? "k" : "other", "REAL", true);
                  }),
                  "Success");
        const std::set<long long> pages = valuePages(db);
        ASSERT_FALSE(pages.empty());
        const std::function<void()> undo = c.failure ? c.failure(home) : [] {};
        PausedHost host(
            [&] {
                if (c.readFault) {
                    q7fault::armRead(ESTALE, [&](const std::string& path, long long offset) {
                        return path == db && pages.count(offset) != 0;
                    });
                }
                const std::string answer = get("k", "DEF");
                q7fault::lift();
                return answer;
            },
            [] { return save(); });
        EXPECT_EQ(host.first(), "DEF");
        undo();
        EXPECT_EQ(host.second(), "Success");
        EXPECT_EQ(inProcess([] {
                      PrefsClient client;
                      return get("k", "OTHER");
                  }),
                  c.afterSave);
        if (c.failure && c.afterSave == std::string("OTHER")) {
            // The value no key opens is kept as it was, or at most gone: never replaced.
            const std::string after = sql(db, "SELECT value FROM vlt_data_v2");
            EXPECT_TRUE(after.empty() || after == std::string(kForeignCipher) + "\n") << after;
        }
    }
}

// Process A reads keys the store lacks and is answered its default; process B then writes
// them; A saves. B's values stay and answer A's next read; a value A set still goes over
// B's, and a default nobody replaced is written.
TEST(FailedReads, ADefaultNeverReplacesAnotherProcesssValue) {
    struct Case {
        const char* key;
        const char* mine;    // set by A after its read (not persisted); null: only read
        const char* theirs;  // written by B; null: untouched
        const char* stored;  // read by a fresh process afterwards
    };
    const Case cases[] = {
        {"read", nullptr, "VALUE-B", "VALUE-B"},
        {"set", "MINE", "VALUE-B", "MINE"},
        {"untouched", nullptr, nullptr, "DEFAULT-A"},
    };
    q7test::ThrowawayHome home;
    q7test::installSystemFixture(home, "one_adapter");
    PausedHost a(
        [&] {
            std::string answers;
            for (const Case& c : cases) {
                answers += get(c.key, "DEFAULT-A") + " ";
                if (c.mine)
                    answers += set(c.key, c.mine, false) + " ";
            }
            return answers;
        },
        [&] {
            std::string answers = save();
            for (const Case& c : cases) answers += " " + get(c.key, "DEFAULT-A");
            return answers;
        });
    std::string expectedFirst;
    std::string expectedSecond = "Success";
    for (const Case& c : cases) {
        expectedFirst += std::string("DEFAULT-A ") + (c.mine ? "Success " : "");
        expectedSecond += std::string(" ") + (c.mine ? c.mine : c.theirs ? c.theirs : "DEFAULT-A");
    }
    ASSERT_EQ(a.first(), expectedFirst);
    EXPECT_EQ(inProcess([&] {
                  PrefsClient client;
                  std::string answers;
                  for (const Case& c : cases) {
                      if (c.theirs)
                          answers += set(c.key, c.theirs, true) + " ";
                  }
                  return answers;
              }),
              "Success Success ");
    EXPECT_EQ(a.second(), expectedSecond);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(inProcess([&] {
                      PrefsClient client;
                      return get(c.key, "OTHER");
                  }),
                  c.stored);
    }
}

}  // namespace
