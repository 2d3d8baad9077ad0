// A write only where the store holds no record: it writes (sealed, into both tables) only
// while neither table holds the address, and otherwise leaves every byte of the stored
// record; its arguments are checked as a write's are.
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "store_api_support.h"

namespace {

using q7storeapitest::Ref;
using q7storeapitest::shell;
using q7storeapitest::StoreApiTest;

class ValueIfAbsent : public StoreApiTest {
  protected:
    static int add(const std::string& key, const std::string& value) {
        Ref ref = open();
        return ref ? vlt_setValueForKeyIfAbsent(ref.get(), "VRMT", "app", key.c_str(),
                                                value.c_str())
                   : -100;
    }
};

TEST_F(ValueIfAbsent, WritesOnlyWhereNeitherTableHoldsTheAddress) {
    install("one_adapter");
    ASSERT_EQ(set("other", "o"), 0);  // the store exists
    struct Case {
        const char* name;
        const char* v2;   // planted in vlt_data_v2 (the trigger aside); "" none
        const char* old;  // planted in vlt_data; "" none
        int result;
    };
    const Case cases[] = {
        {"no record", "", "", 0},
        {"record in both tables", "AA00", "AA00", kVltRecordPresent},
        {"record in the new table only", "BB00", "", kVltRecordPresent},
        {"record in the old table only", "", "CC00", kVltRecordPresent},
        {"tables that disagree", "DD00", "EE00", kVltRecordPresent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = std::string("default.") + c.name;
        plant(key, c.v2, c.old);
        const std::string before = rows(key);
        EXPECT_EQ(add(key, "DEF"), c.result);
        if (c.result == kVltRecordPresent) {
            EXPECT_EQ(rows(key), before);
            continue;
        }
        std::string value;
        EXPECT_EQ(get(key, value), 0);
        EXPECT_EQ(value, "DEF");
        const std::string both = rows(key);
        const std::string cipher = both.substr(0, both.find('|'));
        EXPECT_EQ(both, cipher + "|" + cipher) << "the trigger mirrors the row";
        EXPECT_NE(cipher, "DEF");
        // Once written, the value is a record like any other: a second add leaves it.
        EXPECT_EQ(add(key, "LATER"), kVltRecordPresent);
        EXPECT_EQ(get(key, value), 0);
        EXPECT_EQ(value, "DEF");
    }
    // An ordinary write still replaces what is there.
    ASSERT_EQ(set("default.record in both tables", "NEW"), 0);
    std::string value;
    EXPECT_EQ(get("default.record in both tables", value), 0);
    EXPECT_EQ(value, "NEW");
}

// Another process writes the address in a transaction of its own that is still open when the
// add begins: the add waits for it and then finds the record, so the look and the write
// cannot fall on either side of another process's write.
TEST_F(ValueIfAbsent, ARecordAnotherProcessIsWritingIsNotReplaced) {
    ASSERT_EQ(set("default.other", "o"), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const std::string db = localStore();
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(ready[0]);
        sqlite3* handle = nullptr;
        bool ok =
            sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(handle,
                         "BEGIN IMMEDIATE; INSERT INTO vlt_data_v2 VALUES "
                         "('VRMT','app','default.k','FF00');",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
        const char state = ok ? 'y' : 'n';
        ok = ::write(ready[1], &state, 1) == 1 && ok;
        ::usleep(300 * 1000);  // the add is waiting for the write lock meanwhile
        ok = sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        sqlite3_close(handle);
        ::_exit(ok ? 0 : 1);
    }
    ::close(ready[1]);
    char state = 'n';
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(state, 'y');
    EXPECT_EQ(add("default.k", "DEF"), kVltRecordPresent);
    EXPECT_EQ(q7test::waitForChild(writer), 0);
    EXPECT_EQ(rows("default.k"), "FF00|FF00");
}

TEST_F(ValueIfAbsent, AnEmptyValueIsStoredAsTheEmptyText) {
    EXPECT_EQ(add("default.empty", ""), 0);
    EXPECT_EQ(rows("default.empty"), "|");
    std::string value = "x";
    EXPECT_EQ(get("default.empty", value), 0);
    EXPECT_EQ(value, "");
}

TEST_F(ValueIfAbsent, ArgumentsAreCheckedBeforeTheStore) {
    Ref ref = open();
    ASSERT_NE(ref, nullptr);
    struct Case {
        VltRef* ref;
        const char* domain;
        const char* subDomain;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {nullptr, "VRMT", "app", "k", "v"},  {ref.get(), nullptr, "app", "k", "v"},
        {ref.get(), "", "app", "k", "v"},    {ref.get(), "VRMT", nullptr, "k", "v"},
        {ref.get(), "VRMT", "", "k", "v"},   {ref.get(), "VRMT", "app", nullptr, "v"},
        {ref.get(), "VRMT", "app", "", "v"}, {ref.get(), "VRMT", "app", "k", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vlt_setValueForKeyIfAbsent(c.ref, c.domain, c.subDomain, c.key, c.value), -3);
    }
    EXPECT_EQ(shell(home, localStore(), "SELECT count(*) FROM vlt_data_v2;"), "0");
}

}  // namespace
