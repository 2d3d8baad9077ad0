// Reads and writes of a store whose tables were changed or damaged behind the library's
// back: a value column that is gone or NULL is no stored value, a damaged old table is
// recovered like the new one, with the value the new table still holds carried into the new
// store, and a write the damaged store cannot show again is made in a new store.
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

TEST_F(DamagedTables, NoValueIsMadeUpAndTheLastWriteSurvivesDamage) {
    static constexpr char kValueOfK[] = "SELECT value FROM vlt_data_v2 WHERE key='k';";
    struct Case {
        const char* name;
        const char* sql;           // run on the store first, when given
        const char* damagedTable;  // whose first page is then damaged, when given
        int answer;                // of the read
        bool setAside;             // vlt.db.bad afterwards, holding the damaged bytes
        bool v2Unchanged;          // the new table's cipher text stays as it was written
    };
    const Case cases[] = {
        // Read as an empty value, the old table used to win the reconciliation and the
        // empty text was written over the good value.
        {"old table's value column renamed", "ALTER TABLE vlt_data RENAME COLUMN value TO v;",
         nullptr, 0, false, true},
        // SQL takes the library's statements to such a column; its reads used to miss it.
        {"value columns declared in other cases",
         "ALTER TABLE vlt_data_v2 RENAME COLUMN value TO vaLue;"
         "ALTER TABLE vlt_data RENAME COLUMN value TO VALUE;",
         nullptr, 0, false, true},
        {"old table's value NULL", "UPDATE vlt_data SET value=NULL;", nullptr, 0, false, true},
        {"new table's value NULL", "UPDATE vlt_data_v2 SET value=NULL;", nullptr, 0, false, false},
        // Nothing to answer from: kept as a value no key opens is, not made the empty text.
        {"both values NULL", "UPDATE vlt_data_v2 SET value=NULL; UPDATE vlt_data SET value=NULL;",
         nullptr, -10, false, false},
        {"only the new table's row, its value NULL",
         "UPDATE vlt_data_v2 SET value=NULL; DELETE FROM vlt_data WHERE key='k';", nullptr, -10,
         false, false},
        {"only the old table's row, its value NULL",
         "DROP TRIGGER Delete_from_VLT_for_DUP; DELETE FROM vlt_data_v2 WHERE key='k';"
         "UPDATE vlt_data SET value=NULL;",
         nullptr, -10, false, false},
        // Every read of the address failed with -1 and never started the recovery.
        {"old table's page damaged", nullptr, "vlt_data", 0, true, true},
        // In a sound store the old table's value wins; in a damaged one the disagreement may be
        // the damage, and the old value used to be carried over the last acknowledged write.
        {"tables disagree in a damaged store",
         "CREATE TABLE spare (x); INSERT INTO spare VALUES (randomblob(3000));"
         "UPDATE vlt_data SET value=(SELECT value FROM vlt_data_v2 WHERE key='other') "
         "WHERE key='k';",
         "spare", 0, true, true},
    };
    install("one_adapter");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home.dataHome() + "/Zelbo/Vantu");
        ASSERT_EQ(set("k", "kept"), 0);
        ASSERT_EQ(set("other", "older"), 0);
        const std::string written = shell(home, localStore(), kValueOfK);
        if (c.sql != nullptr) {
            ASSERT_EQ(shell(home, localStore(), c.sql), "");
        }
        if (c.damagedTable != nullptr) {
            damageFirstPageOf(c.damagedTable);
        }
        const std::string damaged = q7test::readText(localStore());

        std::string value;
        EXPECT_EQ(get("k", value), c.answer);
        EXPECT_EQ(q7test::exists(localStore() + ".bad"), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(q7test::readText(localStore() + ".bad"), damaged);
        }
        const std::string v2 = shell(home, localStore(), kValueOfK);
        if (c.v2Unchanged) {
            EXPECT_EQ(v2, written);
        }
        if (c.answer == -10) {
            EXPECT_EQ(get("k", value), -10) << "every time";
            EXPECT_EQ(shell(home, localStore(),
                            "SELECT count(*) FROM vlt_data_v2 WHERE key='k' AND "
                            "value IS NOT NULL;"),
                      "0")
                << "no value made up";
            EXPECT_EQ(shell(home, localStore(),
                            "SELECT count(*) FROM vlt_data WHERE key='k' AND "
                            "value IS NOT NULL;"),
                      "0");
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

// A store (found by fuzzing) whose damage lets a write through where the next read of that
// row fails: the read set the store aside and the acknowledged value went with it.
TEST_F(DamagedTables, AWriteADamagedStoreCannotShowGoesToANewStore) {
    install("one_adapter");
    const std::string damaged =
        q7test::readText(std::string(Q7_TEST_FIXTURES) + "/stores/write_hidden_by_damage.db");
    ASSERT_FALSE(damaged.empty());
    ASSERT_TRUE(q7test::writeText(localStore(), damaged));

    ASSERT_EQ(set("default.k", "kept"), 0);
    // Set aside with the first attempt of the write in it, which it could not show.
    EXPECT_TRUE(q7test::exists(localStore() + ".bad"));
    std::string value;
    EXPECT_EQ(get("default.k", value), 0);
    EXPECT_EQ(value, "kept");
}

}  // namespace
