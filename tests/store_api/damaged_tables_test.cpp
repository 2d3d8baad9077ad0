// Reads of a store whose tables were changed or damaged behind the library's back: a value
// column that is gone or NULL is no stored value, and a damaged old table is recovered like
// the new one, with the value the new table still holds carried into the new store.
#include <filesystem>
#include <string>

#include "store/key_set.h"
#include "store_api_support.h"

namespace {

using q7::store::currentKeys;
using q7storeapitest::Ref;
using q7storeapitest::shell;

class DamagedTables : public q7storeapitest::StoreApiTest {
  protected:
    // Overwrites the type byte of the first page of table, which SQLite then calls malformed.
    void damageFirstPageOf(const std::string& table) {
        const int pageSize = std::stoi(shell(home, localStore(), "PRAGMA page_size;"));
        const int root = std::stoi(shell(
            home, localStore(), "SELECT rootpage FROM sqlite_master WHERE name='" + table + "';"));
        ASSERT_GT(root, 1);
        std::string data = q7test::readText(localStore());
        data[static_cast<size_t>(root - 1) * pageSize] = '\x7f';
        ASSERT_TRUE(q7test::writeText(localStore(), data));
    }
};

TEST_F(DamagedTables, AValueColumnThatIsGoneOrNullIsNoValue) {
    struct Case {
        const char* name;
        const char* sql;   // run on the store; none: the old table's first page is damaged
        int answer;        // of the read
        bool setAside;     // vlt.db.bad afterwards, holding the damaged bytes
        bool v2Unchanged;  // the new table's cipher text stays as it was written
    };
    const Case cases[] = {
        // Read as an empty value, the old table used to win the reconciliation and the
        // empty text was written over the good value.
        {"old table's value column renamed", "ALTER TABLE vlt_data RENAME COLUMN value TO v;", 0,
         false, true},
        {"old table's value NULL", "UPDATE vlt_data SET value=NULL;", 0, false, true},
        {"new table's value NULL", "UPDATE vlt_data_v2 SET value=NULL;", 0, false, false},
        // Nothing to answer from: a failure, not the empty text.
        {"both values NULL", "UPDATE vlt_data_v2 SET value=NULL; UPDATE vlt_data SET value=NULL;",
         -1, false, false},
        // Every read of the address failed with -1 and never started the recovery.
        {"old table's page damaged", nullptr, 0, true, true},
    };
    install("one_adapter");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home.dataHome() + "/Zelbo/Vantu");
        ASSERT_EQ(set("k", "kept"), 0);
        const std::string written = shell(home, localStore(), "SELECT value FROM vlt_data_v2;");
        if (c.sql != nullptr) {
            ASSERT_EQ(shell(home, localStore(), c.sql), "");
        } else {
            damageFirstPageOf("vlt_data");
        }
        const std::string damaged = q7test::readText(localStore());

        std::string value;
        EXPECT_EQ(get("k", value), c.answer);
        EXPECT_EQ(q7test::exists(localStore() + ".bad"), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(q7test::readText(localStore() + ".bad"), damaged);
        }
        const std::string v2 = shell(home, localStore(), "SELECT value FROM vlt_data_v2;");
        if (c.v2Unchanged) {
            EXPECT_EQ(v2, written);
        }
        if (c.answer == 0) {
            EXPECT_EQ(value, "kept");
            EXPECT_EQ(openWith(currentKeys()->key2, v2), "kept");
            value.clear();
            EXPECT_EQ(get("k", value), 0) << "and it keeps reading back";
            EXPECT_EQ(value, "kept");
        }
    }
}

}  // namespace
