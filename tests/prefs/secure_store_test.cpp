// The manager's encrypted values through a recording stand-in for the secure store: the
// store addresses, defaults cached as encrypted, Save splitting clear and encrypted values
// and the failures of the store.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "prefs/pref_cache_manager.h"
#include "prefs/recording_store.h"
#include "support/test_env.h"

namespace {

using q7::prefs::SecureEntry;
using q7::prefs::SecureStatus;
using q7test::RecordingStore;

class Secure : public ::testing::Test {
  protected:
    q7test::ThrowawayHome home;
    RecordingStore store;
    PrefCacheManager manager{store};
};

TEST_F(Secure, ReadsAskTheStoreUnderTheOwnersKey) {
    store.stored["App|default.token"] = "t\xC3\xBCk";
    std::u16string value;
    EXPECT_EQ(manager.copyValue(u"App", u"token", u"none", value, true, true), 1);
    EXPECT_EQ(value, u"t\u00FCk");
    // Before a person is known the owner is empty: the key starts with a dot.
    EXPECT_EQ(manager.copyValue(u"App", u"other", u"none", value, true, false), 1);
    EXPECT_EQ(value, u"none");
    const std::vector<std::string> expected = {"VRMT|App|default.token", "VRMT|App|.other"};
    EXPECT_EQ(store.reads, expected);
    // Cached now: the store is not asked again, whatever the encrypted flag says.
    EXPECT_EQ(manager.copyValue(u"App", u"token", u"", value, false, true), 1);
    EXPECT_EQ(value, u"t\u00FCk");
    EXPECT_EQ(store.reads.size(), 2u);
}

// Only a store that answered "nothing there" makes the default a value Save owes (and then
// only where the store still holds nothing); a read that failed answers the default,
// caches nothing and is tried again by the next read.
TEST_F(Secure, OnlyAMissingValueMakesTheDefaultOneSaveWrites) {
    struct Case {
        const char* name;
        SecureStatus read;
        bool owed;  // Save writes the default
    };
    const Case cases[] = {
        {"no value stored", SecureStatus::kNotFound, true},
        {"no store reference", SecureStatus::kUnavailable, false},
        {"read failed", SecureStatus::kFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.stored.clear();
        store.writes.clear();
        store.readStatus = c.read;
        manager.setPersonGuid(u"G");  // empties the cache
        std::u16string value;
        EXPECT_EQ(manager.copyValue(u"App", u"token", u"fallback", value, true, false), 1);
        EXPECT_EQ(value, u"fallback");
        const size_t reads = store.reads.size();
        store.readStatus = SecureStatus::kOk;
        EXPECT_EQ(manager.save(u"App", false), 1);
        EXPECT_FALSE(q7test::exists(home.prefsFolder() + "/App.G.prefs"));
        if (c.owed) {
            ASSERT_EQ(store.writes.size(), 1u);
            EXPECT_EQ(store.writes[0].where, "VRMT|App");
            EXPECT_EQ(store.writes[0].entries,
                      (std::vector<SecureEntry>{{"G.token", "fallback", true}}));
            continue;
        }
        EXPECT_TRUE(store.writes.empty());
        // The value the store could not show before answers once it can.
        store.stored["App|G.token"] = "stored";
        EXPECT_EQ(manager.copyValue(u"App", u"token", u"fallback", value, true, false), 1);
        EXPECT_EQ(value, u"stored");
        EXPECT_EQ(store.reads.size(), reads + 1);
    }
}

// Another process writes the key between this process's read, which answered the default,
// and its Save: that value stays and answers from then on. A value this process set is
// still written over it.
TEST_F(Secure, ADefaultNeverReplacesAValueStoredSinceTheRead) {
    std::u16string value;
    EXPECT_EQ(manager.copyValue(u"App", u"read", u"DEFAULT-A", value, true, true), 1);
    EXPECT_EQ(manager.copyValue(u"App", u"set", u"DEFAULT-A", value, true, true), 1);
    EXPECT_EQ(manager.setValue(u"App", u"set", u"MINE", true, false, true), 1);
    store.stored["App|default.read"] = "VALUE-B";
    store.stored["App|default.set"] = "VALUE-B";
    EXPECT_EQ(manager.save(u"App", true), 1);
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(store.writes[0].entries,
              (std::vector<SecureEntry>{{"default.read", "DEFAULT-A", true},
                                        {"default.set", "MINE", false}}));
    EXPECT_EQ(store.stored["App|default.read"], "VALUE-B");
    EXPECT_EQ(store.stored["App|default.set"], "MINE");
    const size_t reads = store.reads.size();
    EXPECT_EQ(manager.copyValue(u"App", u"read", u"DEFAULT-A", value, true, true), 1);
    EXPECT_EQ(value, u"VALUE-B");
    EXPECT_EQ(store.reads.size(), reads + 1);
    // Nothing is owed any more.
    EXPECT_EQ(manager.save(u"App", true), 1);
    EXPECT_EQ(store.writes.size(), 1u);
}

TEST_F(Secure, PersistedEncryptedWritesGoToTheStoreOnly) {
    EXPECT_EQ(manager.setValue(u"App", u"secret", u"s", true, true, true), 1);
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(store.writes[0].entries, (std::vector<SecureEntry>{{"default.secret", "s"}}));
    EXPECT_FALSE(q7test::exists(home.prefsFolder()));

    store.writeStatus = SecureStatus::kUnavailable;
    EXPECT_EQ(manager.setValue(u"App", u"secret", u"t", true, true, true), -1);
    std::u16string value;
    EXPECT_EQ(manager.copyValue(u"App", u"secret", u"", value, true, true), 1);
    EXPECT_EQ(value, u"t");  // the cache is not rolled back
}

TEST_F(Secure, SaveWritesClearValuesToTheFileAndTheRestThroughOneReference) {
    manager.setValue(u"App", u"b", u"2", true, false, true);
    manager.setValue(u"App", u"clear", u"c", false, false, true);
    manager.setValue(u"App", u"a", u"1", true, false, true);
    EXPECT_EQ(manager.save(u"App", true), 1);
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(store.writes[0].entries,
              (std::vector<SecureEntry>{{"default.a", "1"}, {"default.b", "2"}}));
    const std::string file = q7test::readText(home.prefsFolder() + "/App.default.prefs");
    EXPECT_NE(file.find("key=\"clear\""), std::string::npos);
    EXPECT_EQ(file.find("key=\"a\""), std::string::npos);

    // What was saved is not written again; a failing store fails the Save, but the file
    // is written all the same.
    store.writeStatus = SecureStatus::kFailed;
    manager.setValue(u"App", u"clear", u"changed", false, false, true);
    manager.setValue(u"App", u"c", u"3", true, false, true);
    EXPECT_EQ(manager.save(u"App", true), -1);
    ASSERT_EQ(store.writes.size(), 2u);
    EXPECT_EQ(store.writes[1].entries, (std::vector<SecureEntry>{{"default.c", "3"}}));
    EXPECT_NE(q7test::readText(home.prefsFolder() + "/App.default.prefs").find(">changed<"),
              std::string::npos);
}

TEST_F(Secure, QueuedEncryptedWritesReachTheStoreWithThePerson) {
    EXPECT_EQ(manager.setValue(u"App", u"secret", u"s", true, true, false), 0);
    EXPECT_TRUE(store.writes.empty());
    manager.setPersonGuid(u"P");
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(store.writes[0].entries, (std::vector<SecureEntry>{{"P.secret", "s"}}));
}

}  // namespace
