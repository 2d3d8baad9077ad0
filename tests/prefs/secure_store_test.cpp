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

TEST_F(Secure, AFailingReadAnswersTheDefaultCachedAsEncrypted) {
    for (SecureStatus status : {SecureStatus::kUnavailable, SecureStatus::kFailed}) {
        store.readStatus = status;
        manager.setPersonGuid(u"G");  // empties the cache
        std::u16string value;
        EXPECT_EQ(manager.copyValue(u"App", u"token", u"fallback", value, true, false), 1);
        EXPECT_EQ(value, u"fallback");
        // Save sends it to the store, not to the file.
        store.readStatus = SecureStatus::kOk;
        EXPECT_EQ(manager.save(u"App", false), 1);
        ASSERT_FALSE(store.writes.empty());
        EXPECT_EQ(store.writes.back().where, "VRMT|App");
        EXPECT_EQ(store.writes.back().entries, (std::vector<SecureEntry>{{"G.token", "fallback"}}));
        EXPECT_FALSE(q7test::exists(home.prefsFolder() + "/App.G.prefs"));
    }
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
