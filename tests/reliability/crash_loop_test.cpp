// A writer process is killed with SIGKILL at a random moment, again and again, while it
// writes clear and encrypted values through processMessage, values into the store and log
// lines; it tells the test each write that was acknowledged. After every kill: each .prefs
// file parses and holds, for every key, the last acknowledged value or the one in flight;
// the store passes its integrity check and holds the same; the encrypted values read back
// the same through a fresh process; the log holds every acknowledged line and no torn one.
// Q7_CRASH_RUNS sets the number of kills (default 1000; 200 in sanitizer builds),
// Q7_CRASH_SEED the random seed.
//
// The second loop kills a writer of encrypted values that starts just after the
// user-specific identity setting turned on, so that the kill lands anywhere in the move of
// the store to the roaming folder (half of the rounds also leave a hot journal in the local
// store first). After every kill a fresh process reads back every acknowledged value, with
// the setting on and with it off. Q7_ROAMING_CRASH_RUNS sets its number of kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/utf.h"
#include "log/file_logger.h"
#include "log/print.h"
#include "reliability/reliability_support.h"
#include "support/prefs_client.h"
#include "support/text16.h"

using enum VltStatus;

namespace {

using q7test::kGlobal;
using q7test::PrefsClient;
using q7test::text16;

constexpr int kKeys = 4;
const std::string kApp = "Crash";
const std::string kSecureApp = "CrashSecure";  // encrypted values, apart from kApp's rows

std::string keyOf(int step) {
    return "k" + std::to_string(step % kKeys);
}

std::string valueOf(int round, int step) {
    return std::to_string(round) + "." + std::to_string(step);
}

std::string narrowText(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

void acknowledge(int fd, char kind, int step) {
    const std::string line = std::string(1, kind) + " " + std::to_string(step) + "\n";
    (void)!::write(fd, line.data(), line.size());
}

// The writer: step after step, one clear value (P), one encrypted value (E), one store
// value (S) and one log line (L), each acknowledged on fd once it is done. Runs until it is
// killed.
[[noreturn]] void writer(int fd, int round, const std::string& store) {
    HostInitRecord record{};
    record.logCallback = &q7test::HostLogRecorder::callback;
    initialize(u"<CommandLineArguments><appletID>crash</appletID></CommandLineArguments>", &record);
    q7::log::initializeLibraryLogging();
    VltStatus status{-1};
    q7reliab::RefPtr ref = q7reliab::openStore(store, status);
    for (int step = 1; step < 1000000; ++step) {
        const std::string key = keyOf(step), value = valueOf(round, step);
        if (PrefsClient::set(text16(kApp), text16(key), text16(value), kGlobal) == u"Success")
            acknowledge(fd, 'P', step);
        if (PrefsClient::set(text16(kSecureApp), text16(key), text16(value),
                             {{u"global", u"true"}, {u"encrypted", u"true"}}) == u"Success")
            acknowledge(fd, 'E', step);
        if (status == kVldOk &&
            vld_setValueWithFields(ref.get(), "VRMT", kApp, "default." + key, value) == kVldOk)
            acknowledge(fd, 'S', step);
        q7::log::infoA(fileLogger(), "Crash", "line %s", value.c_str());
        acknowledge(fd, 'L', step);
        if (step % 64 == 0) {  // the file grows; a cleared cache reads it again
            PrefsClient::clear(text16(kApp));
            PrefsClient::clear(text16(kSecureApp));
        }
    }
    ::_exit(0);
}

// What the writer of one round acknowledged.
struct Acks {
    std::map<char, std::vector<int>> steps;  // per kind, in order
    int lastStep = 0;                        // highest step acknowledged of any kind
};

Acks readAcks(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    Acks acks;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof() || line.size() < 3)
            break;  // a line cut by the kill
        const int step = std::atoi(line.c_str() + 2);
        acks.steps[line[0]].push_back(step);
        acks.lastStep = std::max(acks.lastStep, step);
    }
    return acks;
}

// Per key: the value a reader must find, the last acknowledged one, or one that the writer
// may have had in flight when it was killed (its last step, or the next one).
class Expectation {
  public:
    void update(int round, const Acks& acks, char kind) {
        auto it = acks.steps.find(kind);
        if (it != acks.steps.end()) {
            for (int step : it->second) last_[keyOf(step)] = valueOf(round, step);
        }
        round_ = round;
        lastStep_ = acks.lastStep;
    }
    // Empty when value is what key may hold.
    std::string check(const std::string& key, const std::string& value) const {
        auto it = last_.find(key);
        const std::string acknowledged = it == last_.end() ? std::string() : it->second;
        if (value == acknowledged)
            return {};
        for (int step : {lastStep_, lastStep_ + 1}) {
            if (step > 0 && key == keyOf(step) && value == valueOf(round_, step))
                return {};
        }
        return key + " holds \"" + value + "\", acknowledged \"" + acknowledged + "\"";
    }
    // A value in flight that reached the file is what the next round must find.
    void settle(const std::string& key, const std::string& value) { last_[key] = value; }
    std::map<std::string, std::string> acknowledged() const { return last_; }

  private:
    std::map<std::string, std::string> last_;
    int round_ = 0;
    int lastStep_ = 0;
};

std::string checkPrefsFolder(const std::string& folder, Expectation& expected) {
    for (const std::string& name : q7reliab::entries(folder)) {
        if (name.size() < 6 || name.compare(name.size() - 6, 6, ".prefs") != 0)
            continue;
        pugi::xml_document doc;
        if (!doc.load_file((folder + "/" + name).c_str()))
            return name + " does not parse";
        if (std::string(doc.document_element().name()) != "prefs")
            return name + " is no preferences document";
    }
    pugi::xml_document doc;
    const std::string file = folder + "/" + kApp + ".default.prefs";
    doc.load_file(file.c_str());
    std::map<std::string, std::string> found;
    for (pugi::xml_node property : doc.document_element().children("property"))
        found[property.attribute("key").value()] = property.text().get();
    for (const auto& [key, value] : expected.acknowledged()) {
        const std::string wrong = expected.check(key, found[key]);
        if (!wrong.empty())
            return "prefs: " + wrong;
        expected.settle(key, found[key]);
    }
    return {};
}

std::string checkStore(const std::string& path, Expectation& expected) {
    sqlite3* db = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        verdict = std::string("store does not open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return verdict;
    }
    std::string integrity;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "";
            return 0;
        },
        &integrity, nullptr);
    if (integrity != "ok")
        verdict = "integrity_check: " + integrity;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT value FROM vlt_data_v2 WHERE domain = 'VRMT' AND subDomain = ?1 "
                       "AND key = ?2",
                       -1, &select, nullptr);
    for (const auto& [key, value] : expected.acknowledged()) {
        if (!verdict.empty() || !select)
            break;
        const std::string storeKey = "default." + key;
        sqlite3_bind_text(select, 1, kApp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(select, 2, storeKey.c_str(), -1, SQLITE_TRANSIENT);
        std::string found;
        if (sqlite3_step(select) == SQLITE_ROW)
            found = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        sqlite3_reset(select);
        const std::string wrong = expected.check(key, found);
        if (!wrong.empty())
            verdict = "store: " + wrong;
        expected.settle(key, found);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return verdict;
}

// The bytes of the file at path from offset from on (all of them when the file is now
// shorter: it was archived meanwhile); from moves to the end.
std::string bytesFrom(const std::string& path, uint64_t& from) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const uint64_t size = in ? static_cast<uint64_t>(in.tellg()) : 0;
    if (size < from)
        from = 0;
    in.seekg(static_cast<std::streamoff>(from));
    std::string bytes(size - from, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    from += bytes.size();
    return bytes;
}

// The lines of the log from byte offset from on (an offset at a line's start); from moves
// to the end.
std::string checkLogTail(const std::string& path, uint64_t& from, int round, const Acks& acks) {
    std::string raw = bytesFrom(path, from);
    const size_t start = from == raw.size() ? 2 : 0;  // read from the start: past the mark
    // The system may cut the killed writer's last line short. The next writer must cut that
    // piece off: the next round reads from where it starts, so a line glued to it shows.
    const size_t piece = q7reliab::unendedTailBytes(raw, start);
    raw.resize(raw.size() - piece);
    from -= piece;
    const std::string torn = q7reliab::tornLineIn(raw, start);
    if (!torn.empty())
        return "log: " + torn;
    std::map<std::string, int> messages;
    for (const std::string& line : q7reliab::logText(raw, start).lines)
        ++messages[q7logtest::splitFields(line)[9]];
    auto it = acks.steps.find('L');
    if (it != acks.steps.end()) {
        for (int step : it->second) {
            if (messages["line " + valueOf(round, step)] != 1)
                return "log: acknowledged line " + valueOf(round, step) + " missing";
        }
    }
    return {};
}

// The encrypted values as a fresh process reads them back through processMessage.
std::string checkEncrypted(Expectation& expected) {
    if (expected.acknowledged().empty())
        return {};
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        HostInitRecord record{};
        record.logCallback = &q7test::HostLogRecorder::callback;
        initialize(u"<CommandLineArguments><appletID>check</appletID></CommandLineArguments>",
                   &record);
        std::string out;
        for (const auto& [key, value] : expected.acknowledged()) {
            out += key + " " +
                   narrowText(PrefsClient::get(text16(kSecureApp), text16(key),
                                               {{u"global", u"true"}, {u"encrypted", u"true"}})) +
                   "\n";
        }
        (void)!::write(pipeFds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    if (q7test::waitForChild(pid) != 0)
        return "the reader of encrypted values failed";
    std::istringstream in(text);
    std::string key, value;
    while (in >> key) {
        in.get();
        std::getline(in, value);
        const std::string wrong = expected.check(key, value);
        if (!wrong.empty())
            return "encrypted: " + wrong;
        expected.settle(key, value);
    }
    return {};
}

// A sanitizer build starts each writer about five times slower: there the loop runs a
// fifth of the kills by default, to keep the suite's time reasonable.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDefaultRuns = 200;
#else
constexpr int kDefaultRuns = 1000;
#endif

int envNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

const std::string kSetupApp = "CrashMoved";  // encrypted values written before the move
constexpr int kSetupKeys = 6;
const std::vector<std::pair<std::u16string, std::u16string>> kEncrypted = {{u"global", u"true"},
                                                                           {u"encrypted", u"true"}};

void initializeHost(const char16_t* arguments) {
    HostInitRecord record{};
    record.logCallback = &q7test::HostLogRecorder::callback;
    initialize(arguments, &record);
}

// Writes the values of the local store before the setting turns on; 0 when all succeeded.
int writeSetupValues(int round) {
    initializeHost(u"<CommandLineArguments><appletID>setup</appletID></CommandLineArguments>");
    for (int i = 0; i < kSetupKeys; ++i) {
        if (PrefsClient::set(text16(kSetupApp), text16("s" + std::to_string(i)),
                             text16(valueOf(round, i)), kEncrypted) != u"Success")
            return 1;
    }
    return 0;
}

// A writer killed inside its transaction, after the transaction wrote into the store file:
// the store is left with a hot journal.
void leaveHotJournal(const std::string& store) {
    q7test::runInChild([&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db,
                     "PRAGMA cache_size=1; BEGIN; UPDATE vlt_data_v2 SET value='torn'; CREATE "
                     "TABLE filler(a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM "
                     "n WHERE i<1000) INSERT INTO filler SELECT randomblob(500) FROM n;",
                     nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
        return 1;
    });
}

// The encrypted values of app for keys, as a fresh process reads them ("<none>" when the
// reader failed).
std::map<std::string, std::string> readInFreshProcess(
    const std::vector<std::pair<std::string, std::string>>& addresses) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        initializeHost(u"<CommandLineArguments><appletID>check</appletID></CommandLineArguments>");
        std::string out;
        for (const auto& [app, key] : addresses)
            out += app + " " + key + " " +
                   narrowText(PrefsClient::get(text16(app), text16(key), kEncrypted)) + "\n";
        (void)!::write(pipeFds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    std::map<std::string, std::string> found;
    if (q7test::waitForChild(pid) != 0)
        return found;
    std::istringstream in(text);
    std::string app, key, value;
    while (in >> app >> key) {
        in.get();
        std::getline(in, value);
        found[app + " " + key] = value;
    }
    return found;
}

// Empty when the local path holds the local store, or is the link to a roaming store that
// is there.
std::string storeState(const std::string& local, const std::string& roaming) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(local, ec);
    if (std::filesystem::is_regular_file(status))
        return {};
    if (!std::filesystem::is_symlink(status))
        return "nothing at the local store path";
    if (std::filesystem::read_symlink(local, ec) != roaming)
        return "the local store path links elsewhere";
    return q7test::exists(roaming) ? std::string() : "the link leads nowhere";
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDefaultRoamingRuns = 40;
#else
constexpr int kDefaultRoamingRuns = 200;
#endif

TEST(CrashLoop, KilledWhileTheSettingTurnsOnLosesNothingAcknowledged) {
    q7test::ThrowawayHome home;
    const std::string local = home.dataHome() + "/Zelbo/Vantu/vlt.db";
    const std::string roaming = home.configHome() + "/Zelbo/Vantu/vlt.db";
    const std::string setting = home.registryRoot() +
                                "/HKEY_LOCAL_MACHINE/SOFTWARE/Zelbo/Identity/"
                                "UserSpecificIdentity/Enabled";
    const int runs = envNumber("Q7_ROAMING_CRASH_RUNS", kDefaultRoamingRuns);
    const unsigned seed = static_cast<unsigned>(envNumber("Q7_CRASH_SEED", std::random_device()()));
    SCOPED_TRACE("Q7_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // Most kills land in the first milliseconds, where the move is; the others later.
    std::uniform_int_distribution<int> earlyUs(0, 4000);
    std::uniform_int_distribution<int> lateUs(0, 30000);
    int moved = 0;
    for (int round = 1; round <= runs; ++round) {
        std::filesystem::remove_all(home.dataHome() + "/Zelbo");
        std::filesystem::remove_all(home.configHome() + "/Zelbo");
        std::filesystem::remove(setting);
        ASSERT_EQ(q7test::runInChild([&] { return writeSetupValues(round); }), 0);
        if (round % 2 == 0)
            leaveHotJournal(local);
        ASSERT_TRUE(q7test::writeText(setting, "1"));

        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            initializeHost(
                u"<CommandLineArguments><appletID>crash</appletID></CommandLineArguments>");
            for (int step = 1; step < 1000000; ++step) {
                if (PrefsClient::set(text16(kSecureApp), text16(keyOf(step)),
                                     text16(valueOf(round, step)), kEncrypted) == u"Success")
                    acknowledge(pipeFds[1], 'E', step);
            }
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::this_thread::sleep_for(
            std::chrono::microseconds(round % 4 == 0 ? lateUs(random) : earlyUs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const Acks acks = readAcks(pipeFds[0]);
        ::close(pipeFds[0]);
        Expectation expected;
        expected.update(round, acks, 'E');

        std::string wrong = storeState(local, roaming);
        moved += q7test::exists(roaming) ? 1 : 0;
        std::vector<std::pair<std::string, std::string>> addresses;
        for (int i = 0; i < kSetupKeys; ++i)
            addresses.push_back({kSetupApp, "s" + std::to_string(i)});
        for (const auto& [key, value] : expected.acknowledged())
            addresses.push_back({kSecureApp, key});
        for (const char* settingText : {"1", "0"}) {
            if (!wrong.empty())
                break;
            ASSERT_TRUE(q7test::writeText(setting, settingText));
            const std::map<std::string, std::string> found = readInFreshProcess(addresses);
            for (int i = 0; i < kSetupKeys && wrong.empty(); ++i) {
                const auto it = found.find(kSetupApp + " s" + std::to_string(i));
                if (it == found.end() || it->second != valueOf(round, i))
                    wrong = "s" + std::to_string(i) + " reads \"" +
                            (it == found.end() ? "<no answer>" : it->second) + "\"";
            }
            for (const auto& [key, value] : expected.acknowledged()) {
                if (!wrong.empty())
                    break;
                const auto it = found.find(kSecureApp + " " + key);
                wrong = expected.check(key, it == found.end() ? "<no answer>" : it->second);
            }
            if (!wrong.empty())
                wrong += std::string(" with the setting ") + (settingText[0] == '1' ? "on" : "off");
        }
        ASSERT_EQ(wrong, "") << "after kill " << round << " at step " << acks.lastStep;
    }
    // The kills must land both before the move has finished and after it.
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, runs);
    std::printf("%d kills while the setting turned on, %d after the store had moved\n", runs,
                moved);
}

TEST(CrashLoop, KilledWritersLoseNothingAcknowledgedAndLeaveNothingTorn) {
    q7test::ThrowawayHome home;
    const std::string store = home.dataHome() + "/Zelbo/Vantu/vlt.db";
    const std::string log = home.temp() + "/Kordo.log";
    const int runs = envNumber("Q7_CRASH_RUNS", kDefaultRuns);
    const unsigned seed = static_cast<unsigned>(envNumber("Q7_CRASH_SEED", std::random_device()()));
    SCOPED_TRACE("Q7_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 40000);
    Expectation prefsExpected, secureExpected, storeExpected;
    uint64_t logOffset = 0;
    int withAcks = 0;
    for (int round = 1; round <= runs; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            writer(pipeFds[1], round, store);
        }
        ::close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const Acks acks = readAcks(pipeFds[0]);
        ::close(pipeFds[0]);
        withAcks += acks.lastStep > 0 ? 1 : 0;
        prefsExpected.update(round, acks, 'P');
        secureExpected.update(round, acks, 'E');
        storeExpected.update(round, acks, 'S');
        std::string wrong = checkPrefsFolder(home.prefsFolder(), prefsExpected);
        if (wrong.empty() && q7test::exists(store))
            wrong = checkStore(store, storeExpected);
        if (wrong.empty() && q7test::exists(log))
            wrong = checkLogTail(log, logOffset, round, acks);
        if (wrong.empty()) {
            // The reader logs too (and may archive the log): its lines are not checked.
            wrong = checkEncrypted(secureExpected);
            bytesFrom(log, logOffset);
        }
        ASSERT_EQ(wrong, "") << "after kill " << round << " at step " << acks.lastStep;
    }
    EXPECT_EQ(q7reliab::tornLine(log, /*allowLastPiece=*/true), "");
    // Many kills must land while values are being written, not before the first one.
    EXPECT_GT(withAcks, runs / 4);
    std::printf("%d kills, %d after acknowledged writes, %zu encrypted keys checked\n", runs,
                withAcks, secureExpected.acknowledged().size());
}

}  // namespace
