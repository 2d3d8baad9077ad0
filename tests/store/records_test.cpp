// Record reads, writes and deletes through the database layer: the triggers keep vlt_data
// a mirror of vlt_data_v2; awkward texts in every field are stored and matched exactly;
// the row condition, the sub-domain-wide delete, and the argument checks.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "store/store_fixture.h"

using enum VltStatus;

namespace q7storetest {
namespace {

class RecordsTest : public OpenStoreTest {
  protected:
    std::string both(const std::string& where) {
        return shell(store(), "SELECT count(*) FROM vlt_data_v2 WHERE " + where +
                                  "; SELECT count(*) FROM vlt_data WHERE " + where + ";");
    }
};

TEST_F(RecordsTest, TriggersMirrorInsertReplaceAndDelete) {
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "first"), kVldOk);
    EXPECT_EQ(shell(store(), "SELECT value FROM vlt_data_v2; SELECT value FROM vlt_data;"),
              "first\nfirst");
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "second"), kVldOk);
    EXPECT_EQ(shell(store(),
                    "SELECT count(*), value FROM vlt_data_v2; "
                    "SELECT count(*), value FROM vlt_data;"),
              "1|second\n1|second");
    ASSERT_EQ(vld_deleteRecordWithFields(ref.get(), "VRMT", "app", "default.k"), kVldOk);
    EXPECT_EQ(both("1"), "0\n0");
    // Deleting what is not there is success.
    EXPECT_EQ(vld_deleteRecordWithFields(ref.get(), "VRMT", "app", "default.k"), kVldOk);
}

TEST_F(RecordsTest, AwkwardTextsInEveryFieldStayExactAndSelectOnlyTheirRow) {
    const std::string longKey(100, 'k');
    struct Case {
        const char* name;
        std::string domain, subDomain, key, value;
    };
    const std::vector<Case> cases = {
        {"single quotes", "VR'MT", "ap'p", "default.it's", "va'l'ue"},
        {"double quotes", "VR\"MT", "a\"pp", "default.\"k\"", "\"v\""},
        {"sql text", "VRMT", "app' OR '1'='1", "x'; DROP TABLE vlt_data_v2; --", "1') --"},
        {"utf-8", "VRMT", "Zürich-日本", "default.ключ", "värde ✓ 𝄞"},
        {"100 characters", std::string(25, 'd'), std::string(25, 's'), longKey,
         std::string(1000, 'v')},
        {"empty value", "VRMT", "empty", "default.e", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(vld_setValueWithFields(ref.get(), c.domain, c.subDomain, c.key, c.value), kVldOk);
        ASSERT_EQ(vld_setValueWithFields(ref.get(), c.domain, c.subDomain, c.key, c.value), kVldOk);
    }
    // A neighbour row that a pasted text would also hit.
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "neighbour"), kVldOk);
    EXPECT_EQ(shell(store(), "SELECT count(*) FROM vlt_data_v2; SELECT count(*) FROM vlt_data;"),
              std::to_string(cases.size() + 1) + "\n" + std::to_string(cases.size() + 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(values(ref.get(), c.domain, c.subDomain, c.key),
                  std::vector<std::string>{c.value});
        EXPECT_EQ(values(ref.get(), c.domain, c.subDomain, c.key, false),
                  std::vector<std::string>{c.value});
    }
    // The shell sees the same bytes (hex avoids any quoting of its own).
    EXPECT_EQ(shell(store(),
                    "SELECT hex(value) FROM vlt_data_v2 WHERE key LIKE 'default.%'"
                    " AND subDomain LIKE 'Z%';"),
              "76C3A472646520E29C9320F09D849E");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(vld_deleteRecordWithFields(ref.get(), c.domain, c.subDomain, c.key), kVldOk);
        EXPECT_TRUE(values(ref.get(), c.domain, c.subDomain, c.key).empty());
    }
    EXPECT_EQ(values(ref.get(), "VRMT", "app", "default.k"), std::vector<std::string>{"neighbour"});
    EXPECT_EQ(shell(store(), "SELECT count(*) FROM vlt_data;"), "1");
}

TEST_F(RecordsTest, EmptyKeyDeleteWidensToTheSubDomain) {
    for (const char* key : {"default.a", "default.b", "guid.c"})
        ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", key, "v"), kVldOk);
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "other", "default.a", "kept"), kVldOk);
    ASSERT_EQ(vld_deleteRecordWithFields(ref.get(), "VRMT", "app", ""), kVldOk);
    EXPECT_EQ(both("subDomain='app'"), "0\n0");
    EXPECT_EQ(both("subDomain='other'"), "1\n1");
}

TEST_F(RecordsTest, RowConditionUsesTheNonEmptyFieldsAndChoosesTheTable) {
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "a", "k1", "1"), kVldOk);
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "b", "k1", "2"), kVldOk);
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "XX", "a", "k2", "3"), kVldOk);
    // A row written by a component that knows only vlt_data.
    ASSERT_EQ(shell(store(), "INSERT INTO vlt_data VALUES ('VRMT','a','old','4');"), "");

    struct Case {
        std::string domain, subDomain, key;
        bool fromV2;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"", "", "", true, {"1", "2", "3"}}, {"", "", "", false, {"1", "2", "3", "4"}},
        {"VRMT", "", "", true, {"1", "2"}},  {"", "a", "", true, {"1", "3"}},
        {"", "", "k1", true, {"1", "2"}},    {"VRMT", "a", "", false, {"1", "4"}},
        {"VRMT", "a", "old", true, {}},      {"VRMT", "a", "old", false, {"4"}},
        {"XX", "a", "k2", true, {"3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain + "/" + c.subDomain + "/" + c.key + (c.fromV2 ? " v2" : " old"));
        std::vector<std::string> got = values(ref.get(), c.domain, c.subDomain, c.key, c.fromV2);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(RecordsTest, ReadsAppendWholeRecordsAndNeverClearTheList) {
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "default.k", "v"), kVldOk);
    VltRecordList records(1);
    records[0].key = "earlier";
    ASSERT_EQ(
        vld_getRecordsWithFields(ref.get(), {"value"}, "VRMT", "app", "default.k", records, true),
        kVldOk);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].key, "earlier");
    EXPECT_EQ(records[1].domain, "VRMT");
    EXPECT_EQ(records[1].subDomain, "app");
    EXPECT_EQ(records[1].key, "default.k");
    EXPECT_EQ(records[1].value, "v");
    EXPECT_TRUE(records[1].plainValue.empty());
    EXPECT_FALSE(records[1].considered);
}

TEST_F(RecordsTest, ArgumentAndConnectionChecks) {
    VltRecordList records;
    EXPECT_EQ(vld_getRecordsWithFields(ref.get(), {}, "VRMT", "app", "k", records, true),
              kVldErrInvalidArgs);
    EXPECT_EQ(vld_setValueWithFields(ref.get(), "", "app", "k", "v"), kVldErrInvalidArgs);
    EXPECT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "", "k", "v"), kVldErrInvalidArgs);
    EXPECT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "", "v"), kVldErrInvalidArgs);
    EXPECT_EQ(vld_deleteRecordWithFields(ref.get(), "VRMT", "", "k"), kVldErrInvalidArgs);
    EXPECT_EQ(vld_deleteRecordWithFields(ref.get(), "", "app", "k"), kVldErrInvalidArgs);

    RefPtr closed = newRef();
    EXPECT_EQ(vld_setValueWithFields(closed.get(), "VRMT", "app", "k", "v"), kVldErrNotInitialized);
    EXPECT_EQ(vld_deleteRecordWithFields(closed.get(), "VRMT", "app", "k"), kVldErrNotInitialized);
    EXPECT_EQ(vld_getRecordsWithFields(closed.get(), {"value"}, "VRMT", "app", "k", records, true),
              kVldErrInvalidArgs);
    EXPECT_TRUE(records.empty());
}

TEST_F(RecordsTest, RowCallbackTakesOnlyItsFourColumns) {
    VltRecordList list;
    // Column names in any ASCII case, as SQL takes them: a table declared with "vaLue" takes
    // the library's writes to value, so its reads must find them.
    char domain[] = "domain", key[] = "KEY", value[] = "vaLue", extra[] = "values";
    char d[] = "D", k[] = "K", v[] = "V", o[] = "O";
    {
        char* names[] = {key, value, extra};
        char* values[] = {k, v, o};
        EXPECT_EQ(sqlVltDataCallback(&list, 3, values, names), 0);
    }
    {
        char* names[] = {extra};
        char* values[] = {o};
        EXPECT_EQ(sqlVltDataCallback(&list, 1, values, names), 0);  // nothing taken
    }
    {
        char* names[] = {domain, value};
        char* values[] = {nullptr, v};
        EXPECT_EQ(sqlVltDataCallback(&list, 2, values, names), 0);  // first column NULL
        EXPECT_EQ(sqlVltDataCallback(nullptr, 2, values, names), 0);
    }
    {
        char* names[] = {domain, value};
        char* values[] = {d, nullptr};
        EXPECT_EQ(sqlVltDataCallback(&list, 2, values, names), 0);
    }
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, "K");
    EXPECT_EQ(list[0].value, "V");
    EXPECT_TRUE(list[0].domain.empty());
    EXPECT_TRUE(list[0].hasValue);
    EXPECT_EQ(list[1].domain, "D");
    EXPECT_TRUE(list[1].value.empty());
    EXPECT_FALSE(list[1].hasValue) << "a NULL value is no value";
}

TEST_F(RecordsTest, FreeRecordDataReleasesEveryString) {
    auto text = [](const char* s) { return ::strdup(s); };
    auto** array = static_cast<VltRecordData**>(std::calloc(3, sizeof(VltRecordData*)));
    for (int i = 0; i < 2; ++i) {
        array[i] = static_cast<VltRecordData*>(std::calloc(1, sizeof(VltRecordData)));
        array[i]->domain = text("VRMT");
        array[i]->key = text("k");
        array[i]->value = i == 0 ? text("v") : nullptr;
    }
    EXPECT_TRUE(_vlt_freeRecordData(&array));
    EXPECT_EQ(array, nullptr);
    EXPECT_FALSE(_vlt_freeRecordData(&array));
    EXPECT_FALSE(_vlt_freeRecordData(nullptr));
    auto** empty = static_cast<VltRecordData**>(std::calloc(1, sizeof(VltRecordData*)));
    EXPECT_FALSE(_vlt_freeRecordData(&empty));  // still released (asan would say otherwise)
}

}  // namespace
}  // namespace q7storetest
