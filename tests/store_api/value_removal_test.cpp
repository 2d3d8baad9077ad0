// Removing one value and listing the keys of a sub-domain: a removal takes the address out
// of both tables in one transaction, whichever of them held it, and touches no other row;
// a listing names every key either table holds, once, without opening a value.
#include <string>
#include <vector>

#include "store_api_support.h"

namespace {

using q7storeapitest::Ref;
using q7storeapitest::StoreApiTest;

class ValueRemoval : public StoreApiTest {
  protected:
    static int remove(const std::string& key) {
        Ref ref = open();
        return ref ? vlt_removeValueForKey(ref.get(), "VRMT", "app", key.c_str()) : -100;
    }
    static int list(const std::string& subDomain, std::vector<std::string>& keys) {
        Ref ref = open();
        return ref ? vlt_listKeys(ref.get(), "VRMT", subDomain.c_str(), keys) : -100;
    }
};

TEST_F(ValueRemoval, TakesTheAddressOutOfBothTablesWhereverItStands) {
    install("one_adapter");
    ASSERT_EQ(set("default.kept", "stays"), 0);
    struct Case {
        const char* name;
        const char* v2;   // planted in vlt_data_v2; "" none
        const char* old;  // planted in vlt_data; "" none
        int result;
    };
    const Case cases[] = {
        {"both tables", "AA00", "AA00", 0},     {"the new table only", "BB00", "", 0},
        {"the old table only", "", "CC00", 0},  {"tables that disagree", "DD00", "EE00", 0},
        {"no record", "", "", kVltErrNoRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = std::string("default.") + c.name;
        plant(key, c.v2, c.old);
        EXPECT_EQ(remove(key), c.result);
        EXPECT_EQ(rows(key), "|");
        std::string value;
        EXPECT_EQ(get(key, value), kVltErrNoRecord);
    }
    std::string value;
    EXPECT_EQ(get("default.kept", value), 0);
    EXPECT_EQ(value, "stays");
}

TEST_F(ValueRemoval, ArgumentsAreCheckedAsAWritesAre) {
    Ref ref = open();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(vlt_removeValueForKey(nullptr, "VRMT", "app", "k"), kVltErrInvalidArgs);
    EXPECT_EQ(vlt_removeValueForKey(ref.get(), "", "app", "k"), kVltErrInvalidArgs);
    EXPECT_EQ(vlt_removeValueForKey(ref.get(), "VRMT", nullptr, "k"), kVltErrInvalidArgs);
    EXPECT_EQ(vlt_removeValueForKey(ref.get(), "VRMT", "app", ""), kVltErrInvalidArgs);
    std::vector<std::string> keys{"stale"};
    EXPECT_EQ(vlt_listKeys(ref.get(), "VRMT", "", keys), kVltErrInvalidArgs);
    EXPECT_TRUE(keys.empty());
}

TEST_F(ValueRemoval, ListsTheKeysOfEitherTableOnceWithoutTheirValues) {
    install("one_adapter");
    ASSERT_EQ(set("default.b", "1"), 0);
    ASSERT_EQ(set("default.a", "2"), 0);
    ASSERT_EQ(set("default.elsewhere", "3", "other"), 0);
    plant("default.old only", "", "FF00");
    plant("default.new only", "EE00", "");
    std::vector<std::string> keys;
    ASSERT_EQ(list("app", keys), 0);
    EXPECT_EQ(keys, (std::vector<std::string>{"default.a", "default.b", "default.new only",
                                              "default.old only"}));
    ASSERT_EQ(list("nothing here", keys), 0);
    EXPECT_TRUE(keys.empty());
}

}  // namespace
