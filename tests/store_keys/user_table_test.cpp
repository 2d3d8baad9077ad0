// The user key table handler and the seeds of key1 and key2, against an in-memory table
// that runs the two statements the way the store's database does (insert-or-ignore, and a
// select whose LIKE ignores letter case).
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/last_error.h"
#include "store/key_set.h"
#include "store/store_location.h"
#include "store/user_table_data_handler.h"
#include "store_keys_support.h"

using enum VltStatus;

namespace {

using namespace q7::store;
using q7storetest::countMessage;
using q7storetest::LogLine;
namespace user = q7::platform::user;

constexpr char kHandlerTag[] = "VLT_USER_DATA_HANDLER";

bool noUser(std::string&) {
    q7::platform::setLastError(EACCES);
    return false;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

struct FakeUserTable {
    std::map<std::string, std::string> rows;
    std::vector<std::string> statements;
    VltStatus failWith = kVldOk;

    ExecuteUserTableSql executor() {
        return [this](const std::string& statement) {
            statements.push_back(statement);
            if (failWith != kVldOk)
                return failWith;
            static const std::regex insert(
                R"(INSERT OR IGNORE INTO vlt_user \(key, value\) VALUES \('([^']*)','([0-9A-F]*)'\))");
            std::smatch m;
            if (!std::regex_match(statement, m, insert))
                return kVldErrNotInitialized;
            rows.emplace(m[1], m[2]);  // the first value stored stays
            return kVldOk;
        };
    }
    ReadUserTableRows reader() {
        return [this](const std::string& statement, std::vector<UserTableRow>& out) {
            statements.push_back(statement);
            if (failWith != kVldOk)
                return failWith;
            if (statement != kSelectUserKeysSql)
                return kVldErrNotInitialized;
            for (const auto& [key, value] : rows) {
                if (upper(key) == "UIDA" || upper(key) == "UIDB")
                    out.push_back({key, value});
            }
            return kVldOk;
        };
    }
};

class UserTable : public q7storetest::StoreKeysTest {
  protected:
    UserTableDataHandler& handler() {
        UserTableDataHandler* instance = UserTableDataHandler::getInstance();
        EXPECT_NE(instance, nullptr);
        return *instance;
    }
    std::string sealedForTable(const std::string& plain) {
        std::string cipher;
        EXPECT_TRUE(handler().encryptUserData(plain, cipher));
        return cipher;
    }
    static std::string machineKey() {
        q7::crypt::CryptEngine engine;
        std::string key;
        EXPECT_TRUE(engine.generateMsigKey(key, false));
        return key;
    }
    static std::string rawSignature() {
        q7::crypt::CryptEngine engine;
        std::string raw;
        EXPECT_TRUE(engine.generateMsigKey(raw, true));
        return raw;
    }

    FakeUserTable table;
};

TEST_F(UserTable, AFailedCreationLeavesNoTraceAndTheNextCallTriesAgain) {
    user::setUserNameSourceForTesting(noUser);  // no user key, and no default key either
    EXPECT_EQ(UserTableDataHandler::getInstance(), nullptr);
    EXPECT_EQ(
        countMessage(newLinesOf(kHandlerTag), "Failed to initialize crypt Engine in user key"), 1u);
    EXPECT_EQ(vld_setValueInUserTable(table.executor(), kUserKeyA, "seed"), kVldErrGeneral);
    EXPECT_TRUE(table.statements.empty());
    EXPECT_EQ(countMessage(newLinesOf("VLT"),
                           "Not saving keys since UserTableDataHandler instance creation failed"),
              1u);

    user::setUserNameSourceForTesting(q7storetest::alice);
    std::vector<UserTableDataHandler*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = UserTableDataHandler::getInstance(); });
    for (std::thread& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    for (UserTableDataHandler* instance : seen) EXPECT_EQ(instance, seen[0]);
    EXPECT_EQ(countMessage(newLinesOf(kHandlerTag),
                           "Succesfully created instance of User Table Data Handler, User Key "
                           "generated"),
              1u);
}

TEST_F(UserTable, GenerateSqlChecksTheKeyAndSealsTheValue) {
    struct Case {
        std::string key;
        std::string value;
        bool made;
        LogLine line;  // the handler's line, when it writes one
    };
    const std::string longest(kMaxUserTableKeyLength, 'K');
    const std::string tooLong(kMaxUserTableKeyLength + 1, 'K');
    const std::vector<Case> cases = {
        {"", "seed", false, {"[WARN]", kHandlerTag, "Generate SQL called with empty key"}},
        {tooLong,
         "seed",
         false,
         {"[ERROR]", kHandlerTag, "Key Length longer than allowed for user table for " + tooLong}},
        {"UIDA",
         "",
         false,
         {"[ERROR]", kHandlerTag, "Skipping creating sql string since encryption failed"}},
        {longest, "seed", true, {}},
        {"UIDB", "8000lfviarnVxIzFtSXp4T+kDQn6h23A", true, {}},
    };
    handler();
    newLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string statement = "untouched";
        EXPECT_EQ(handler().generateSQL(c.key, c.value, statement), c.made);
        const std::vector<LogLine> lines = newLinesOf(kHandlerTag);
        if (!c.made) {
            EXPECT_EQ(statement, "untouched");
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), c.line);
            continue;
        }
        EXPECT_TRUE(lines.empty());
        const std::string prefix =
            "INSERT OR IGNORE INTO vlt_user (key, value) VALUES ('" + c.key + "','";
        ASSERT_EQ(statement.rfind(prefix, 0), 0u) << statement;
        ASSERT_EQ(statement.substr(statement.size() - 2), "')");
        const std::string cipher =
            statement.substr(prefix.size(), statement.size() - prefix.size() - 2);
        EXPECT_TRUE(std::regex_match(cipher, std::regex("([0-9A-F]{32})+"))) << cipher;
        // Sealed with the user key: the key derived from the user name mixed with itself.
        EXPECT_EQ(openWith(keyFor(u"alice"), cipher), c.value);
    }
}

TEST_F(UserTable, AQuoteInAKeyCannotLeaveItsText) {
    std::string statement;
    ASSERT_TRUE(handler().generateSQL("it's", "seed", statement));
    EXPECT_EQ(statement.rfind("INSERT OR IGNORE INTO vlt_user (key, value) VALUES ('it''s','", 0),
              0u);
}

TEST_F(UserTable, SavedSeedsGiveTheHardwareKeysBackAndAreCached) {
    q7test::installSystemFixture(home, "disks");
    ASSERT_EQ(vld_saveUserKeys(table.executor()), kVldOk);
    ASSERT_EQ(table.rows.size(), 2u);
    std::string seedA;
    std::string seedB;
    ASSERT_TRUE(handler().decryptUserData(table.rows.at("UIDA"), seedA));
    ASSERT_TRUE(handler().decryptUserData(table.rows.at("UIDB"), seedB));
    EXPECT_EQ(seedA, "  WD-123 ");
    EXPECT_EQ(seedB, rawSignature());

    // A second save changes nothing.
    const auto before = table.rows;
    ASSERT_EQ(vld_saveUserKeys(table.executor()), kVldOk);
    EXPECT_EQ(table.rows, before);

    std::vector<std::string> cache;
    std::vector<std::string> keys(2);
    ASSERT_EQ(vld_getUserKeys(table.reader(), cache, keys), kVldOk);
    EXPECT_EQ(keys, (std::vector<std::string>{keyFor(u"  WD-123 "), machineKey()}));
    EXPECT_EQ(cache, keys);

    table.failWith = kVldErrBusy;
    std::vector<std::string> again(2);
    EXPECT_EQ(vld_getUserKeys(table.reader(), cache, again), kVldOk) << "answered from the cache";
    EXPECT_EQ(again, keys);
}

TEST_F(UserTable, OnlyTheExactKeysAreSeedsAndAnEmptySeedIsNoKey) {
    q7test::installSystemFixture(home, "disks");
    struct Case {
        const char* label;
        std::map<std::string, std::string> rows;  // key -> plain seed
        VltStatus status;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"none", {}, kVldErrNotFound, {"", ""}},
        {"case variants only", {{"uida", "A"}, {"Uidb", "B"}}, kVldErrNotFound, {"", ""}},
        {"variant beside the key", {{"uida", "A"}, {"UIDB", "B"}}, kVldOk, {"", keyFor(u"B")}},
        {"UIDA only", {{"UIDA", "A"}}, kVldOk, {keyFor(u"A"), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        table.rows.clear();
        for (const auto& [key, seed] : c.rows) table.rows[key] = sealedForTable(seed);
        std::vector<std::string> cache;
        std::vector<std::string> keys(2);
        EXPECT_EQ(vld_getUserKeys(table.reader(), cache, keys), c.status);
        if (c.status == kVldOk) {
            EXPECT_EQ(keys, c.keys);
        } else {
            EXPECT_EQ(keys, (std::vector<std::string>{"", ""}));
            EXPECT_TRUE(cache.empty());
        }
    }
    EXPECT_EQ(countMessage(newLinesOf("VLT"), "OutKey size less than 1 in vld_getUserKeys"), 1u);
}

TEST_F(UserTable, AnUnreadableIdentitySavesNoSeed) {
    // An empty system root: no drive serial, and only the random fallback signature.
    EXPECT_EQ(vld_saveUserKeys(table.executor()), kVldErrGeneral);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(table.statements.empty());
    const std::vector<LogLine> lines = newLinesOf("VLT");
    EXPECT_EQ(countMessage(lines, "Error occured in saving user key 1 : 12"), 1u);
    EXPECT_EQ(countMessage(lines, "Error occured in saving user key 2 : 12"), 1u);
}

TEST_F(UserTable, AFailingStatementIsReported) {
    q7test::installSystemFixture(home, "disks");
    table.failWith = kVldErrTransaction;
    EXPECT_EQ(vld_saveUserKeys(table.executor()), kVldErrTransaction);
    const std::vector<LogLine> lines = newLinesOf("VLT");
    EXPECT_EQ(countMessage(lines,
                           "Failed in setting value for key in vld_setValueInUserTable with error "
                           "as : 19"),
              2u);
    EXPECT_EQ(countMessage(lines, "Error occured in saving user key 2 : 19"), 1u);
    std::vector<std::string> cache;
    std::vector<std::string> keys(2);
    EXPECT_EQ(vld_getUserKeys(table.reader(), cache, keys), kVldErrTransaction);
}

// The path a reference creation takes with the setting on: the first load finds the table
// empty (8), the seeds are saved, and the next load takes key1 and key2 from them.
TEST_F(UserTable, KeyLoadingTakesKey1AndKey2FromTheSeeds) {
    q7test::installSystemFixture(home, "disks");
    setUserSpecificIdentityFlag(true);
    std::vector<std::string> cache;
    const UserKeysReader fromTable = [&](std::vector<std::string>& keys) {
        return vld_getUserKeys(table.reader(), cache, keys);
    };
    ASSERT_EQ(vlt_loadKeys(fromTable), 0);
    EXPECT_EQ(countMessage(newLinesOf("VLT"), "Keys not generated from User data table, 8"), 1u);
    ASSERT_EQ(vld_saveUserKeys(table.executor()), kVldOk);
    ASSERT_EQ(vlt_loadKeys(fromTable), 0);
    EXPECT_EQ(countMessage(newLinesOf("VLT"), "Using Keys from user data table"), 1u);
    EXPECT_EQ(currentKeys()->key1, keyFor(u"  WD-123 "));
    EXPECT_EQ(currentKeys()->key2, machineKey());
}

}  // namespace
